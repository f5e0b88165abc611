#include "oruwebpage.h"

#include "oruwidgetslog.h"

#include <QDesktopServices>
#include <QWebChannel>

#include <functional>

namespace {

// The page a new window would get: it only catches the address the window
// was opened for and hands it to its owner. Qt asks for the new page before
// it tells the address, so this is the only place to learn it.
class WindowRequestPage : public QWebEnginePage
{
public:
    WindowRequestPage(QWebEngineProfile *profile, QObject *parent,
                      std::function<void(const QUrl &)> onRequest)
        : QWebEnginePage(profile, parent)
        , m_onRequest(std::move(onRequest))
    { }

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

OruWebPage::OruWebPage(QObject *parent)
    : QWebEnginePage(parent)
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
    qCInfo(lcWebView) << "opening on the desktop:" << url.toDisplayString();
    QDesktopServices::openUrl(url);
    emit linkHandedToDesktop(url);
}

bool OruWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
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
    return new WindowRequestPage(profile(), this, [this](const QUrl &url) { openWindowUrl(url); });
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
