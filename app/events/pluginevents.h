#ifndef PLUGINEVENTS_H
#define PLUGINEVENTS_H

#include <QJsonObject>
#include <QString>

class EventLog;

// The cloud disk plugin's failures and recovery steps reach the host through
// the CloudDiskEvents object it puts into the pool (clouddiskevents.h); the
// host files those of the kinds it knows in its event log, as
// {"event": kind, ...the fields}.
namespace PluginEvents {

// What the event log holds for an event of the plugin; an empty object for a
// kind the host does not file.
QJsonObject eventLine(const QString &kind, const QJsonObject &fields);

// Files every event of the pool's CloudDiskEvents in log from now on, in the
// log's thread; false when no plugin put one into the pool.
bool fileInto(EventLog *log);

} // namespace PluginEvents

#endif // PLUGINEVENTS_H
