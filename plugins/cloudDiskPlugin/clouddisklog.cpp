#include "clouddisklog.h"

#include "orupagelines.h"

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
