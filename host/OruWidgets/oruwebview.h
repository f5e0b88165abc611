#ifndef ORUWEBVIEW_H
#define ORUWEBVIEW_H

#include <QElapsedTimer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class OruWebBridge;
class OruWebPage;
class QTimer;
class QWebChannel;
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
class QWebEngineLoadingInfo;
#endif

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
    // A profile with this property true asks for every file afresh: the
    // view loads its own address again as a reload that bypasses every
    // cache, the renderer's own too, and the page asks for each of its http(s)
    // requests to be sent to the server without a condition. A host sets this
    // rather than a request interceptor of the profile that changes requests:
    // the engine asks a page's own interceptor (the page's guard of its top
    // document) only about requests the profile's left unchanged.
    static const char freshLoadsProperty[];

    explicit OruWebView(QWidget *parent = nullptr);
    ~OruWebView() override;

    OruWebPage *webPage() const;

    // How long a load waits after the page's renderer ended: see loadHtml().
    static const int rendererEndPauseMs = 300;

    void registerObject(OruWebBridge *object, const QString &name);
    // Loads address, or reloads it afresh when it is shown already. A load
    // asked for within rendererEndPauseMs of the end of the page's renderer
    // is held until then (the last address asked for goes). Qt 6's engine
    // hands the page's scripts, the bridge's among them, to the next
    // renderer's frame through a channel of the frame before; until it has
    // seen that channel close they go into it, and every document of the new
    // renderer lacks them. Qt 5's drops a load asked for within its signal of
    // the end.
    void loadHtml(const QString &address);
    // Hands the page's scripts (the bridge's among them) to its renderer
    // again. A renderer that Qt 6's engine gave none (a load that came too
    // soon after the end of the one before, see loadHtml(), by a way other
    // than loadHtml()) has none in any of its documents; handed over again
    // while that renderer lives, they reach its next document.
    void resendScripts();

    // True only after a load that finished successfully, until the next load
    // starts, the flag is reset or the renderer process dies.
    bool isLoadedFinished() const;
    void resetLoadedFinishedFlag();

signals:
    void signalPageLoadFinished();
    // The engine could not load url at all (no answer, refused, unknown
    // host...) and shows its own error page; follows signalPageLoadFinished
    // of that load. error is the engine's text ("net::ERR_CONNECTION_REFUSED"),
    // code its negative error number, 0 where the engine gives none. A server
    // that answers with an error status and a document of its own is no
    // failure here: that document is the page's business.
    void loadFailed(const QUrl &url, const QString &error, int code);
    // The server answered url with an error status (400 to 599), with a
    // document of its own or none; follows signalPageLoadFinished of that
    // load. httpStatus is 0 where the status could not be learnt.
    void httpErrorLoaded(const QUrl &url, int httpStatus);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void startLoad(const QString &address);
    void loadHeldAddress();
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    // Tells a failed load, unless its renderer went or the page refused it.
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
#else
    void readErrorPage(const QUrl &url);
    // Qt 5 does not tell the status of a server's own error document: the
    // document's origin asks its server once more, by HEAD, unless the
    // document's load was stopped.
    void askStatus(const QUrl &url, quint64 serial, int triesLeft);
#endif
    // A load that was stopped (the page's window.stop(), the engine's own
    // stop) shows its document as far as it came: no failure.
    void loadWasStopped();

    OruWebPage *m_page;
    QWebChannel *m_channel;
    bool m_loadedFinished = false;
    // m_loadedFinished as it was when the last load started.
    bool m_loadedBefore = false;
    // Counts loads started, so that an answer about an older load is dropped.
    quint64 m_loadSerial = 0;
    // A load that fails because its renderer went has no error page to
    // read; a script sent then is never answered and holds up the later ones.
    bool m_rendererGone = false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    // The engine said the last load was stopped, and its loadFinished(false)
    // is still to come; or the load ended as failed, and a stop may still be
    // told of it.
    bool m_loadStopped = false;
    bool m_loadFailed = false;
    // The load (its m_loadSerial) that ended as a navigation the page
    // refused, once loadFinished has told it: its loadingChanged may come
    // after that and is no failure either.
    quint64 m_stayedLoad = 0;
#endif
    // Since the page's renderer last ended, and the load held for the pause
    // after it (see loadHtml()).
    QElapsedTimer m_rendererEnd;
    QTimer *m_heldLoad;
    QString m_heldAddress;
    // Lives exactly as long as this class's part of the view: an engine
    // callback that comes while the base classes are being destroyed (the
    // page goes with them) finds it gone and leaves the view alone.
    QSharedPointer<bool> m_alive;
};

#endif // ORUWEBVIEW_H
