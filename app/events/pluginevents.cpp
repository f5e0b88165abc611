// The plugin's failures and recovery steps, from its pool object to the
// event log.
#include "pluginevents.h"

#include "eventlog.h"

#include "clouddiskevents.h"
#include "pluginmanager.h"

namespace PluginEvents {

QJsonObject eventLine(const QString &kind, const QJsonObject &fields)
{
    // Only the kinds of the page reference are events; the event log's kinds
    // stay the documented ones whatever a plugin sends.
    bool known = false;
    for (int i = 0; i < CloudDiskEvents::kKindCount && !known; ++i)
        known = kind == QLatin1String(CloudDiskEvents::kKinds[i]);
    if (!known)
        return QJsonObject();
    QJsonObject event = fields;
    event.insert(QStringLiteral("event"), kind);
    return event;
}

bool fileInto(EventLog *log)
{
    auto *source = ExtensionSystem::PluginManager::getObject<CloudDiskEvents>();
    if (!source)
        return false;
    // Plugins report in the GUI thread, where the log lives; an event from
    // elsewhere is filed there, later.
    QObject::connect(source, &CloudDiskEvents::pageEvent, log,
                     [log](const QString &kind, const QJsonObject &fields) {
                         const QJsonObject event = eventLine(kind, fields);
                         if (!event.isEmpty())
                             log->record(event);
                     });
    return true;
}

} // namespace PluginEvents
