#ifndef ORUWEBPAGE_H
#define ORUWEBPAGE_H

#include <QUrl>
#include <QWebEnginePage>

// A web page that decides where the links of its document may lead.
class OruWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    enum OpenLinkPolicy {
        OpenInView = 0,          // every link and window opens in the view itself
        StayOnOrigin = 1,        // links to the home origin open in the view, all others are dropped
        OpenInDesktop = 2,       // every link the user follows goes to the desktop's browser
        DesktopForForeign = 3    // the home origin opens in the view; http(s) links elsewhere
                                 // go to the desktop's browser, any other scheme is dropped
    };
    Q_ENUM(OpenLinkPolicy)

    explicit OruWebPage(QObject *parent = nullptr);
    ~OruWebPage() override;

    OpenLinkPolicy openLinkPolicy() const;
    void setOpenLinkPolicy(OpenLinkPolicy policy);

    // The address whose origin (scheme, host, port) counts as the page's own.
    QUrl homeUrl() const;
    void setHomeUrl(const QUrl &url);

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
    OpenLinkPolicy m_policy = OpenInView;
    QUrl m_homeUrl;
};

#endif // ORUWEBPAGE_H
