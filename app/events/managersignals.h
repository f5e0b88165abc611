#ifndef MANAGERSIGNALS_H
#define MANAGERSIGNALS_H

#include "eventlog.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ICloudDiskMgr;

// Receives the cloud disk manager's thirteen signals. The host knows the
// manager only by its interface, so it connects them through the SDK's
// checked table (clouddisksignals.h) to the public slots of the same
// signatures here.
class ManagerSignals : public QObject
{
    Q_OBJECT
public:
    explicit ManagerSignals(QObject *parent = nullptr);

    // Connects every signal; on failure names the missing ones in error and
    // connects nothing.
    bool connectTo(const ICloudDiskMgr *manager, QString *error);

    // Where every signal is recorded, straight from its arguments; none
    // before this is called.
    void setEventLog(EventLog *log);

signals:
    // One manager signal, with its arguments; put together only while
    // something is connected.
    void received(const QString &name, const QVariantList &args);
    void hideRequested();

public slots:
    void pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void h5pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void pptV8ShowWindowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void videoShowRequested(QString fileId, QString filename, QString fileUrl, QSize resolution);
    void audioShowRequested(QString fileId, QString filename, QString fileUrl, QString title);
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl);
    void textShowRequested(QString fileId, QString filename, QString textFileUrl);
    void thirdPartyShowRequested(QString fileId, QString filename, QString appUrl, QString fileUrl,
                                 QString size);
    void edurlShowRequested(QString fileId, QString filename, QString content);
    void edbPathChanged(QString destId, QString fileName);
    void hideCloudDisk();
    void edtShowRequested(QString edtFileUrl);
    void imageShowRequested(QString imageData);

private:
    void report(const char *name, std::initializer_list<EventLog::Arg> args);

    QPointer<EventLog> m_log;
};

#endif // MANAGERSIGNALS_H
