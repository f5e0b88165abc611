#include "clouddisklog.h"

#include "orupagelines.h"

Q_LOGGING_CATEGORY(lcCloudDisk, "classroom.clouddisk", QtInfoMsg)

QString cloudDiskEventText(const QJsonObject &fields)
{
    return OruPageText::loggable(
        QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
}
