#include "clouddisklog.h"

Q_LOGGING_CATEGORY(lcCloudDisk, "classroom.clouddisk", QtInfoMsg)

QJsonObject cloudDiskPageEvent(QJsonObject fields, int disk)
{
    if (disk != 0)
        fields.insert(QStringLiteral("disk"), disk);
    return fields;
}
