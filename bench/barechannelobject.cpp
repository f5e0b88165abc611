#include "barechannelobject.h"

void BareChannelObject::getPdfFile(QString, QString, QString) { }

void BareChannelObject::openImgViewer(QString) { }

QString BareChannelObject::lessonInfo()
{
    return QStringLiteral("{}");
}
