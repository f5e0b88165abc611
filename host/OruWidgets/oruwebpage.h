#ifndef ORUWEBPAGE_H
#define ORUWEBPAGE_H

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class QWebChannel;
class QWebEngineProfile;

// A web page that decides where the links of its document may lead.
// The policy applies to main-frame navigations and new windows; frames inside
// a document load freely. The host's own load() calls always open. Whatever
// goes to the desktop goes only when its scheme is http or https, and at most
// once a second; anything else is dropped with a log line. An address of a
// scheme the engine cannot show itself is never followed, from any frame (the
// engine would hand it to the desktop on its own). A new window never gets a
// view of its own: a window request that learns no address in time, or that
// the page closes again, is deleted, and only a few may wait at once.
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

    // How long a new window may take to tell its address, how many window
    // requests may wait at once, and the least time between two desktop
    // hand-offs.
    static const int windowRequestTimeoutMs = 2000;
    static const int maxPendingWindowRequests = 4;
    static const int desktopIntervalMs = 1000;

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
    // its main frame shows a document of the home origin.
    void setBridgeChannel(QWebChannel *channel);
    QWebChannel *bridgeChannel() const;

    // Window requests that still wait for their address.
    int pendingWindowRequests() const;

signals:
    void consoleMessage(int level, const QString &message, int lineNumber, const QString &sourceId);
    // A link that the policy handed to the desktop.
    void linkHandedToDesktop(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    enum class LinkDecision { Open, Desktop, Drop };

    static int defaultPort(const QUrl &url);
    bool isEngineScheme(const QUrl &url) const;
    LinkDecision decide(const QUrl &url, NavigationType type) const;
    void handToDesktop(const QUrl &url);
    void openWindowUrl(const QUrl &url);
    void updateBridgeAccess(const QUrl &mainFrameUrl);

    OpenLinkPolicy m_policy = OpenInView;
    QUrl m_homeUrl;
    QPointer<QWebChannel> m_bridgeChannel;
    QElapsedTimer m_lastHandOff;
    int m_pendingWindowRequests = 0;
};

#endif // ORUWEBPAGE_H
