#ifndef CLOUDPAGERECOVERY_H
#define CLOUDPAGERECOVERY_H

#include <QElapsedTimer>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class CloudDiskWidget;
class OruWebView;
class PageUnreachableNotice;
class QTimer;
class WaitingSpinnerWidget;

// Brings a cloud disk page back from what the user cannot mend: a load that
// stalls (the load time-out, retried once), a renderer that crashes (loaded
// afresh once the page is shown), one that hangs, loaded or during a load
// (ended, where the engine says which process it is, and loaded afresh), and
// a page that the engine could not load at all (the server away): covered by
// a notice and tried again while it is shown, as a browser does with its
// error pages, after 2 s, then 4, 8, 16, 32 and every 60 s. A hidden page
// waits; its next show retries at once. Each failure and each retry is told
// as an event line.
//
// A renderer is asked for a trivial answer at every show, tab change,
// Reload, refresh and load time-out. Without an answer after the answer
// time-out (3 s) the spinner goes up; without one after the load time-out
// (10 s) in all, the renderer is ended. A page whose own box is open, or
// that starts a load itself, is not hung.
class CloudPageRecovery : public QObject
{
    Q_OBJECT
public:
    CloudPageRecovery(CloudDiskWidget *page, OruWebView *view, WaitingSpinnerWidget *spinner,
                      PageUnreachableNotice *notice);

    // The page widget starts a load of its own.
    void loadStarting();
    void loadFinished();
    bool showsLoadedPage() const;
    // A load younger than the load time-out is still on its way.
    bool loadUnderWay() const;
    // The page was shown or its tab chosen.
    void pageShown();
    // Asks the page for a trivial answer; ends its renderer without one.
    void probeRenderer();
    void reloadWithSpinner();
    void startTimeOut();
    // Ends the wait: the time-out and the spinner.
    void stopWaiting();
    void timeOut();

    // The page is being loaded again at once, for the reason given: while
    // the notice is up, that is a retry, and a failure of that load starts
    // the series of retries again.
    void retryingAtOnce(const char *reason);
    // The pause before the given retry of a series (1 for the first).
    static int retryPauseMs(int attempt);
    // Shortens every pause of the retries by this factor; for tests, which
    // must not sit through a minute's pause.
    void setRetryPauseScale(qreal scale);
    // Whether a retry's pause is counting, and which retry comes next.
    bool isRetryWaiting() const;
    int nextRetryAttempt() const;
    // How long until the waiting retry's load starts; -1 while none waits.
    int msUntilNextRetry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void askForAnswer();
    void pageAnswered();
    void answerTimeOut();
    void stopProbe();
    void pageStartedLoad();
    void endHungRenderer();
    void recoverShownPage();
    qint64 rendererPid() const;
    void loadFailed(const QUrl &url, const QString &error, int code);
    void httpErrorLoaded(const QUrl &url, int httpStatus);
    void showNotice(const QUrl &url, const QString &error, int httpStatus);
    void stopRetries();
    void retryPauseEnded();

    CloudDiskWidget *m_page;
    OruWebView *m_webView;
    WaitingSpinnerWidget *m_spinner;
    QTimer *m_loadTimer;
    int m_retryCount;
    // When the current load was started; invalid once it has finished.
    QElapsedTimer m_loadClock;
    // When a crashed renderer was last brought back without the user.
    QElapsedTimer m_recoveryClock;
    // Puts the spinner up while the page does not answer.
    QTimer *m_answerTimer;
    // Ends the renderer of a page that has not answered at all.
    QTimer *m_hangTimer;
    // Set while a probe waits; the script's callbacks only hold a weak
    // reference, so an answer to an ended probe, or one that comes while the
    // page goes, is dropped.
    QSharedPointer<bool> m_answered;
    // The probe put the spinner up.
    bool m_probeSpinner;
    // The next load start is the page widget's own, not the page's.
    bool m_ownLoadPending;
    bool m_reloadWhenEnded;
    // Why the renderer was ended by the recovery, for the event lines.
    QString m_endReason;
    // Why the last renderer went; empty once a new one is loading.
    QString m_goneReason;
    // Over a page the engine could not load, until a load succeeds.
    PageUnreachableNotice *m_notice;
    QTimer *m_retryTimer;
    QUrl m_failedUrl;
    qreal m_retryPauseScale;
    // Retries made in the current series, and whether the load under way is
    // the series' own.
    int m_retryAttempts;
    bool m_seriesRetrying;
};

#endif // CLOUDPAGERECOVERY_H
