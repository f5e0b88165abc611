// The host's receiver of the cloud disk manager's signals: each one is
// recorded in the event log.
#include "managersignals.h"

#include "clouddiskevents.h"
#include "clouddisksignals.h"
#include "iclouddiskmgr.h"
#include "pluginmanager.h"

#include <QMetaMethod>

ManagerSignals::ManagerSignals(QObject *parent)
    : CloudDiskSignalReceiver(parent)
{ }

bool ManagerSignals::connectTo(const ICloudDiskMgr *manager, QString *error)
{
    QStringList missing;
    if (CloudDiskSignals::connectManager(manager, this, Qt::AutoConnection, &missing)) {
        // The plugin's event object beside the manager tells which tab sent
        // the request being delivered.
        m_disks = ExtensionSystem::PluginManager::getObject<CloudDiskEvents>();
        return true;
    }
    *error = QStringLiteral("the cloud disk manager (%1) cannot be connected: %2")
                 .arg(QLatin1String(manager ? manager->metaObject()->className() : "none"),
                      missing.join(QStringLiteral(", ")));
    return false;
}

void ManagerSignals::setEventLog(EventLog *log)
{
    m_log = log;
}

// Each signal's line is written before the next one is handled, without a
// QVariantList or JSON object in between: a page may send thousands a second.
void ManagerSignals::report(const char *name, std::initializer_list<EventLog::Arg> args)
{
    if (m_log)
        m_log->recordSignal(name, args, m_disks ? m_disks->signalDisk() : 0);
    static const QMetaMethod receivedSignal = QMetaMethod::fromSignal(&ManagerSignals::received);
    if (isSignalConnected(receivedSignal)) {
        QVariantList values;
        for (const EventLog::Arg &arg : args)
            values.append(arg.toVariant());
        emit received(QLatin1String(name), values);
    }
}

void ManagerSignals::pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                            int totalPage)
{
    report("pptShowWindowRequested", {pptId, pptName, pptSize, totalPage});
}

void ManagerSignals::h5pptShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                              int totalPage)
{
    report("h5pptShowWindowRequested", {pptId, pptName, pptSize, totalPage});
}

void ManagerSignals::pptV8ShowWindowRequested(QString pptId, QString pptName, QSize pptSize,
                                              int totalPage)
{
    report("pptV8ShowWindowRequested", {pptId, pptName, pptSize, totalPage});
}

void ManagerSignals::videoShowRequested(QString fileId, QString filename, QString fileUrl,
                                        QSize resolution)
{
    report("videoShowRequested", {fileId, filename, fileUrl, resolution});
}

void ManagerSignals::audioShowRequested(QString fileId, QString filename, QString fileUrl,
                                        QString title)
{
    report("audioShowRequested", {fileId, filename, fileUrl, title});
}

void ManagerSignals::pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl)
{
    report("pdfShowRequested", {fileId, filename, pdfFileUrl});
}

void ManagerSignals::textShowRequested(QString fileId, QString filename, QString textFileUrl)
{
    report("textShowRequested", {fileId, filename, textFileUrl});
}

void ManagerSignals::thirdPartyShowRequested(QString fileId, QString filename, QString appUrl,
                                             QString fileUrl, QString size)
{
    report("thirdPartyShowRequested", {fileId, filename, appUrl, fileUrl, size});
}

void ManagerSignals::edurlShowRequested(QString fileId, QString filename, QString content)
{
    report("edurlShowRequested", {fileId, filename, content});
}

void ManagerSignals::edbPathChanged(QString destId, QString fileName)
{
    report("edbPathChanged", {destId, fileName});
}

void ManagerSignals::hideCloudDisk()
{
    report("hideCloudDisk", {});
    emit hideRequested();
}

void ManagerSignals::edtShowRequested(QString edtFileUrl)
{
    report("edtShowRequested", {edtFileUrl});
}

void ManagerSignals::imageShowRequested(QString imageData)
{
    report("imageShowRequested", {imageData});
}
