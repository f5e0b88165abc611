// The top-document guard: only the host, the top document and the user's own
// input in a frame move the top document (see orutopdocumentguard.h).
#include "orutopdocumentguard.h"

#include "oruwebpage.h"
#include "oruwebview.h"
#include "oruwidgetslog.h"

#include <QUuid>
#include <QVariant>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
#include <QWebEngineUrlRequestInfo>
#endif

namespace {

// Navigations let through that never reached the network are forgotten
// beyond this many.
const int kMaxKnownNavigations = 8;

// The tokens of the reports the guard's scripts write (orutopdocumentinput.cpp).
QString newToken()
{
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex() +
                               QUuid::createUuid().toRfc4122().toHex());
}

QUrl withoutFragment(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

const int OruTopDocumentGuard::userMoveWindowMs;
const int OruTopDocumentGuard::layoutReadSpacingMs;

OruTopDocumentGuard::OruTopDocumentGuard(OruWebPage *page)
    : QWebEngineUrlRequestInterceptor(page)
    , m_page(page)
    , m_historyToken(newToken())
    , m_inputToken(newToken())
{ }

QString OruTopDocumentGuard::originOf(const QUrl &url)
{
    // An empty initiator is a document without an origin of its own (or
    // the host); only web origins are origins here.
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return QStringLiteral("null");
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() +
        ((scheme == QLatin1String("https") && port == 443) ||
                 (scheme == QLatin1String("http") && port == 80)
             ? QString()
             : QLatin1Char(':') + QString::number(port));
}

void OruTopDocumentGuard::hostLoadStarting(const QUrl &url)
{
    m_hostLoad = {withoutFragment(url)};
    m_hostLoadRequested = false;
    m_documentCreated = false;
    m_redirectFrom.clear();
}

void OruTopDocumentGuard::hostHistoryMoveStarting()
{
    m_hostHistoryMove.start();
}

bool OruTopDocumentGuard::hostLoadUnderWay() const
{
    return !m_hostLoad.isEmpty();
}

QUrl OruTopDocumentGuard::hostLoadUrl() const
{
    return m_hostLoad.isEmpty() ? QUrl() : m_hostLoad.last();
}

OruTopDocumentGuard::HostRedirect OruTopDocumentGuard::judgeRedirect(const QUrl &url)
{
    // Once the host's document is there, a "redirect" is a script's move
    // during the load, not the server's.
    if (m_hostLoad.isEmpty() || m_documentCreated)
        return HostRedirect::None;
    if (!isWebScheme(url)) {
        m_hostLoad.clear();
        return HostRedirect::Refused;
    }
    // A chain of redirects is bounded by the engine itself. The request
    // for url tells whether the server sent it (see interceptRequest()).
    m_redirectFrom = m_hostLoad.last();
    m_hostLoad << withoutFragment(url);
    m_hostLoadRequested = false;
    return HostRedirect::Followed;
}

void OruTopDocumentGuard::subframeNavigating()
{
    m_documentHasFrames = true;
}

const char OruTopDocumentGuard::documentMark[] = "\x01oru-top-document-created";

QWebEngineScript OruTopDocumentGuard::documentMarkScript()
{
    // In the host's own world: the page's scripts can neither silence it
    // nor run before it. A page that writes the mark itself only makes a
    // later redirect count as its own.
    QWebEngineScript script;
    script.setName(QStringLiteral("OruTopDocumentMark"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("console.log('\\x01oru-top-document-created');"));
    return script;
}

void OruTopDocumentGuard::topDocumentCreated()
{
    m_documentCreated = true;
    // The new document's frames are not known until they are read.
    ++m_documentSerial;
    m_frames.clear();
    m_layoutKnown = false;
}

void OruTopDocumentGuard::topLoadFinished()
{
    // The end of a load the host's replaced comes before the host's own
    // request; that one must still pass.
    if (m_hostLoadRequested)
        m_hostLoad.clear();
    m_hostLoadRequested = false;
}

void OruTopDocumentGuard::topNavigationAccepted(const QUrl &url)
{
#if QT_VERSION < QT_VERSION_CHECK(5, 14, 0)
    // A new document has no frames yet (with the request interceptor, once
    // its request has gone out).
    m_documentHasFrames = false;
#endif
    m_topNavigations << withoutFragment(url);
    while (m_topNavigations.size() > kMaxKnownNavigations)
        m_topNavigations.removeFirst();
}

bool OruTopDocumentGuard::isKnownTopNavigation(const QUrl &url)
{
    return m_topNavigations.removeOne(withoutFragment(url));
}

bool OruTopDocumentGuard::mayMoveThroughHistory(const QUrl &url)
{
    // The engine does not say who asked for a step through the history: the
    // host's and the user's Back and Forward go, and so does a step the top
    // document reported as its own; a frame's history.back() does not, after
    // the user's input anywhere.
    if (m_hostHistoryMove.isValid() && !m_hostHistoryMove.hasExpired(userMoveWindowMs)) {
        m_hostHistoryMove.invalidate();
        return true;
    }
    if (m_topHistoryMove.isValid() && !m_topHistoryMove.hasExpired(userMoveWindowMs)) {
        m_topHistoryMove.invalidate();
        return true;
    }
    // A document without frames is the only one that can have asked.
    if (!m_documentHasFrames)
        return true;
    refuse("history",
           QStringLiteral("refused a step through the history of the top document "
                          "that neither the user nor the host asked for, to ") +
               OruPageText::loggable(url));
    return false;
}

bool OruTopDocumentGuard::mayMoveTop(const QUrl &url, const QUrl &initiator, bool hostStarted)
{
    const QString origin = originOf(initiator);
    // The host's own loads name no initiator; a document of no origin of its
    // own names none either, and is foreign.
    if (origin == QLatin1String("null") && hostStarted &&
        m_hostLoad.contains(withoutFragment(url))) {
        m_hostLoadRequested = withoutFragment(url) == m_hostLoad.last();
        return true;
    }
    if (origin != QLatin1String("null") && m_page->isHomeOrigin(initiator))
        return true;
    // The user's own click or key press in that very frame.
    if (inputInFrameOf(origin))
        return true;
    refuse(
        "top",
        QStringLiteral("refused a move of the top document by a frame of ") +
            (initiator.isEmpty() ? QStringLiteral("no origin") : OruPageText::loggable(initiator)) +
            QStringLiteral(" to ") + OruPageText::loggable(url));
    return false;
}

bool OruTopDocumentGuard::takeRefusedMove(const QUrl &url)
{
    if (m_refusedMove.isEmpty() || url != m_refusedMove)
        return false;
    m_refusedMove.clear();
    return true;
}

void OruTopDocumentGuard::refuse(const char *kind, const QString &text)
{
    int leftOut = 0;
    if (!m_lines.take(kind, &leftOut))
        return;
    if (leftOut > 0)
        qCInfo(lcWebView).noquote()
            << text << QStringLiteral("(and %1 more like it left out)").arg(leftOut);
    else
        qCInfo(lcWebView).noquote() << text;
}

#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
void OruTopDocumentGuard::refuseRequest(QWebEngineUrlRequestInfo &info)
{
    // A blocked request would replace the document with an error page;
    // a redirect that acceptNavigationRequest() refuses leaves it as it is.
    QUrl refused = info.requestUrl();
    refused.setFragment(QStringLiteral("refused-top-navigation"));
    m_refusedMove = refused;
    info.redirect(refused);
}

void OruTopDocumentGuard::askAfresh(QWebEngineUrlRequestInfo &info) const
{
    if (!isWebScheme(info.requestUrl()) ||
        !m_page->profile()->property(OruWebView::freshLoadsProperty).toBool())
        return;
    // The web engine's HTTP cache takes a request that says "no-cache" as
    // one to send to the server, whatever it holds. The renderer keeps files
    // of its own and asks whether its copy is still good; a server that goes
    // by the file's time may say so of an edit saved within the same second.
    // Without a valid condition the server sends the file.
    info.setHttpHeader("Cache-Control", "no-cache");
    info.setHttpHeader("Pragma", "no-cache");
    info.setHttpHeader("If-Modified-Since", QByteArray());
    info.setHttpHeader("If-None-Match", QByteArray());
}

void OruTopDocumentGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    askAfresh(info);
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    const QUrl url = info.requestUrl();
    const QUrl initiator = info.initiator();
    // The requests of the host's load, and those its server redirected it
    // to, keep the type of the host's navigation; a script's move during a
    // load is a redirect of its own.
    const bool hostStarted = initiator.isEmpty() &&
        (info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped ||
         info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeReload);
    if (!m_redirectFrom.isEmpty() && !m_hostLoad.isEmpty() &&
        withoutFragment(url) == m_hostLoad.last()) {
        const QUrl from = m_redirectFrom;
        m_redirectFrom.clear();
        if (hostStarted) {
            m_page->hostRedirectFollowed(from, url);
        } else if (!m_page->mayOpenInView(url)) {
            // A script's move while the host's load was under way, let
            // through as a redirect: judged now as the page's links are.
            m_hostLoad.clear();
            m_topNavigations.removeOne(withoutFragment(url));
            refuseRequest(info);
            return;
        }
    }
    if (isKnownTopNavigation(url)) {
        // A step through the history names no initiator; the page judged
        // it already (mayMoveThroughHistory()).
        const bool historyStep = info.navigationType() ==
            QWebEngineUrlRequestInfo::NavigationTypeBackForward;
        if (historyStep || mayMoveTop(url, initiator, hostStarted)) {
            // A new document is on its way; it has no frames yet.
            m_documentHasFrames = false;
            return;
        }
        refuseRequest(info);
        return;
    }
    // Not a navigation of the top frame the page let through: a download,
    // or the next hop of the host's load. Such a request is never
    // redirected (Qt 6's engine ends the process over a redirected
    // download); one a foreign document starts without the user's input in
    // it is blocked.
    const QString origin = originOf(initiator);
    if (origin == QLatin1String("null") ? hostStarted && hostLoadUnderWay()
                                        : m_page->isHomeOrigin(initiator))
        return;
    if (inputInFrameOf(origin))
        return;
    refuse(
        "download",
        QStringLiteral("blocked a download that a frame of ") +
            (initiator.isEmpty() ? QStringLiteral("no origin") : OruPageText::loggable(initiator)) +
            QStringLiteral(" started without the user: ") + OruPageText::loggable(url));
    info.block(true);
}
#endif
