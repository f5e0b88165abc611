#ifndef ORUWEBVIEW_H
#define ORUWEBVIEW_H

#include <QString>
#include <QWebEngineView>

class OruWebBridge;
class OruWebPage;
class QWebChannel;

// A web view whose pages reach registered objects through a web channel.
// Every page sees each registered object as window.<name>; the promise
// window.webBridgeReady resolves once all of them are published.
//
// Its page belongs to the profile that the application gives its views: a
// QWebEngineProfile among the application object's children named
// profileObjectName, made before the view; else the web engine's default
// profile.
class OruWebView : public QWebEngineView
{
    Q_OBJECT
public:
    static const char profileObjectName[];

    explicit OruWebView(QWidget *parent = nullptr);
    ~OruWebView() override;

    OruWebPage *webPage() const;

    void registerObject(OruWebBridge *object, const QString &name);
    void loadHtml(const QString &address);

    // True only after a load that finished successfully, until the next load
    // starts, the flag is reset or the renderer process dies.
    bool isLoadedFinished() const;
    void resetLoadedFinishedFlag();

signals:
    void signalPageLoadFinished();

private:
    void onLoadStarted();
    void onLoadFinished(bool ok);

    OruWebPage *m_page;
    QWebChannel *m_channel;
    bool m_loadedFinished = false;
};

#endif // ORUWEBVIEW_H
