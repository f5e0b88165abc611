// The page's link policy: where a navigation of the top frame may lead, what
// goes to the desktop's browser instead, and the one way there (handOff()).
#include "oruwebpage.h"

#include "orudesktophandoffs.h"
#include "orupagelines.h"
#include "orutopdocumentguard.h"
#include "oruwidgetslog.h"

#include <QDesktopServices>
#include <QWebEngineProfile>

namespace {

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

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

bool OruWebPage::handToDesktop(const QUrl &url)
{
    return handOff(url, "opening on the desktop as asked:");
}

bool OruWebPage::handOff(const QUrl &url, const char *openingLine)
{
    if (!isWebScheme(url)) {
        qCInfo(lcWebView) << "dropped a link that is not http(s):" << url.toDisplayString();
        return false;
    }
    // Bounds what pages can start on the desktop, whatever they try.
    QString why;
    if (!OruDesktopHandOffs::forApplication()->take(&why)) {
        int leftOut = 0;
        if (!m_lines.take("hand-off", &leftOut))
            return false;
        qCInfo(lcWebView).noquote()
            << "dropped a link," << why << ":"
            << OruPageText::loggable(url) + OruPageLines::leftOutNote(leftOut);
        return false;
    }
    qCInfo(lcWebView) << openingLine << url.toDisplayString();
    QDesktopServices::openUrl(url);
    emit linkHandedToDesktop(url);
    return true;
}

bool OruWebPage::mayOpenInView(const QUrl &url)
{
    const LinkDecision decision = decide(url, NavigationTypeRedirect);
    if (decision == LinkDecision::Open)
        return true;
    sendElsewhere(url, decision);
    return false;
}

void OruWebPage::sendElsewhere(const QUrl &url, LinkDecision decision)
{
    if (decision == LinkDecision::Desktop) {
        handOff(url, "opening on the desktop:");
        return;
    }
    qCInfo(lcWebView) << "stayed on" << m_homeUrl.toDisplayString() << "instead of opening"
                      << url.toDisplayString();
}

bool OruWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The engine would give an address it cannot show to the desktop by
    // itself, past the policy and the host's hand-off; only http(s) goes
    // there, and only through handOff().
    if (!isEngineScheme(url)) {
        qCInfo(lcWebView) << "dropped an address the page cannot show:" << url.toDisplayString();
        if (isMainFrame)
            m_topLoadStays = true;
        return false;
    }

    // Frames inside the document load what the document asks for; they never
    // see the published objects.
    if (!isMainFrame) {
        m_guard->subframeNavigating();
        return true;
    }

    // From here on, a navigation of the top frame that is refused leaves the
    // document shown as it is (the host's load turned off http(s) aside):
    // the end of its load is no failure of the document's.
    m_topLoadStays = true;
    if (type == NavigationTypeRedirect && m_guard->takeRefusedMove(url))
        return false;
    // Only the host's own load() calls are typed; they go anywhere.
    const bool hostLoad = type == NavigationTypeTyped;
    if (hostLoad)
        m_guard->hostLoadStarting(url);
    const OruTopDocumentGuard::HostRedirect redirect = type == NavigationTypeRedirect
        ? m_guard->judgeRedirect(url)
        : OruTopDocumentGuard::HostRedirect::None;
    if (redirect == OruTopDocumentGuard::HostRedirect::Refused) {
        m_topLoadStays = false;
        refuseHostRedirect(url);
        return false;
    }
    const bool hostRedirect = redirect == OruTopDocumentGuard::HostRedirect::Followed;
    if (type == NavigationTypeBackForward && !m_guard->mayMoveThroughHistory(url))
        return false;

    // The top document may not turn itself into one of no origin of ours
    // (data:, another scheme).
    if (!hostLoad && !isWebScheme(url) && !isHomeOrigin(url)) {
        qCInfo(lcWebView) << "refused a move of the top document to" << url.toDisplayString();
        return false;
    }

    const LinkDecision decision = hostLoad || hostRedirect ? LinkDecision::Open : decide(url, type);
    switch (decision) {
    case LinkDecision::Open:
        m_topLoadStays = false;
        m_acceptedTopUrl = url;
        m_guard->topNavigationAccepted(url);
        // A redirect of the host's load gets the bridge once its request
        // shows it is the server's (hostRedirectFollowed()).
        if (!hostRedirect)
            updateBridgeAccess(url);
        return true;
    case LinkDecision::Desktop:
    case LinkDecision::Drop:
        sendElsewhere(url, decision);
        return false;
    }
    return false;
}
