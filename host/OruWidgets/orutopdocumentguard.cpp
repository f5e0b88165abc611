// The top-document guard: only the host, the top document and the user's own
// input in a frame move the top document (see orutopdocumentguard.h).
#include "orutopdocumentguard.h"

#include "oruwebpage.h"
#include "oruwebview.h"
#include "oruwidgetslog.h"

#include <QPoint>
#include <QPointer>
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

// The top document's frames as [left, top, width, height, origin, frames]
// in CSS pixels, read in a world of the host's own. A frame's origin is the
// one its document has where the top document may see it, else the one its
// address gives; srcdoc, data: and sandboxed frames have none ("null").
// frames is how many frames the frame's document holds itself.
const char frameLayoutSource[] = R"JS(
(function () {
    var found = [];
    var frames = document.querySelectorAll('iframe, frame');
    for (var i = 0; i < frames.length; ++i) {
        var frame = frames[i];
        var box = frame.getBoundingClientRect();
        var origin = 'null';
        try {
            var sandbox = frame.getAttribute('sandbox');
            if (frame.hasAttribute('srcdoc') ||
                (sandbox !== null && !/(^|\s)allow-same-origin(\s|$)/.test(sandbox))) {
                origin = 'null';
            } else {
                var shown = null;
                try { shown = frame.contentWindow.location.origin; } catch (e) { shown = null; }
                if (shown && shown !== 'null') {
                    origin = shown;
                } else {
                    var address = new URL(frame.getAttribute('src') || 'about:blank', document.baseURI);
                    if (address.protocol === 'http:' || address.protocol === 'https:')
                        origin = address.origin;
                    else if (address.protocol === 'about:')
                        origin = location.origin;
                }
            }
        } catch (e) {
            origin = 'null';
        }
        // How many frames the frame holds can be read at any origin; a frame
        // that cannot be asked may hold some.
        var children = 1;
        try { children = frame.contentWindow ? frame.contentWindow.length : 0; } catch (e) { children = 1; }
        found.push([box.left, box.top, box.width, box.height, origin, children]);
    }
    return found;
})()
)JS";

// Wraps the top document's own steps through its history, in the document's
// world before any of its scripts runs: the step is reported, then taken.
// Frames of other origins cannot reach this window's history, and their own
// steps, which the engine takes in the same list, are not wrapped. The
// report's line is written with the console's own function as it was then,
// so a later script that replaces it does not see the token. go() and go(0)
// reload, and are not steps.
const char topHistorySource[] = R"JS(
(function () {
    var tell = console.log.bind(console, '\x01%1');
    var apply = Reflect.apply;
    var toNumber = Number;
    var proto = History.prototype;
    ['back', 'forward', 'go'].forEach(function (name) {
        var step = proto[name];
        var wrapped = {
            [name]: function () {
                if (name !== 'go' || (toNumber(arguments[0]) | 0) !== 0)
                    tell();
                return apply(step, this, arguments);
            }
        }[name];
        proto[name] = wrapped;
    });
})();
)JS";

// In each frame's document, in the host's own world, where its scripts can
// neither read the token nor remove the listeners: the engine's own events
// of the user's input (isTrusted; a script's click is not) tell which
// document got the click, the innermost frame under the pointer, and its
// origin ("null" for data:, srcdoc and sandboxed documents).
const char frameInputSource[] = R"JS(
(function () {
    if (window === window.top)
        return;
    var tell = console.log.bind(console);
    var mark = '\x01%1';
    var heard = function (event) {
        if (event.isTrusted)
            tell(mark + ' ' + location.origin);
    };
    ['pointerdown', 'mousedown', 'touchstart', 'keydown'].forEach(function (type) {
        window.addEventListener(type, heard, true);
    });
})();
)JS";

// Each report's line starts with \x01, as the document's mark does.
const char topHistoryMark[] = "oru-top-history ";
const char frameInputMark[] = "oru-frame-input ";

QWebEngineScript reportScript(const QString &name, quint32 world, bool subFrames,
                              const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    script.setSourceCode(source);
    return script;
}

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

QWebEngineScript OruTopDocumentGuard::topHistoryScript() const
{
    return reportScript(
        QStringLiteral("OruTopDocumentHistory"), QWebEngineScript::MainWorld, false,
        QString::fromLatin1(topHistorySource).arg(QLatin1String(topHistoryMark) + m_historyToken));
}

QWebEngineScript OruTopDocumentGuard::frameInputScript() const
{
    return reportScript(
        QStringLiteral("OruFrameInput"), QWebEngineScript::ApplicationWorld, true,
        QString::fromLatin1(frameInputSource).arg(QLatin1String(frameInputMark) + m_inputToken));
}

bool OruTopDocumentGuard::takeReport(const QString &message)
{
    const QString historyMark = QChar(1) + QLatin1String(topHistoryMark);
    const QString inputMark = QChar(1) + QLatin1String(frameInputMark);
    if (message == historyMark + m_historyToken) {
        m_topHistoryMove.start();
        return true;
    }
    const QString input = inputMark + m_inputToken + QLatin1Char(' ');
    if (!message.startsWith(input))
        return false;
    // A report follows the input the view saw: it is about the last one.
    m_reportedSerial = m_inputSerial;
    m_reportedOrigin = message.mid(input.size());
    return true;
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

void OruTopDocumentGuard::noteUserInput(const QPoint &pos, bool key)
{
    m_lastUserInput.start();
    ++m_inputSerial;
    if (key)
        return; // the focus stays in the frame the last click went to
    m_lastClick = pos;
    findClickedFrame();
    // The frames may have moved since they were read: where they are now
    // settles it once the answer comes.
    readFrameLayout();
}

void OruTopDocumentGuard::noteUserPointer()
{
    if (m_lastLayoutRead.isValid() && !m_lastLayoutRead.hasExpired(layoutReadSpacingMs))
        return;
    readFrameLayout();
}

void OruTopDocumentGuard::findClickedFrame()
{
    // A click before the document's frames are known went to no frame and
    // not to the top document either, until the answer says where.
    if (!m_layoutKnown) {
        m_inputFrame = QStringLiteral("unknown");
        return;
    }
    m_inputFrame.clear();
    m_inputFrameHasFrames = false;
    const qreal zoom = m_page->zoomFactor();
    for (const FrameBox &frame : qAsConst(m_frames)) {
        const QRectF shown(frame.rect.topLeft() * zoom, frame.rect.size() * zoom);
        if (shown.contains(m_lastClick)) {
            // The last one is drawn over the others.
            m_inputFrame = frame.origin;
            m_inputFrameHasFrames = frame.hasFrames;
        }
    }
}

bool OruTopDocumentGuard::userActedWithin(int ms) const
{
    return m_lastUserInput.isValid() && !m_lastUserInput.hasExpired(ms + 1);
}

bool OruTopDocumentGuard::inputInFrameOf(const QString &origin) const
{
    if (!userActedWithin(userMoveWindowMs))
        return false;
    const bool reported = m_reportedSerial == m_inputSerial;
    if (origin == QLatin1String("null")) {
        // The top document sees only its own frames, and a frame without an
        // origin names none: only the document the input reached says it
        // was one without an origin, and not its parent around it.
        if (reported)
            return m_reportedOrigin == QLatin1String("null");
        // No frame told (a document that runs no script): a click in a
        // frame of the top document that has no origin and holds no frames
        // lay in that frame's own rectangle.
        return m_inputFrame == origin && !m_inputFrameHasFrames;
    }
    if (m_inputFrame.isEmpty() || m_inputFrame == QLatin1String("unknown"))
        return false;
    return m_inputFrame == origin;
}

void OruTopDocumentGuard::setRendererGone(bool gone)
{
    m_rendererGone = gone;
}

void OruTopDocumentGuard::readFrameLayout()
{
    if (m_rendererGone)
        return;
    m_lastLayoutRead.start();
    const QPointer<OruTopDocumentGuard> self(this);
    const quint64 serial = m_documentSerial;
    m_page->runJavaScript(QString::fromLatin1(frameLayoutSource),
                          QWebEngineScript::ApplicationWorld,
                          [self, serial](const QVariant &result) {
                              // A page that goes answers with nothing, from
                              // its base class's destructor: what the guard
                              // would tell it could reach only half a page.
                              if (!result.isValid() || !self || self->m_documentSerial != serial)
                                  return;
                              QList<FrameBox> frames;
                              const QVariantList entries = result.toList();
                              for (const QVariant &entry : entries) {
                                  const QVariantList box = entry.toList();
                                  if (box.size() != 6)
                                      continue;
                                  frames.append({QRectF(box.at(0).toDouble(), box.at(1).toDouble(),
                                                        box.at(2).toDouble(), box.at(3).toDouble()),
                                                 box.at(4).toString(), box.at(5).toInt() > 0});
                              }
                              self->m_frames = frames;
                              self->m_layoutKnown = true;
                              if (self->userActedWithin(userMoveWindowMs))
                                  self->findClickedFrame();
                              emit self->frameLayoutRead();
                          });
}

QList<OruTopDocumentGuard::FrameBox> OruTopDocumentGuard::frameLayout() const
{
    return m_frames;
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
