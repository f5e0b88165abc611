#include "testdesktop.h"

#include <QDesktopServices>

namespace TestDesktop {

LinkCatcher::LinkCatcher(const QStringList &schemes, QObject *parent)
    : QObject(parent)
    , m_schemes(schemes)
{
    for (const QString &scheme : qAsConst(m_schemes))
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
}

LinkCatcher::~LinkCatcher()
{
    for (const QString &scheme : qAsConst(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
}

void LinkCatcher::openUrl(const QUrl &url)
{
    links << url;
    emit opened(url);
}

} // namespace TestDesktop
