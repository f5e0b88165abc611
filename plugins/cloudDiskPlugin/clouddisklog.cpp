// The plugin's logging category, and its failure and recovery events on
// their way to the host's log and to the host.
#include "clouddisklog.h"

#include "clouddiskevents.h"
#include "orupagelines.h"
#include "pluginmanager.h"

Q_LOGGING_CATEGORY(lcCloudDisk, "classroom.clouddisk", QtInfoMsg)

QJsonObject cloudDiskPageEvent(QJsonObject fields, int disk)
{
    if (disk != 0)
        fields.insert(QStringLiteral("disk"), disk);
    return fields;
}

QString cloudDiskEventText(const QJsonObject &fields)
{
    return OruPageText::loggable(
        QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
}

void cloudDiskEvent(const char *file, int line, const char *function, const QString &kind,
                    const QJsonObject &fields)
{
    // The line first, as before the host had the signal: a host log that
    // names an event holds its line ahead of whatever the host does with it.
    if (lcCloudDisk().isWarningEnabled()) {
        QMessageLogger(file, line, function, lcCloudDisk().categoryName())
                .warning()
                .noquote()
                .nospace()
            << kind << ' ' << cloudDiskEventText(fields);
    }
    // The pool holds the plugin's one event object while the plugin is
    // loaded; outside a host (a test of one class) there is none.
    if (CloudDiskEvents *events = ExtensionSystem::PluginManager::getObject<CloudDiskEvents>())
        events->report(kind, fields);
}
