#ifndef ORUWEBPAGE_H
#define ORUWEBPAGE_H

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class QWebChannel;

// A web page that decides where the links of its document may lead.
// The policy applies to main-frame navigations and new windows; frames inside
// a document load freely. The host's own load() calls always open. Whatever
// goes to the desktop goes only when its scheme is http or https; anything
// else is dropped with a log line. A new window never gets a view of its own.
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

    explicit OruWebPage(QObject *parent = nullptr);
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
    LinkDecision decide(const QUrl &url, NavigationType type) const;
    void handToDesktop(const QUrl &url);
    void openWindowUrl(const QUrl &url);
    void updateBridgeAccess(const QUrl &mainFrameUrl);

    OpenLinkPolicy m_policy = OpenInView;
    QUrl m_homeUrl;
    QPointer<QWebChannel> m_bridgeChannel;
};

#endif // ORUWEBPAGE_H
