#ifndef CLOUDDISKLOG_H
#define CLOUDDISKLOG_H

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

// The plugin's one logging category ("classroom.clouddisk"), so that a host
// can silence or raise the plugin's lines with QT_LOGGING_RULES. Debug-level
// lines are compiled out of the plugin (QT_NO_DEBUG_OUTPUT) and are off in
// the category as well.
Q_DECLARE_LOGGING_CATEGORY(lcCloudDisk)

// The page widget's own lines start with this, as the host's support tools
// expect.
const char kCloudDiskLogPrefix[] = "---classroom clouddisk print:";

// A failure or a recovery step, as one warning line "<kind> <compact JSON
// object>": readable in the host's log, and plain enough for a host to file
// it among its own records. A macro, so that the line names its caller;
// the fields are anything a QJsonObject is made from.
#define qCCloudDiskEvent(kind, ...) \
    qCWarning(lcCloudDisk).noquote().nospace() \
        << (kind) << ' ' \
        << QString::fromUtf8( \
               QJsonDocument(QJsonObject(__VA_ARGS__)).toJson(QJsonDocument::Compact))

#endif // CLOUDDISKLOG_H
