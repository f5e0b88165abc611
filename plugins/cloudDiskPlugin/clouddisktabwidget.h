/*
 * Holds one CloudDiskWidget per tab and passes the pages' requests on to the host as its own
 * signals. Pages are created with their loads held: loadCloudDiskPages gives them their addresses,
 * and startPageLoads lets the engine load them. After a long hide the pages are discarded, and the
 * next show makes the current page check whether it must load again.
 */
#ifndef CLOUDDISKTABWIDGET_H
#define CLOUDDISKTABWIDGET_H

#include "clouddisktype.h"

#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class CloudDiskWidget;
class Movable;
class QPushButton;
class QTabWidget;
class QTimer;

// The cloud disk panel: a frameless, draggable window with one cloud disk
// page per tab, a Reload and a close button.
class CloudDiskTabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CloudDiskTabWidget(QWidget *parent);

    void loadCloudDiskPages();
    // A type without a tab selects the first tab; a school disk that reported an empty folder list
    // leaves the current tab as it is.
    void switchCloudDisk(CLOUD_DISK_TYPE type);

signals:
    void pptShowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void h5PptShowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void pptV8ShowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void videoShowRequested(QString fileId, QString filename, QString fileUrl, QSize size);
    void audioShowRequested(QString fileId, QString filename, QString fileUrl, QString title);
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl);
    void textShowRequested(QString fileId, QString filename, QString textFileUrl);
    void thirdPartyShowRequested(QString fileId, QString filename, QString appUrl, QString fileUrl,
                                 QString size);
    void edurlShowRequested(QString fileId, QString filename, QString content);
    void edbPathChanged(QString, QString);
    void edtShowRequested(QString edtFileUrl);
    void imageShowRequested(QString imageData);
    void hideCloudDisk();

public slots:
    void reloadClouddisk();
    void refreshCloudDisk(CLOUD_DISK_TYPE type);
    void reloadBtnClickSlot();
    void showMyClouddisk();

private slots:
    void onTabCurrentChanged(int index);
    // The offsets count from the panel's own origin: at (100, 50), a move of (5, -3) puts it at
    // (105, 47).
    void onMouseMove(int dx, int dy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void initTabs();
    void relayPageSignals(CloudDiskWidget *page);
    QString tabTitle(CLOUD_DISK_TYPE type) const;
    CloudDiskWidget *currentPage() const;
    CloudDiskWidget *pageAt(int index) const;
    void startPageLoads();
    void discardHiddenPages();

    QTabWidget *m_tabWidget;
    Movable *m_movable;
    QPushButton *m_reloadBtn;
    QPushButton *m_closeBtn;
    // Entry i is the disk of tab i, so the order must match the tabs'.
    QVector<CLOUD_DISK_TYPE> m_cloudDiskTypes;
    // The pages' loads wait for the panel's first frame, or this fallback.
    QTimer *m_firstLoadFallback;
    // Set by the first paint or the fallback, so that later paints queue no further start.
    bool m_pageLoadsQueued;
    // Runs while the panel is hidden; its end gives the renderers back.
    QTimer *m_hiddenDiscardTimer;
};

#endif // CLOUDDISKTABWIDGET_H
