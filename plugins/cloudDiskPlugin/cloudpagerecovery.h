#ifndef CLOUDPAGERECOVERY_H
#define CLOUDPAGERECOVERY_H

#include <QElapsedTimer>
#include <QObject>
#include <QSharedPointer>
#include <QWebEnginePage>

class CloudDiskWidget;
class OruWebView;
class QTimer;
class WaitingSpinnerWidget;

// Brings a cloud disk page back from what the user cannot mend: a load that
// stalls (the load time-out, retried once), a renderer that crashes (loaded
// afresh once the page is shown) and one that hangs (ended, where the engine
// says which process it is, and loaded afresh).
class CloudPageRecovery : public QObject
{
    Q_OBJECT
public:
    CloudPageRecovery(CloudDiskWidget *page, OruWebView *view, WaitingSpinnerWidget *spinner);

    // The page widget starts a load of its own.
    void loadStarting();
    void loadFinished();
    bool showsLoadedPage() const;
    // A load younger than the load time-out is still on its way.
    bool loadUnderWay() const;
    // Asks the loaded page for a trivial answer; ends its renderer without one.
    void probeRenderer();
    void reloadWithSpinner();
    void startTimeOut();
    // Ends the wait: the time-out and the spinner.
    void stopWaiting();
    void timeOut();

private:
    void renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void answerTimeOut();
    void endHungRenderer();
    void recoverShownPage();

    CloudDiskWidget *m_page;
    OruWebView *m_webView;
    WaitingSpinnerWidget *m_spinner;
    QTimer *m_loadTimer;
    int m_retryCount;
    // When the current load was started; invalid once it has finished.
    QElapsedTimer m_loadClock;
    // When a crashed renderer was last brought back without the user.
    QElapsedTimer m_recoveryClock;
    // Ends a renderer that does not answer a trivial script in time.
    QTimer *m_answerTimer;
    // Set by the script's answer; the callback only holds a weak reference,
    // so an answer that comes while the page goes is dropped.
    QSharedPointer<bool> m_answered;
    bool m_reloadWhenEnded;
};

#endif // CLOUDPAGERECOVERY_H
