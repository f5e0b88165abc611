#include "cloudpagerecovery.h"

#include "clouddisklog.h"
#include "clouddiskwidget.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"
#include "waitingspinnerwidget.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

namespace {

// One reload is retried after this long without a finished load.
const int kLoadTimeoutMs = 10000;
const int kMaxRetries = 1;
// A crashed renderer of the shown page is replaced after this pause, so that
// a page that kills its renderer at once cannot keep the machine busy.
const int kRecoveryPauseMs = 1000;
// A second crash within this time waits for the user instead.
const int kRecoveryQuietMs = 60000;
// A loaded page must run a trivial script within this time, else it hangs.
const int kAnswerTimeoutMs = 3000;
// The pauses between the retries of a page the engine could not load double
// from the first one up to the longest.
const int kFirstRetryPauseMs = 2000;
const int kRetryDoublings = 4;
const int kLongestRetryPauseMs = 60000;

} // namespace

CloudPageRecovery::CloudPageRecovery(CloudDiskWidget *page, OruWebView *view,
                                     WaitingSpinnerWidget *spinner, PageUnreachableNotice *notice)
    : QObject(page)
    , m_page(page)
    , m_webView(view)
    , m_spinner(spinner)
    , m_loadTimer(new QTimer(this))
    , m_retryCount(0)
    , m_answerTimer(new QTimer(this))
    , m_reloadWhenEnded(false)
    , m_notice(notice)
    , m_retryTimer(new QTimer(this))
    , m_retryPauseScale(1.0)
    , m_retryAttempts(0)
    , m_seriesRetrying(false)
{
    // Loads the page starts itself (links, scripts) count as under way too.
    connect(m_webView, &QWebEngineView::loadStarted, this, [this]() { m_loadClock.start(); });
    connect(m_webView->page(), &QWebEnginePage::renderProcessTerminated, this,
            &CloudPageRecovery::renderProcessEnded);

    m_loadTimer->setObjectName(QStringLiteral("loadTimeOut"));
    m_loadTimer->setInterval(kLoadTimeoutMs);
    connect(m_loadTimer, &QTimer::timeout, this, &CloudPageRecovery::timeOut);

    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this, &CloudPageRecovery::answerTimeOut);

    connect(m_webView, &OruWebView::loadFailed, this, &CloudPageRecovery::loadFailed);
    connect(m_notice, &PageUnreachableNotice::retryClicked, this, [this]() {
        retryingAtOnce("retry");
        reloadWithSpinner();
    });
    m_retryTimer->setObjectName(QStringLiteral("retryPause"));
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &CloudPageRecovery::retryPauseEnded);
    // The page is hidden with the panel, and when another tab is chosen.
    m_page->installEventFilter(this);
}

void CloudPageRecovery::loadStarting()
{
    m_answerTimer->stop();
    m_loadClock.start();
}

void CloudPageRecovery::loadFinished()
{
    m_loadClock.invalidate();
    stopWaiting();
    if (showsLoadedPage()) {
        m_notice->hide();
        stopRetries();
    }
}

// A view can report a finished load without any address; that is no page.
bool CloudPageRecovery::showsLoadedPage() const
{
    return m_webView->isLoadedFinished() && !m_webView->url().toString().isEmpty();
}

// A load younger than the load time-out is left to finish: restarting it
// would only begin the same wait again, for ever on a slow server. Loads
// that stall are the time-out's business.
bool CloudPageRecovery::loadUnderWay() const
{
    return !m_webView->isLoadedFinished() && m_loadClock.isValid() &&
        m_loadClock.elapsed() < m_loadTimer->interval();
}

// Not through the page's reloadClouddisk: that is the panel's Reload.
void CloudPageRecovery::reloadWithSpinner()
{
    m_page->setCloudDiskType(m_page->cloudDiskType());
    m_page->startLoading();
}

void CloudPageRecovery::probeRenderer()
{
    if (m_answerTimer->isActive())
        return;
    m_answered = QSharedPointer<bool>::create(false);
    const QWeakPointer<bool> answered = m_answered;
    // The engine calls back with no value when the renderer dies or the page
    // goes; only a real result counts as an answer.
    m_webView->page()->runJavaScript(QStringLiteral("1"), [answered](const QVariant &result) {
        if (const QSharedPointer<bool> flag = answered.toStrongRef()) {
            if (result.isValid())
                *flag = true;
        }
    });
    m_answerTimer->start();
}

void CloudPageRecovery::answerTimeOut()
{
    if ((m_answered && *m_answered) || !showsLoadedPage())
        return;
    endHungRenderer();
}

void CloudPageRecovery::endHungRenderer()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "the page does not answer; starting it afresh";
    m_page->resetClouddisk();
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) && defined(Q_OS_UNIX)
    // A new load would go to the same busy process, so it is ended first;
    // the page is loaded again once the engine has noticed.
    const qint64 pid = m_webView->page()->renderProcessPid();
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0) {
        m_reloadWhenEnded = true;
        return;
    }
#endif
    reloadWithSpinner();
}

void CloudPageRecovery::renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status,
                                           int exitCode)
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "render process ended, status" << int(status)
                        << "exit code" << exitCode;
    m_answerTimer->stop();
    m_loadClock.invalidate();
    m_page->resetClouddisk();
    stopWaiting();
    // The engine is still tearing the old process down: the new load waits
    // for the event loop.
    if (m_reloadWhenEnded) {
        m_reloadWhenEnded = false;
        QTimer::singleShot(0, this, &CloudPageRecovery::reloadWithSpinner);
        return;
    }
    // A hidden page comes back at its next show or tab change. A renderer
    // that keeps crashing waits for the user after the first recovery.
    if (!m_page->isVisible())
        return;
    if (m_recoveryClock.isValid() && m_recoveryClock.elapsed() < kRecoveryQuietMs)
        return;
    m_recoveryClock.start();
    QTimer::singleShot(kRecoveryPauseMs, this, &CloudPageRecovery::recoverShownPage);
}

void CloudPageRecovery::recoverShownPage()
{
    if (m_page->isVisible() && !showsLoadedPage() && !loadUnderWay())
        reloadWithSpinner();
}

void CloudPageRecovery::startTimeOut()
{
    m_loadTimer->start();
}

void CloudPageRecovery::stopWaiting()
{
    if (m_loadTimer->isActive())
        m_loadTimer->stop();
    m_spinner->stop();
    m_spinner->hide();
    m_spinner->update();
}

void CloudPageRecovery::timeOut()
{
    stopWaiting();
    // A run of time-outs reloads once; the next time-out only ends the run.
    if (m_retryCount >= kMaxRetries) {
        m_retryCount = 0;
        return;
    }
    if (m_webView->isLoadedFinished())
        return;
    reloadWithSpinner();
    ++m_retryCount;
}

void CloudPageRecovery::loadFailed(const QUrl &url, const QString &error, int code)
{
    qCCloudDiskEvent("loadFailed",
                     {{QStringLiteral("url"), url.toString()},
                      {QStringLiteral("error"), error},
                      {QStringLiteral("code"), code}});
    m_failedUrl = url;
    m_notice->showFailure(error);
    if (!m_seriesRetrying)
        m_retryAttempts = 0;
    m_seriesRetrying = false;
    if (!m_page->isVisible())
        return;
    m_retryTimer->start(qRound(retryPauseMs(nextRetryAttempt()) * m_retryPauseScale));
}

void CloudPageRecovery::retryingAtOnce(const char *reason)
{
    if (m_notice->isHidden())
        return;
    stopRetries();
    qCCloudDiskEvent("retry",
                     {{QStringLiteral("url"), m_failedUrl.toString()},
                      {QStringLiteral("reason"), QLatin1String(reason)}});
}

int CloudPageRecovery::retryPauseMs(int attempt)
{
    if (attempt > kRetryDoublings + 1)
        return kLongestRetryPauseMs;
    return kFirstRetryPauseMs << std::max(0, attempt - 1);
}

void CloudPageRecovery::setRetryPauseScale(qreal scale)
{
    m_retryPauseScale = scale;
}

bool CloudPageRecovery::isRetryWaiting() const
{
    return m_retryTimer->isActive();
}

int CloudPageRecovery::nextRetryAttempt() const
{
    return m_retryAttempts + 1;
}

bool CloudPageRecovery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Hide)
        m_retryTimer->stop();
    return QObject::eventFilter(watched, event);
}

void CloudPageRecovery::stopRetries()
{
    m_retryTimer->stop();
    m_retryAttempts = 0;
    m_seriesRetrying = false;
}

void CloudPageRecovery::retryPauseEnded()
{
    ++m_retryAttempts;
    m_seriesRetrying = true;
    qCCloudDiskEvent("retry",
                     {{QStringLiteral("url"), m_failedUrl.toString()},
                      {QStringLiteral("attempt"), m_retryAttempts},
                      {QStringLiteral("delayMs"), m_retryTimer->interval()}});
    reloadWithSpinner();
}
