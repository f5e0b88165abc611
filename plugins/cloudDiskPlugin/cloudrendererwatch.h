#ifndef CLOUDRENDERERWATCH_H
#define CLOUDRENDERERWATCH_H

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class CloudBoxWait;
class CloudDiskWidget;
class CloudRetrySeries;
class OruWebView;
class QTimer;

// Watches the renderer of a cloud disk page. A renderer that crashes is
// replaced once the page is shown. One that hangs, loaded or during a load,
// is ended (where the engine says which process it is) and the page loaded
// afresh; after the third hang in a row the page rests instead, under the
// notice, until the retry series or the user tries it again.
//
// The renderer is asked at every show, tab change, Reload, refresh and load
// time-out whether the page's bridge is there. Without an answer after the
// answer time-out (3 s) the spinner goes up; without one after the load
// time-out (10 s) in all, the renderer is ended. While any box runs its
// loop (a page's own box, the plugin's box, any modal window) nothing can
// answer: no renderer is judged then, and the clocks start again once the
// box has gone. A home document that answers without its bridge is loaded
// again once, then shown under the notice.
//
// Any load, shown or hidden, that has not finished after the load time-out
// is asked too. Pages may share a renderer (one process per site): a page
// that hangs it freezes the others, so a hang verdict ends a shared renderer
// whenever one of its pages is shown. The verdict counts against the page
// that hung it (a hidden page, or one whose load was stuck before the shown
// page's), the shown page is loaded first and the others once it has loaded.
//
// The watch's jobs have files of their own: the page's loads and the
// renderer's end, crash or kill, with the shown page's recovery
// (cloudrendererwatch.cpp); the hang probe, the bridge check and the hang
// verdict (cloudrendererhang.cpp); the loads that do not finish and the
// renderer shared among pages (cloudrenderershared.cpp). CloudBoxWait waits
// out the boxes.
class CloudRendererWatch : public QObject
{
    Q_OBJECT
public:
    CloudRendererWatch(CloudDiskWidget *page, OruWebView *view, CloudRetrySeries *retries,
                       const QString &bridgeName);

    // Asks the page whether it answers and has its bridge; ends its renderer
    // without an answer.
    void probeRenderer();
    // The page widget starts a load; the document before is gone.
    void loadStarting();
    // A load the page started itself.
    void pageStartedLoad();
    // A load finished: a home document is asked for its bridge.
    void documentLoaded();
    // Whether the renderer has gone and not yet been given a new load.
    bool rendererGone() const;
    // The page widget goes: answers that come after are dropped.
    void pageGoing();
    // Tells boxesClosed() once no box runs any more.
    void waitForBoxes();
    // A load of url went unanswered: away if the renderer answers, the
    // renderer's business if it does not.
    void probeBeforeAway(const QUrl &url);

signals:
    void boxesClosed();

private:
    // Why a renderer ended by a hang verdict went, for the event lines.
    static const char kNoAnswer[];
    // The script that asks the page whether it answers and has its bridge.
    static QString probeSource(const QString &bridgeName);

    // The probe's and the load watch's timers, and what they are told.
    void setUpProbe();
    void setUpLoadWatch();
    void renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void askForAnswer();
    void pageAnswered(const QString &bridgeState);
    void answerTimeOut();
    void stopProbe();
    void holdForBox();
    void boxesGone();
    void endHungRenderer();
    void recoverShownPage();
    void checkBridge(const QString &bridgeState);
    void documentWithoutBridge();
    void startLoadWatch();
    void loadWatchTimeOut();
    qint64 rendererPid() const;
    int hangTimeMs() const;
    QList<CloudRendererWatch *> sharingWatches(qint64 pid) const;
    // A load is under way that has not finished.
    bool loadStuck() const;
    // The load under way has not finished and is older than other's.
    bool loadStuckBefore(const CloudRendererWatch *other) const;
    // Counts a hang verdict against this page; true when it rests now.
    bool takeVerdict();
    void endSharedRenderer(CloudRendererWatch *shown, const QList<CloudRendererWatch *> &sharing);
    // The pages waiting for this one's load before loading again.
    void releaseWaitingPages();

    CloudDiskWidget *m_page;
    OruWebView *m_webView;
    CloudRetrySeries *m_retries;
    QString m_probeSource;
    // When a crashed renderer was last brought back without the user.
    QElapsedTimer m_recoveryClock;
    // Puts the spinner up while the page does not answer.
    QTimer *m_answerTimer;
    // Ends the renderer of a page that has not answered at all.
    QTimer *m_hangTimer;
    // Looks, while a box is open, whether it has gone.
    CloudBoxWait *m_boxes;
    // Asks the renderer of a load that has not finished in time, shown or not.
    QTimer *m_loadWatch;
    // When the first of the loads under way that have not finished was
    // asked for.
    QElapsedTimer m_loadAge;
    // Pages of a renderer ended with this one's, loaded again after it.
    QList<QPointer<CloudRendererWatch>> m_waitingPages;
    // Set while a probe waits; the script's callbacks only hold a weak
    // reference, so an answer to an ended probe, or one that comes while the
    // page goes, is dropped.
    QSharedPointer<bool> m_answered;
    // Counts the documents, so that an answer about an older one is dropped.
    quint64 m_document;
    // The probe put the spinner up.
    bool m_probeSpinner;
    bool m_reloadWhenEnded;
    // Hang verdicts in a row, with no healthy answer between them.
    int m_hangVerdicts;
    bool m_resting;
    // The document without its bridge has been loaded again once.
    bool m_bridgeReloaded;
    // The load that is away unless the renderer turns out hung.
    QUrl m_awayUrl;
    // Why the renderer was ended by the watch, for the event lines.
    QString m_endReason;
    // Why the last renderer went; empty once a new one is loading.
    QString m_goneReason;
};

#endif // CLOUDRENDERERWATCH_H
