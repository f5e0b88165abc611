// The top-document guard's view of the user's input: which frame a click
// went to, from the frames' layout and the frames' own reports, and the top
// document's own steps through its history (see orutopdocumentguard.h).
#include "orutopdocumentguard.h"

#include "oruwebpage.h"

#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QWebEngineScript>

namespace {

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

} // namespace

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
