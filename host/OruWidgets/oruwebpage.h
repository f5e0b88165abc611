#ifndef ORUWEBPAGE_H
#define ORUWEBPAGE_H

#include "orupagelines.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

class OruTopDocumentGuard;
class QDialog;
class QEventLoop;
class QPoint;
class QWebChannel;
class QWebEngineProfile;
class QWidget;

// A web page of the host's views: the home origin whose documents get the
// bridge, the link policy and the desktop hand-off (oruweblinkpolicy.cpp),
// new-window requests (oruwebwindowrequests.cpp), the top-document guard
// (orutopdocumentguard.h) and the page's own script boxes
// (oruwebpageboxes.cpp).
//
// The policy applies to main-frame navigations and new windows; frames inside
// a document load freely. The host's own loads always open, and a server's
// redirect of one is followed in the view (the home origin moves with it)
// unless it leads off http(s). Whatever goes to the desktop goes only when
// its scheme is http or https, and at most once a second; anything else is
// dropped with a log line. An address of a scheme the engine cannot show
// itself is never followed, from any frame (the engine would hand it to the
// desktop on its own). A new window never gets a view of its own: a window
// request that learns no address in time, or that the page closes again, is
// deleted, and only a few may wait at once.
//
// Only the host, the top document itself and the user move the top document:
// a navigation of the top frame that a document of another origin, or of no
// origin (data:, srcdoc, sandboxed frames), started is refused unless the
// user clicked or typed in that very frame within the last second (from Qt
// 5.14, whose engine names a navigation's initiator); a step through the
// history of the top frame goes only for the host's and the user's Back and
// Forward, or for the top document's own history.back(), history.forward()
// and history.go(), which a script of the page's reports. A download such a
// frame starts
// without the user's input is blocked. A move of the top document to an
// address that is neither http(s) nor of the home origin (data:, another
// scheme) is refused too. The engine shows about:blank without asking the
// page: a move there that the host did not ask for brings the last home
// document back instead.
//
// The page's own script boxes (alert, confirm, prompt) are never modal: each
// is a box over the page's view that holds only the page's script. A page in
// a hidden view, or one that keeps asking, gets the cancel answer without a
// box until the host loads it again (its own reloads do not count); the
// leave-page question is never asked.
class OruWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    enum OpenLinkPolicy {
        OpenInView = 0, // every link opens in the view; a new window replaces the document
        StayOnOrigin = 1, // links and windows to the home origin open in the view, all
                          // others are dropped
        OpenInDesktop = 2, // every clicked link and every new window goes to the desktop's
                           // browser; other navigations (scripts, forms) stay in the view
        DesktopForForeign = 3 // the home origin opens in the view; links and windows elsewhere
                              // go to the desktop's browser
    };
    Q_ENUM(OpenLinkPolicy)

    // How long a new window may take to tell its address, and how many window
    // requests may wait at once. The spacing of desktop hand-offs is the
    // application's (OruDesktopHandOffs).
    static const int windowRequestTimeoutMs = 2000;
    static const int maxPendingWindowRequests = 4;
    // A box asked for within this time of the last one closing counts as a
    // repeat; the second repeat ends the page's boxes until its next load.
    static const int dialogRepeatMs = 5000;
    // How recent a user's input must be for a foreign frame to move the top.
    static const int userMoveWindowMs = 1000;
    static const int maxRepeatedDialogs = 1;
    // A document brought back from about:blank that moves there again within
    // this time stays there, so that such a page starts no round of loads.
    static const int blankReturnMs = 5000;
    // The script world of the empty channel that stands in for the bridge
    // while the page shows a document that may not reach it (see
    // updateBridgeAccess()); none of the page's scripts run there.
    static const quint32 idleChannelWorld = QWebEngineScript::UserWorld + 1;

    explicit OruWebPage(QObject *parent = nullptr);
    // A page of the given profile (its cache, cookies and storage).
    OruWebPage(QWebEngineProfile *profile, QObject *parent);
    ~OruWebPage() override;

    OpenLinkPolicy openLinkPolicy() const;
    void setOpenLinkPolicy(OpenLinkPolicy policy);

    // The address whose origin (scheme, host, port) counts as the page's own.
    QUrl homeUrl() const;
    void setHomeUrl(const QUrl &url);
    // True when url has the home address's scheme, host and port.
    bool isHomeOrigin(const QUrl &url) const;

    // The channel of the published objects. The page attaches it only while
    // its main frame shows a document of the home origin; after that,
    // webChannel() is an empty channel of the page's own.
    void setBridgeChannel(QWebChannel *channel);
    QWebChannel *bridgeChannel() const;

    // Starts the desktop's browser for an http(s) address, within the spacing
    // that all pages of the application share (OruDesktopHandOffs); anything
    // else, or one too many, is dropped with a log line. True when it went.
    bool handToDesktop(const QUrl &url);
    // The host loads url itself: it becomes the home address, and the page's
    // boxes start afresh.
    void loadFromHost(const QUrl &url);
    // The host's Reload, Back and Forward count as the host's own moves (the
    // view takes Alt+Left and Alt+Right, and on Qt 5 the mouse's back and
    // forward buttons, as Back and Forward).
    void triggerAction(WebAction action, bool checked = false) override;

    // The user typed or touched in the page's view (the view reports it).
    void noteUserInput();
    // The user pressed a mouse button at pos, in the view's coordinates:
    // a frame there may move the top document for a second.
    void noteUserClick(const QPoint &pos);
    // The user asked for a step back or forward with the mouse's own
    // buttons, which the engine takes itself (Qt 6).
    void noteUserHistoryStep();
    // The pointer moved over the view.
    void noteUserPointer();
    // True when the user clicked or typed in the view within ms milliseconds.
    bool userActedWithin(int ms) const;

    // Window requests that still wait for their address.
    int pendingWindowRequests() const;

    // True, once, when the load that just ended was a navigation of the top
    // frame that the page refused (a frame's move, a step through the
    // history, a link sent to the desktop): the document shown stayed.
    bool takeTopLoadStayed();
    // The same, without taking it: for a load's end told twice.
    bool topLoadStays() const;

    // True while one of the page's own script boxes (alert, confirm, prompt,
    // leave-page question) is up and the page's script waits for its answer.
    bool hasOpenDialog() const;
    // Closes the open box with its cancel answer.
    void cancelDialog();
    // For a view that goes while the page's box is open: the engine's call
    // into the page is still on the stack, so the page cancels the box and
    // deletes itself once that call has returned. Without an open box the
    // page is deleted later at once.
    void deleteLaterAfterDialog();

signals:
    void consoleMessage(int level, const QString &message, int lineNumber, const QString &sourceId);
    // A link that the policy handed to the desktop.
    void linkHandedToDesktop(const QUrl &url);
    // The page's own script box opened or closed again.
    void dialogOpenChanged(bool open);
    // The page read anew where the frames of its top document are.
    void frameLayoutRead();
    // The host's load of url was redirected to an address the page does
    // not follow (not http(s)); the view shows nothing new.
    void hostLoadRefused(const QUrl &url);
    // A document's call to the published objects was longer than
    // OruBridgeBound::maxCallChars (chars characters) and was not sent.
    void bridgeCallRefused(qint64 chars);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;

private:
    enum class LinkDecision { Open, Desktop, Drop };

    static int defaultPort(const QUrl &url);
    bool isEngineScheme(const QUrl &url) const;
    LinkDecision decide(const QUrl &url, NavigationType type) const;
    // A link that does not open in the view: to the desktop, or dropped.
    void sendElsewhere(const QUrl &url, LinkDecision decision);
    // The hand-off of a link the page's navigation or window led to; the
    // line says which.
    bool handOff(const QUrl &url, const char *openingLine);
    void openWindowUrl(const QUrl &url);
    void updateBridgeAccess(const QUrl &mainFrameUrl);
    enum class DialogKind { Alert, Confirm, Prompt };
    bool mayShowDialog(const QUrl &securityOrigin);
    bool runDialog(DialogKind kind, const QUrl &securityOrigin, const QString &text,
                   const QString &defaultValue, QString *result);
    QWidget *viewWidget() const;
    void setDialogOpen(bool open);
    void insertNoLeavePageQuestionScript();
    void resetDialogRecord();
    // The server redirected the host's own load off http(s), or to an
    // address that the page now follows (the guard has seen its request).
    void refuseHostRedirect(const QUrl &url);
    void hostRedirectFollowed(const QUrl &from, const QUrl &to);
    // A move of the top to url that was let through as the server's redirect
    // but is a script's: true when the link policy opens it in the view;
    // otherwise it goes where the policy says (the desktop, or nowhere).
    bool mayOpenInView(const QUrl &url);
    friend class OruTopDocumentGuard;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onUrlChanged(const QUrl &url);

    OpenLinkPolicy m_policy = OpenInView;
    QUrl m_homeUrl;
    QPointer<QWebChannel> m_bridgeChannel;
    // Stands in for the bridge once it was given and taken away again.
    QWebChannel *m_idleChannel = nullptr;
    OruTopDocumentGuard *m_guard;
    // Cuts the page's repeated lines (hand-offs dropped) to one a second.
    OruPageLines m_lines;
    int m_pendingWindowRequests = 0;
    bool m_dialogOpen = false;
    QPointer<QDialog> m_dialog;
    QEventLoop *m_dialogLoop = nullptr;
    bool m_dialogAccepted = false;
    bool m_deleteAfterDialog = false;
    // Set once the page kept asking; cleared by the host's next load.
    bool m_dialogsRefused = false;
    int m_repeatedDialogs = 0;
    QElapsedTimer m_lastDialogClosed;
    QPointer<QWidget> m_watchedView;
    // The address of the last main-frame navigation the page let through,
    // the last home document the view showed, and when a document was last
    // brought back from about:blank.
    QUrl m_acceptedTopUrl;
    // The last navigation of the top frame was refused and the document
    // shown stays (see takeTopLoadStayed()).
    bool m_topLoadStays = false;
    QUrl m_homeDocument;
    QElapsedTimer m_lastBlankReturn;
};

#endif // ORUWEBPAGE_H
