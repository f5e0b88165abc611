/*
 * Declares the host's single point of contact with the panel. Calls go down from here to
 * CloudDiskTabWidget, and its requests come back up as this class's own signals, joined signal to
 * signal without a slot between. The host therefore need not connect again when a panel is
 * destroyed and another is created.
 */
#ifndef CLOUDDISKWIDGETMGR_H
#define CLOUDDISKWIDGETMGR_H

#include "iclouddiskmgr.h"

#include <QPointer>
#include <QSize>
#include <QString>

class CloudDiskTabWidget;

// The plugin's service in the host's object pool: makes the one cloud disk
// panel on demand and re-emits its requests under the names the host knows.
class CloudDiskWidgetMgr : public ICloudDiskMgr
{
    Q_OBJECT
public:
    explicit CloudDiskWidgetMgr(QObject *parent = nullptr);
    ~CloudDiskWidgetMgr() override;

    QWidget *createCloudDisk(QWidget *parent) override;
    // May be called without a panel or twice in a row; the second call finds a null pointer and
    // does nothing.
    void destroyCloudDisk() override;
    QWidget *getCloudDisk() override;
    void switchCloudDisk(CLOUD_DISK_TYPE type) override;

signals:
    void pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void h5pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void pptV8ShowWindowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    // The last parameter is the QSize that the panel's signal calls size; it arrives unchanged.
    void videoShowRequested(QString fileId, QString filename, QString fileUrl, QSize resolution);
    void audioShowRequested(QString fileId, QString filename, QString fileUrl, QString title);
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl);
    void textShowRequested(QString fileId, QString filename, QString textFileUrl);
    void thirdPartyShowRequested(QString fileId, QString filename, QString appUrl, QString fileUrl,
                                 QString size);
    void edurlShowRequested(QString fileId, QString filename, QString content);
    void edbPathChanged(QString, QString);
    void hideCloudDisk();
    void edtShowRequested(QString edtFileUrl);
    void imageShowRequested(QString imageData);

private:
    void relayPanelSignals(CloudDiskTabWidget *panel);

    // Guarded because the panel belongs to its parent widget: when that deletes it, this turns
    // null instead of dangling.
    QPointer<CloudDiskTabWidget> m_cloudDisk;
};

#endif // CLOUDDISKWIDGETMGR_H
