// Records the calls that reach the host's own services (page addresses, the model's viewers, boxes)
// in the event log.
#include "hostrecording.h"

#include "eventlog.h"
#include "managersignals.h"

#include "coreengine.h"
#include "model.h"
#include "orumessagebox.h"

#include <QJsonArray>

namespace HostRecording {
namespace {

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return QStringLiteral("information");
    case QMessageBox::Warning:
        return QStringLiteral("warning");
    case QMessageBox::Critical:
        return QStringLiteral("critical");
    case QMessageBox::Question:
        return QStringLiteral("question");
    case QMessageBox::NoIcon:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

void recordHostCalls(EventLog *log)
{
    QObject::connect(
        OruEngine::CoreEngine::instance(), &OruEngine::CoreEngine::cloudDiskPageUrlRequested, log,
        [log](CLOUD_DISK_TYPE type, quint64 courseId, quint64 classroomId, quint64 folderId,
              const QString &url) {
            // 64-bit ids do not fit a JSON number: they go as decimal text.
            log->record({{QStringLiteral("event"), QStringLiteral("pageUrl")},
                         {QStringLiteral("args"),
                          QJsonArray{int(type), QString::number(courseId),
                                     QString::number(classroomId), QString::number(folderId)}},
                         {QStringLiteral("url"), url},
                         {QStringLiteral("disk"), int(type)}});
        });
    QObject::connect(Model::getInstance(), &Model::imageShown, log, [log](const QString &imageUrl) {
        log->record({{QStringLiteral("event"), QStringLiteral("showImage")},
                     {QStringLiteral("args"), QJsonArray{imageUrl}}});
    });
    QObject::connect(Model::getInstance(), &Model::edbShown, log,
                     [log](const QString &fileId, const QString &fileUrl, const QString &fileName) {
                         log->record(
                             {{QStringLiteral("event"), QStringLiteral("showEdb")},
                              {QStringLiteral("args"), QJsonArray{fileId, fileUrl, fileName}}});
                     });
    OruMessageBox::setShownHandler(
        [log](QMessageBox::Icon icon, const QString &title, const QString &text) {
            log->record({{QStringLiteral("event"), QStringLiteral("box")},
                         {QStringLiteral("icon"), iconName(icon)},
                         {QStringLiteral("title"), title},
                         {QStringLiteral("text"), text}});
        });
}

void recordManagerSignals(ManagerSignals *managerSignals, EventLog *log)
{
    managerSignals->setEventLog(log);
}

} // namespace HostRecording
