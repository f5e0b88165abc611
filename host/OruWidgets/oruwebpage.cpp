#include "oruwebpage.h"

#include "oruwidgetslog.h"

#include <QDesktopServices>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebChannel>

#include <functional>

namespace {

// The page a new window would get: it only catches the address the window
// was opened for and hands it to its owner. Qt asks for the new page before
// it tells the address, so this is the only place to learn it. A window that
// never navigates (window.open(''), or opened and closed again) would keep a
// whole page alive, so it goes after a short time or when it closes.
class WindowRequestPage : public QWebEnginePage
{
public:
    WindowRequestPage(QWebEngineProfile *profile, QObject *parent, int timeoutMs,
                      std::function<void(const QUrl &)> onRequest)
        : QWebEnginePage(profile, parent)
        , m_onRequest(std::move(onRequest))
    {
        connect(this, &QWebEnginePage::windowCloseRequested, this, &QObject::deleteLater);
        QTimer::singleShot(timeoutMs, this, [this] {
            m_onRequest = nullptr;
            deleteLater();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_onRequest) {
            const auto onRequest = std::move(m_onRequest);
            m_onRequest = nullptr;
            onRequest(url);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl &)> m_onRequest;
};

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

const int OruWebPage::windowRequestTimeoutMs;
const int OruWebPage::maxPendingWindowRequests;
const int OruWebPage::desktopIntervalMs;

OruWebPage::OruWebPage(QObject *parent)
    : OruWebPage(QWebEngineProfile::defaultProfile(), parent)
{ }

OruWebPage::OruWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    // A navigation that was allowed but never replaced the document (a
    // download, an empty answer) must not leave the home document cut off.
    connect(this, &QWebEnginePage::loadFinished, this, [this] { updateBridgeAccess(url()); });
}

OruWebPage::~OruWebPage() = default;

OruWebPage::OpenLinkPolicy OruWebPage::openLinkPolicy() const
{
    return m_policy;
}

void OruWebPage::setOpenLinkPolicy(OpenLinkPolicy policy)
{
    m_policy = policy;
}

QUrl OruWebPage::homeUrl() const
{
    return m_homeUrl;
}

void OruWebPage::setHomeUrl(const QUrl &url)
{
    m_homeUrl = url;
}

bool OruWebPage::isHomeOrigin(const QUrl &url) const
{
    if (!m_homeUrl.isValid() || !url.isValid())
        return false;
    return url.scheme().compare(m_homeUrl.scheme(), Qt::CaseInsensitive) == 0 &&
        url.host().compare(m_homeUrl.host(), Qt::CaseInsensitive) == 0 &&
        url.port(defaultPort(url)) == m_homeUrl.port(defaultPort(m_homeUrl));
}

int OruWebPage::defaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

void OruWebPage::setBridgeChannel(QWebChannel *channel)
{
    m_bridgeChannel = channel;
    updateBridgeAccess(url());
}

QWebChannel *OruWebPage::bridgeChannel() const
{
    return m_bridgeChannel;
}

void OruWebPage::updateBridgeAccess(const QUrl &mainFrameUrl)
{
    // Only documents of the home origin may talk to the published objects;
    // the channel is taken away before a foreign document is created.
    QWebChannel *wanted = m_bridgeChannel && isHomeOrigin(mainFrameUrl) ? m_bridgeChannel.data()
                                                                        : nullptr;
    if (webChannel() != wanted)
        setWebChannel(wanted);
}

int OruWebPage::pendingWindowRequests() const
{
    return m_pendingWindowRequests;
}

bool OruWebPage::isEngineScheme(const QUrl &url) const
{
    static const char *const shownSchemes[] = {"http",  "https", "file", "qrc",
                                               "about", "data",  "blob", "filesystem"};
    const QString scheme = url.scheme().toLower();
    for (const char *shown : shownSchemes) {
        if (scheme == QLatin1String(shown))
            return true;
    }
    // A scheme the application serves itself is shown in the page too.
    return profile()->urlSchemeHandler(scheme.toLatin1()) != nullptr;
}

OruWebPage::LinkDecision OruWebPage::decide(const QUrl &url, NavigationType type) const
{
    switch (m_policy) {
    case OpenInView:
        return LinkDecision::Open;
    case StayOnOrigin:
        return isHomeOrigin(url) ? LinkDecision::Open : LinkDecision::Drop;
    case OpenInDesktop:
        return type == NavigationTypeLinkClicked ? LinkDecision::Desktop : LinkDecision::Open;
    case DesktopForForeign:
        return isHomeOrigin(url) ? LinkDecision::Open : LinkDecision::Desktop;
    }
    return LinkDecision::Drop;
}

void OruWebPage::handToDesktop(const QUrl &url)
{
    if (!isWebScheme(url)) {
        qCInfo(lcWebView) << "dropped a link that is not http(s):" << url.toDisplayString();
        return;
    }
    // Bounds what a page can start on the desktop, whatever it tries.
    if (m_lastHandOff.isValid() && !m_lastHandOff.hasExpired(desktopIntervalMs)) {
        qCInfo(lcWebView) << "dropped a link, the last one went to the desktop less than"
                          << desktopIntervalMs << "ms ago:" << url.toDisplayString();
        return;
    }
    m_lastHandOff.start();
    qCInfo(lcWebView) << "opening on the desktop:" << url.toDisplayString();
    QDesktopServices::openUrl(url);
    emit linkHandedToDesktop(url);
}

bool OruWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The engine would give an address it cannot show to the desktop by
    // itself, past the policy and the host's hand-off; only http(s) goes
    // there, and only through handToDesktop().
    if (!isEngineScheme(url)) {
        qCInfo(lcWebView) << "dropped an address the page cannot show:" << url.toDisplayString();
        return false;
    }

    // Frames inside the document load what the document asks for; they never
    // see the published objects.
    if (!isMainFrame)
        return true;

    // The host's own load() calls are trusted; loadHtml() also moves the home.
    LinkDecision decision = type == NavigationTypeTyped ? LinkDecision::Open : decide(url, type);
    switch (decision) {
    case LinkDecision::Open:
        updateBridgeAccess(url);
        return true;
    case LinkDecision::Desktop:
        handToDesktop(url);
        return false;
    case LinkDecision::Drop:
        qCInfo(lcWebView) << "stayed on" << m_homeUrl.toDisplayString() << "instead of opening"
                          << url.toDisplayString();
        return false;
    }
    return false;
}

QWebEnginePage *OruWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type)
    if (m_pendingWindowRequests >= maxPendingWindowRequests) {
        qCInfo(lcWebView) << "refused a new window," << m_pendingWindowRequests
                          << "are still waiting for their address";
        return nullptr;
    }
    auto *request = new WindowRequestPage(profile(), this, windowRequestTimeoutMs,
                                          [this](const QUrl &url) { openWindowUrl(url); });
    ++m_pendingWindowRequests;
    connect(request, &QObject::destroyed, this, [this] { --m_pendingWindowRequests; });
    return request;
}

void OruWebPage::openWindowUrl(const QUrl &url)
{
    switch (decide(url, NavigationTypeLinkClicked)) {
    case LinkDecision::Open:
        // There is only one view: the window's address replaces the document.
        setUrl(url);
        break;
    case LinkDecision::Desktop:
        handToDesktop(url);
        break;
    case LinkDecision::Drop:
        qCInfo(lcWebView) << "did not open a window for" << url.toDisplayString();
        break;
    }
}

void OruWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString &message, int lineNumber,
                                          const QString &sourceID)
{
    emit consoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}
