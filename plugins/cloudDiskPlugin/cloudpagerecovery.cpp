#include "cloudpagerecovery.h"

#include "clouddisklog.h"
#include "clouddiskwidget.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"
#include "waitingspinnerwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

namespace {

// One reload is retried after this long without a finished load; a page
// that has not answered for this long in all is hung.
const int kLoadTimeoutMs = 10000;
const int kMaxRetries = 1;
// A crashed renderer of the shown page is replaced after this pause, so that
// a page that kills its renderer at once cannot keep the machine busy.
const int kRecoveryPauseMs = 1000;
// A second crash within this time waits for the user instead.
const int kRecoveryQuietMs = 60000;
// A page that has not answered a trivial script within this time gets the
// spinner over it.
const int kAnswerTimeoutMs = 3000;
// The pauses between the retries of a page the engine could not load double
// from the first one up to the longest.
const int kFirstRetryPauseMs = 2000;
const int kRetryDoublings = 4;
const int kLongestRetryPauseMs = 60000;

const char kNoAnswer[] = "no answer";
const char kSharedRenderer[] = "its renderer was shared with a page that did not answer";

QString terminationText(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("normal exit");
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("abnormal exit");
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("crashed");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("killed");
    }
    return QStringLiteral("ended");
}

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
    , m_hangTimer(new QTimer(this))
    , m_probeSpinner(false)
    , m_ownLoadPending(false)
    , m_reloadWhenEnded(false)
    , m_notice(notice)
    , m_retryTimer(new QTimer(this))
    , m_retryPauseScale(1.0)
    , m_retryAttempts(0)
    , m_seriesRetrying(false)
{
    // Loads the page starts itself (links, scripts) count as under way too.
    // The widget's own loads are timed from loadStarting, when they are asked
    // for, not from when the engine gets round to them.
    connect(m_webView, &QWebEngineView::loadStarted, this, [this]() {
        if (m_ownLoadPending) {
            m_ownLoadPending = false;
            return;
        }
        m_loadClock.start();
        pageStartedLoad();
    });
    // A new document or a finished load is news from the renderer, but the
    // answer asked of the document before may be lost with it: ask again.
    connect(m_webView, &QWebEngineView::urlChanged, this, [this]() {
        if (m_answered)
            askForAnswer();
    });
    connect(m_webView, &QWebEngineView::loadFinished, this, [this]() {
        if (m_answered)
            askForAnswer();
    });
    connect(m_webView->page(), &QWebEnginePage::renderProcessTerminated, this,
            &CloudPageRecovery::renderProcessEnded);

    m_loadTimer->setObjectName(QStringLiteral("loadTimeOut"));
    m_loadTimer->setInterval(kLoadTimeoutMs);
    connect(m_loadTimer, &QTimer::timeout, this, &CloudPageRecovery::timeOut);

    m_answerTimer->setObjectName(QStringLiteral("answerTimeOut"));
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this, &CloudPageRecovery::answerTimeOut);

    m_hangTimer->setSingleShot(true);
    connect(m_hangTimer, &QTimer::timeout, this, &CloudPageRecovery::endHungRenderer);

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
    m_ownLoadPending = true;
    m_loadClock.start();
    if (!m_goneReason.isEmpty()) {
        qCCloudDiskEvent("renderer",
                         {{QStringLiteral("action"), QStringLiteral("restarted")},
                          {QStringLiteral("why"), m_goneReason}});
        m_goneReason.clear();
    }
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

void CloudPageRecovery::pageShown()
{
    if (showsLoadedPage()) {
        probeRenderer();
        return;
    }
    if (loadUnderWay()) {
        // The load goes on; the user sees the wait, and a load that stalls
        // gets its time-out.
        if (!m_loadTimer->isActive())
            m_page->startLoading();
        probeRenderer();
        return;
    }
    retryingAtOnce("shown");
    reloadWithSpinner();
    probeRenderer();
}

// Not through the page's reloadClouddisk: that is the panel's Reload. The
// recovery's own reloads go to a new renderer or follow an answer, so they
// ask nothing of it.
void CloudPageRecovery::reloadWithSpinner()
{
    m_page->setCloudDiskType(m_page->cloudDiskType());
    m_page->startLoading();
}

void CloudPageRecovery::probeRenderer()
{
    // A probe already waiting keeps its start; a renderer that has gone
    // cannot answer and is brought back by renderProcessEnded.
    if (m_answered || !m_goneReason.isEmpty())
        return;
    m_answered = QSharedPointer<bool>::create(false);
    m_probeSpinner = false;
    askForAnswer();
    m_answerTimer->start();
    m_hangTimer->start(qMax(m_loadTimer->interval(), m_answerTimer->interval()));
}

void CloudPageRecovery::askForAnswer()
{
    const QWeakPointer<bool> answered = m_answered;
    const QPointer<CloudPageRecovery> recovery(this);
    // Any callback is an answer: the engine calls back without a value when
    // the document goes, which a hung renderer cannot let happen, and a
    // renderer that dies is renderProcessEnded's business.
    m_webView->page()->runJavaScript(QStringLiteral("1"), [answered, recovery](const QVariant &) {
        const QSharedPointer<bool> flag = answered.toStrongRef();
        if (flag && recovery && !*flag) {
            *flag = true;
            recovery->pageAnswered();
        }
    });
}

void CloudPageRecovery::pageAnswered()
{
    const bool spinnerWasOurs = m_probeSpinner;
    stopProbe();
    // The spinner the probe put up goes again, unless a load still runs.
    if (spinnerWasOurs && m_webView->isLoadedFinished())
        stopWaiting();
}

void CloudPageRecovery::stopProbe()
{
    m_answerTimer->stop();
    m_hangTimer->stop();
    m_answered.reset();
    m_probeSpinner = false;
}

void CloudPageRecovery::answerTimeOut()
{
    if (!m_answered)
        return;
    // A page waiting on its own alert, confirm or prompt cannot answer, but
    // it is not hung: the user holds it.
    if (m_webView->webPage()->hasOpenDialog()) {
        pageAnswered();
        return;
    }
    if (!m_loadTimer->isActive()) {
        m_page->startLoading();
        m_probeSpinner = true;
    }
    askForAnswer();
}

void CloudPageRecovery::pageStartedLoad()
{
    if (m_answered)
        pageAnswered();
}

qint64 CloudPageRecovery::rendererPid() const
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    return m_webView->page()->renderProcessPid();
#else
    return 0;
#endif
}

void CloudPageRecovery::endHungRenderer()
{
    if (!m_answered)
        return;
    if (m_webView->webPage()->hasOpenDialog()) {
        pageAnswered();
        return;
    }
    stopProbe();
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "the page does not answer; starting it afresh";
    m_page->resetClouddisk();
    const qint64 pid = rendererPid();
    // 0 is no process the engine knows; the host's own pid is a renderer
    // that runs inside the host (--single-process): the reload is all that
    // can be done then.
#ifdef Q_OS_UNIX
    if (pid > 0 && pid != QCoreApplication::applicationPid()) {
        // A renderer shared with another page is only ended when the user
        // sees this one, and that page is loaded again too.
        QList<CloudPageRecovery *> sharing;
        const QList<CloudPageRecovery *> all =
            m_page->window()->findChildren<CloudPageRecovery *>();
        for (CloudPageRecovery *other : all) {
            if (other != this && other->rendererPid() == pid)
                sharing << other;
        }
        if ((sharing.isEmpty() || m_page->isVisible()) &&
            ::kill(static_cast<pid_t>(pid), SIGKILL) == 0) {
            // A new load would go to the same busy process, so it is ended
            // first; the page is loaded again once the engine has noticed.
            m_reloadWhenEnded = true;
            m_endReason = QLatin1String(kNoAnswer);
            for (CloudPageRecovery *other : qAsConst(sharing)) {
                other->m_reloadWhenEnded = true;
                other->m_endReason = QLatin1String(kSharedRenderer);
            }
            return;
        }
    }
#endif
    qCCloudDiskEvent("retry",
                     {{QStringLiteral("url"), m_webView->url().toString()},
                      {QStringLiteral("reason"), QLatin1String(kNoAnswer)}});
    reloadWithSpinner();
}

void CloudPageRecovery::renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status,
                                           int exitCode)
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "render process ended, status" << int(status)
                        << "exit code" << exitCode;
    const QString why = m_endReason.isEmpty() ? terminationText(status) : m_endReason;
    m_endReason.clear();
    m_goneReason = why;
    qCCloudDiskEvent(
        "renderer",
        {{QStringLiteral("action"), QStringLiteral("ended")}, {QStringLiteral("why"), why}});
    stopProbe();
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
    const bool loaded = m_webView->isLoadedFinished();
    // A run of time-outs reloads once; the next time-out only ends the run.
    if (m_retryCount >= kMaxRetries) {
        m_retryCount = 0;
    } else if (!loaded) {
        reloadWithSpinner();
        ++m_retryCount;
    }
    // A load that does not finish may be one that its renderer cannot run.
    if (!loaded)
        probeRenderer();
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
