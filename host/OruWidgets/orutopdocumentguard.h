#ifndef ORUTOPDOCUMENTGUARD_H
#define ORUTOPDOCUMENTGUARD_H

// The top-document guard of an OruWebPage: who may replace the document the
// page's view shows. It knows the loads the host started itself (and the
// server's redirects of them), the navigations of the top frame the page let
// through, and where the user's last click or key press went: into the top
// document itself or into one of its frames. Scripts of its own tell it, in
// lines of the console that carry a token no document can read, when the top
// document itself steps through its history and which document of a frame
// got the user's click or key press.

#include "orupagelines.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>

class OruWebPage;
class QPoint;

class OruTopDocumentGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    // How recent the user's input must be for a frame, or the top document,
    // to move the top.
    static const int userMoveWindowMs = 1000;
    // The pointer's moves read the frames' places at most this often.
    static const int layoutReadSpacingMs = 250;

    explicit OruTopDocumentGuard(OruWebPage *page);

    // The host itself loads url in the top frame (load(), setUrl(), a
    // reload): it may go there and follow the server's redirects.
    void hostLoadStarting(const QUrl &url);
    // The host asked for a step back or forward in the history, or the
    // user did with the view's own buttons and keys for it.
    void hostHistoryMoveStarting();
    // True while a load the host started has not yet shown its document.
    bool hostLoadUnderWay() const;
    QUrl hostLoadUrl() const;
    // A redirect of the top frame to url while the host's load is under
    // way: none of the host's (a script's move), one to refuse (not
    // http(s)), or one to follow.
    enum class HostRedirect { None, Refused, Followed };
    HostRedirect judgeRedirect(const QUrl &url);
    // A frame of the top document starts loading.
    void subframeNavigating();
    // The script that marks a new document of the top frame, and the mark it
    // writes to the console as the document is created; the page hands the
    // mark to topDocumentCreated() and keeps it from the console's lines.
    static QWebEngineScript documentMarkScript();
    static const char documentMark[];
    void topDocumentCreated();
    // The script in the top document's own world that reports the
    // document's history.back(), history.forward() and history.go() before
    // they step, and the one in each frame's document, in a world of the
    // host's, that reports the user's click, touch or key press there with
    // the document's origin.
    QWebEngineScript topHistoryScript() const;
    QWebEngineScript frameInputScript() const;
    // message, a line of the console, is one of those reports: noted, and
    // true. A line that only looks like one is the page's.
    bool takeReport(const QString &message);
    // A load of the top frame finished (or failed): the host's ends once
    // its last request has gone out.
    void topLoadFinished();

    // The page lets a navigation of its top frame through: the requests for
    // it are the guard's to judge.
    void topNavigationAccepted(const QUrl &url);
    // False, with one line, when a step of the top frame's history is none
    // that the host, the user or the top document itself started.
    bool mayMoveThroughHistory(const QUrl &url);

    // The user pressed a mouse button at pos (in the view's coordinates) or
    // a key (pos null: the frame that got the last click has the focus).
    void noteUserInput(const QPoint &pos, bool key);
    // The pointer moved over the view: the frames are read again, so that
    // a click finds them where the user saw them.
    void noteUserPointer();
    // True when the user clicked or typed in the view within ms.
    bool userActedWithin(int ms) const;
    // Asks the top document where its frames are; the answer comes later.
    void readFrameLayout();
    // While the renderer has gone, nothing is asked.
    void setRendererGone(bool gone);
    // The frames of the top document as last read: their rectangles in the
    // view, the origin each one's document has ("null" for none) and whether
    // it holds frames itself.
    struct FrameBox
    {
        QRectF rect;
        QString origin;
        bool hasFrames;
    };
    QList<FrameBox> frameLayout() const;

    // Whether a move of the top frame to url that a document of initiator
    // started may go; initiator is empty for the host's loads and for
    // documents without an origin of their own.
    // hostStarted: the request is one of a navigation the host started.
    bool mayMoveTop(const QUrl &url, const QUrl &initiator, bool hostStarted);

    // The address a refused navigation was turned to; the page refuses the
    // redirect there so that the document stays as it is.
    bool takeRefusedMove(const QUrl &url);

#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
#endif

signals:
    void frameLayoutRead();

private:
    static QString originOf(const QUrl &url);
    bool isKnownTopNavigation(const QUrl &url);
    // True when the user's last input within the window went to a frame of
    // origin ("null": a frame without one).
    bool inputInFrameOf(const QString &origin) const;
    void findClickedFrame();
    void refuse(const char *kind, const QString &text);
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    // Turns a top-frame request aside so that the document stays.
    void refuseRequest(QWebEngineUrlRequestInfo &info);
    // The page's profile asks for every file afresh (see
    // OruWebView::freshLoadsProperty): the request says so to the caches.
    void askAfresh(QWebEngineUrlRequestInfo &info) const;
#endif

    OruWebPage *m_page;
    // The host's load in the top frame and the addresses its redirects
    // went to; empty once its document is shown.
    QList<QUrl> m_hostLoad;
    // The request for the last address of m_hostLoad has gone out.
    bool m_hostLoadRequested = false;
    // A document of the top frame was created since the host's load
    // started: a redirect from then on is no longer the server's.
    bool m_documentCreated = false;
    // A frame of the document shown (or on its way) has loaded.
    bool m_documentHasFrames = false;
    // The address the last followed redirect came from, until its request
    // shows it was the server's.
    QUrl m_redirectFrom;
    QElapsedTimer m_hostHistoryMove;
    // The top document reported a step of its own through its history.
    QElapsedTimer m_topHistoryMove;
    // The tokens of the two reports; the frame's is never in a world a
    // document's scripts run in.
    QString m_historyToken;
    QString m_inputToken;
    // Top-frame navigations the page let through whose request has not yet
    // come; a few at most (one that never asks the network stays behind).
    QList<QUrl> m_topNavigations;
    QUrl m_refusedMove;
    QElapsedTimer m_lastUserInput;
    // Where the last click went: "" for the top document, else the origin
    // of the frame under it.
    QString m_inputFrame;
    // The frame the last click went to holds frames of its own.
    bool m_inputFrameHasFrames = false;
    QList<FrameBox> m_frames;
    QElapsedTimer m_lastLayoutRead;
    // m_frames belong to the document shown; counts the top's documents.
    bool m_layoutKnown = false;
    quint64 m_documentSerial = 0;
    QPointF m_lastClick;
    // Counts the user's clicks and key presses; the last frame's report of
    // one says which it was about and the origin of the document it reached.
    quint64 m_inputSerial = 0;
    quint64 m_reportedSerial = 0;
    QString m_reportedOrigin;
    bool m_rendererGone = false;
    OruPageLines m_lines;
};

#endif // ORUTOPDOCUMENTGUARD_H
