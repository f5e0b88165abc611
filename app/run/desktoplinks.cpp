// Records every link handed to the desktop, and passes it to the browser unless the run is
// scripted.
#include "desktoplinks.h"

#include "eventlog.h"

#include <QDesktopServices>

namespace {
const char *const kSchemes[] = {"http", "https"};
}

DesktopLinks::DesktopLinks(EventLog *log, bool startBrowser, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_startBrowser(startBrowser)
{
    install();
}

DesktopLinks::~DesktopLinks()
{
    uninstall();
}

void DesktopLinks::openUrl(const QUrl &url)
{
    m_log->record({{QStringLiteral("event"), QStringLiteral("openUrl")},
                   {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    if (!m_startBrowser)
        return;
    // Step aside so that the desktop's own handler gets this one link.
    uninstall();
    QDesktopServices::openUrl(url);
    install();
}

void DesktopLinks::install()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
}

void DesktopLinks::uninstall()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}
