#include "pluginevents.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringView>

#include <cstring>

namespace PluginEvents {
namespace {

const char kPluginCategory[] = "classroom.clouddisk";

// Only these are events; any other warning of the plugin stays a log line.
bool isKnownKind(QStringView kind)
{
    static const char *const kinds[] = {"loadFailed", "retry", "refused", "alert", "renderer"};
    for (const char *known : kinds) {
        if (kind == QLatin1String(known))
            return true;
    }
    return false;
}

} // namespace

bool parse(const char *category, QtMsgType type, const QString &message, QJsonObject *event)
{
    if (type != QtWarningMsg || !category || std::strcmp(category, kPluginCategory) != 0)
        return false;
    const int space = message.indexOf(QLatin1Char(' '));
    if (space <= 0 || !isKnownKind(QStringView(message).left(space)))
        return false;
    QJsonParseError error;
    const QJsonDocument fields = QJsonDocument::fromJson(
        QStringView(message).mid(space + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !fields.isObject())
        return false;
    *event = fields.object();
    event->insert(QStringLiteral("event"), message.left(space));
    return true;
}

} // namespace PluginEvents
