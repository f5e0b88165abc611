#ifndef MANAGERSIGNALS_H
#define MANAGERSIGNALS_H

#include "eventlog.h"

#include "clouddisksignals.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CloudDiskEvents;
class ICloudDiskMgr;

// Receives the cloud disk manager's thirteen signals. The host knows the
// manager only by its interface, so it connects them through the SDK's
// checked table (clouddisksignals.h) to the slots of the SDK's receiver,
// whose every one is overridden here.
class ManagerSignals : public CloudDiskSignalReceiver
{
    Q_OBJECT
public:
    explicit ManagerSignals(QObject *parent = nullptr);

    // Connects every signal; on failure names the missing ones in error and
    // connects nothing. A signal's line names the tab that sent it when the
    // plugin's CloudDiskEvents is in the pool.
    bool connectTo(const ICloudDiskMgr *manager, QString *error);

    // Where every signal is recorded, straight from its arguments; none
    // before this is called.
    void setEventLog(EventLog *log);

signals:
    // One manager signal, with its arguments; put together only while
    // something is connected.
    void received(const QString &name, const QVariantList &args);
    void hideRequested();

public:
    // The SDK receiver's slots, each recording its signal.
    void pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                int totalPage) override;
    void h5pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                  int totalPage) override;
    void pptV8ShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                  int totalPage) override;
    void videoShowRequested(QString fileId, QString filename, QString fileUrl,
                            QSize resolution) override;
    void audioShowRequested(QString fileId, QString filename, QString fileUrl,
                            QString title) override;
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl) override;
    void textShowRequested(QString fileId, QString filename, QString textFileUrl) override;
    void thirdPartyShowRequested(QString fileId, QString filename, QString appUrl, QString fileUrl,
                                 QString size) override;
    void edurlShowRequested(QString fileId, QString filename, QString content) override;
    void edbPathChanged(QString destId, QString fileName) override;
    void hideCloudDisk() override;
    void edtShowRequested(QString edtFileUrl) override;
    void imageShowRequested(QString imageData) override;

private:
    void report(const char *name, std::initializer_list<EventLog::Arg> args);

    QPointer<EventLog> m_log;
    QPointer<const CloudDiskEvents> m_disks;
};

#endif // MANAGERSIGNALS_H
