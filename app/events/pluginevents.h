#ifndef PLUGINEVENTS_H
#define PLUGINEVENTS_H

#include <QJsonObject>
#include <QString>

// The cloud disk plugin reports its failures and recovery steps as warning
// lines of its logging category: "<kind> <compact JSON object>". The host
// files those of the kinds it knows in its event log, as
// {"event": kind, ...the object's members}.
namespace PluginEvents {

// The event a message stands for; false for any other message.
bool parse(const char *category, QtMsgType type, const QString &message, QJsonObject *event);

} // namespace PluginEvents

#endif // PLUGINEVENTS_H
