// The renderer of a cloud disk page: its crashes, the hang probe (which also
// asks for the page's bridge), the hang verdict and the rest after repeated
// hangs.
#include "cloudrendererwatch.h"

#include "clouddisklog.h"
#include "clouddiskwidget.h"
#include "cloudretryseries.h"
#include "oruwebpage.h"
#include "oruwebview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

namespace {

// A crashed renderer of the shown page is replaced after this pause, so that
// a page that kills its renderer at once cannot keep the machine busy.
const int kRecoveryPauseMs = 1000;
// A second crash within this time waits for the user instead.
const int kRecoveryQuietMs = 60000;
// A page that has not answered a trivial script within this time gets the
// spinner over it.
const int kAnswerTimeoutMs = 3000;
// How often an open box is looked at again.
const int kBoxPollMs = 200;
// The hang verdict that puts a page to rest instead of loading it again.
const int kVerdictsBeforeRest = 3;

const char kNoAnswer[] = "no answer";
const char kSharedRenderer[] = "its renderer was shared with a page that did not answer";

// The probe's answer: "none" when the bridge script never ran in the
// document, "pending" while its channel is being set up, "ready" once the
// page's object is published.
const char kProbeSource[] = R"JS(
(function () {
    if (!window.webBridgeReady)
        return 'none';
    return typeof window[%1] === 'object' ? 'ready' : 'pending';
})()
)JS";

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

CloudRendererWatch::CloudRendererWatch(CloudDiskWidget *page, OruWebView *view,
                                       CloudRetrySeries *retries, const QString &bridgeName)
    : QObject(page)
    , m_page(page)
    , m_webView(view)
    , m_retries(retries)
    , m_probeSource(
          QString::fromLatin1(kProbeSource).arg(QLatin1Char('\'') + bridgeName + QLatin1Char('\'')))
    , m_answerTimer(new QTimer(this))
    , m_hangTimer(new QTimer(this))
    , m_boxPoll(new QTimer(this))
    , m_loadWatch(new QTimer(this))
    , m_document(0)
    , m_probeSpinner(false)
    , m_reloadWhenEnded(false)
    , m_hangVerdicts(0)
    , m_resting(false)
    , m_bridgeReloaded(false)
{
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
            &CloudRendererWatch::renderProcessEnded);

    m_answerTimer->setObjectName(QStringLiteral("answerTimeOut"));
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this, &CloudRendererWatch::answerTimeOut);

    m_hangTimer->setSingleShot(true);
    connect(m_hangTimer, &QTimer::timeout, this, &CloudRendererWatch::endHungRenderer);

    m_boxPoll->setInterval(kBoxPollMs);
    connect(m_boxPoll, &QTimer::timeout, this, &CloudRendererWatch::boxPollTick);

    m_loadWatch->setObjectName(QStringLiteral("loadWatch"));
    m_loadWatch->setSingleShot(true);
    connect(m_loadWatch, &QTimer::timeout, this, &CloudRendererWatch::loadWatchTimeOut);
}

// While a box runs its loop inside a call from the web engine, the engine
// delivers nothing else to the GUI thread; any other box may be such a one.
bool CloudRendererWatch::boxLoopRuns()
{
    if (QApplication::activeModalWidget())
        return true;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        const QList<OruWebPage *> pages = window->findChildren<OruWebPage *>();
        for (OruWebPage *page : pages) {
            if (page->hasOpenDialog())
                return true;
        }
    }
    return false;
}

void CloudRendererWatch::loadStarting()
{
    ++m_document;
    m_awayUrl.clear();
    startLoadWatch();
    if (!m_goneReason.isEmpty()) {
        qCCloudDiskEvent(
            "renderer",
            cloudDiskPageEvent({{QStringLiteral("action"), QStringLiteral("restarted")},
                                {QStringLiteral("why"), m_goneReason}},
                               int(m_page->cloudDiskType())));
        m_goneReason.clear();
    }
    m_resting = false;
}

void CloudRendererWatch::pageStartedLoad()
{
    ++m_document;
    m_awayUrl.clear();
    startLoadWatch();
    // A renderer that starts a load is not hung.
    if (m_answered)
        pageAnswered(QString());
}

bool CloudRendererWatch::rendererGone() const
{
    return !m_goneReason.isEmpty();
}

int CloudRendererWatch::hangTimeMs() const
{
    return qMax(m_page->loadTimeOutMs(), m_answerTimer->interval());
}

void CloudRendererWatch::probeRenderer()
{
    // A probe already waiting keeps its start; a renderer that has gone
    // cannot answer and is brought back by renderProcessEnded.
    if (m_answered || !m_goneReason.isEmpty() || m_resting)
        return;
    m_answered = QSharedPointer<bool>::create(false);
    m_probeSpinner = false;
    askForAnswer();
    if (m_boxPoll->isActive())
        return;
    m_answerTimer->start();
    m_hangTimer->start(hangTimeMs());
}

void CloudRendererWatch::askForAnswer()
{
    const QWeakPointer<bool> answered = m_answered;
    const QPointer<CloudRendererWatch> watch(this);
    // Any callback is an answer: the engine calls back without a value when
    // the document goes, which a hung renderer cannot let happen, and a
    // renderer that dies is renderProcessEnded's business.
    m_webView->page()->runJavaScript(m_probeSource, [answered, watch](const QVariant &state) {
        const QSharedPointer<bool> flag = answered.toStrongRef();
        if (flag && watch && !*flag) {
            *flag = true;
            watch->pageAnswered(state.toString());
        }
    });
}

void CloudRendererWatch::probeBeforeAway(const QUrl &url)
{
    m_awayUrl = url;
    probeRenderer();
    // No probe can be asked (the renderer went, or the page rests): nothing
    // is known of the server.
    if (!m_answered)
        m_awayUrl.clear();
}

void CloudRendererWatch::pageAnswered(const QString &bridgeState)
{
    const bool spinnerWasOurs = m_probeSpinner;
    stopProbe();
    if (!m_awayUrl.isEmpty()) {
        const QUrl url = m_awayUrl;
        m_awayUrl.clear();
        // The renderer answers, the load still does not: the server is away.
        if (!m_page->showsLoadedPage()) {
            m_retries->loadFailed(url, QStringLiteral("no answer"), 0);
            return;
        }
    }
    // The spinner the probe put up goes again, unless a load still runs.
    if (spinnerWasOurs && m_webView->isLoadedFinished())
        m_page->stopWaiting();
    checkBridge(bridgeState);
}

// Only a loaded home document must have the bridge; an error page, a blank
// one or a document on its way answers without it.
void CloudRendererWatch::checkBridge(const QString &bridgeState)
{
    if (bridgeState.isEmpty() || !m_page->showsLoadedPage() ||
        !m_webView->webPage()->isHomeOrigin(m_webView->url()))
        return;
    // The home document answers: the pages that wait for it may load.
    releaseWaitingPages();
    if (bridgeState == QLatin1String("none")) {
        documentWithoutBridge();
        return;
    }
    m_hangVerdicts = 0;
    m_bridgeReloaded = false;
}

void CloudRendererWatch::documentLoaded()
{
    m_loadWatch->stop();
    m_loadAge.invalidate();
    // The pages that share the renderer wait for this one's answer about its
    // bridge, for a time-out at most.
    if (!m_waitingPages.isEmpty())
        m_loadWatch->start(m_page->loadTimeOutMs());
    if (!m_page->showsLoadedPage() || !m_webView->webPage()->isHomeOrigin(m_webView->url()))
        return;
    const quint64 document = m_document;
    const QPointer<CloudRendererWatch> watch(this);
    m_webView->page()->runJavaScript(m_probeSource, [watch, document](const QVariant &state) {
        // A later document answers for itself.
        if (watch && watch->m_document == document)
            watch->checkBridge(state.toString());
    });
}

void CloudRendererWatch::startLoadWatch()
{
    // A load that follows one that never finished (the time-out's reload)
    // keeps the older one's age.
    if (!m_loadAge.isValid())
        m_loadAge.start();
    m_loadWatch->start(m_page->loadTimeOutMs());
}

// A hidden page's load is not timed out by the page widget: one stuck in a
// renderer that it shares with the shown page freezes that page too.
void CloudRendererWatch::loadWatchTimeOut()
{
    // Pages waiting for this page wait no longer than a load's time-out.
    releaseWaitingPages();
    if (m_webView->isLoadedFinished() || m_resting || !m_goneReason.isEmpty())
        return;
    probeRenderer();
}

void CloudRendererWatch::releaseWaitingPages()
{
    const QList<QPointer<CloudRendererWatch>> waiting = m_waitingPages;
    m_waitingPages.clear();
    for (const QPointer<CloudRendererWatch> &watch : waiting) {
        if (!watch || watch->m_resting)
            continue;
        // The engine has not told this page yet that its renderer went.
        if (!watch->rendererGone()) {
            watch->m_reloadWhenEnded = true;
            continue;
        }
        // A page the user has shown meanwhile is already on its way.
        if (!watch->m_page->showsLoadedPage() && !watch->m_page->loadUnderWay())
            watch->m_page->reloadWithSpinner();
    }
}

void CloudRendererWatch::pageGoing()
{
    stopProbe();
    ++m_document;
    m_loadWatch->stop();
    m_boxPoll->stop();
}

void CloudRendererWatch::documentWithoutBridge()
{
    const QUrl url = m_webView->url();
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix
                        << "the page's document has no bridge:" << url.toString();
    if (!m_bridgeReloaded) {
        m_bridgeReloaded = true;
        m_webView->resendScripts();
        qCCloudDiskEvent(
            "retry",
            cloudDiskPageEvent({{QStringLiteral("url"), url.toString()},
                                {QStringLiteral("reason"), QStringLiteral("no bridge")}},
                               int(m_page->cloudDiskType())));
        m_page->reloadWithSpinner();
        return;
    }
    m_bridgeReloaded = false;
    m_retries->loadFailed(url, QStringLiteral("no bridge"), 0);
}

void CloudRendererWatch::stopProbe()
{
    m_answerTimer->stop();
    m_hangTimer->stop();
    m_answered.reset();
    m_probeSpinner = false;
}

// The probe waits for the box; its clocks start again once the box is gone.
void CloudRendererWatch::holdForBox()
{
    m_answerTimer->stop();
    m_hangTimer->stop();
    m_boxPoll->start();
}

void CloudRendererWatch::waitForBoxes()
{
    if (!m_boxPoll->isActive())
        m_boxPoll->start();
}

void CloudRendererWatch::boxPollTick()
{
    if (boxLoopRuns())
        return;
    m_boxPoll->stop();
    if (m_answered) {
        m_answered = QSharedPointer<bool>::create(false);
        askForAnswer();
        m_answerTimer->start();
        m_hangTimer->start(hangTimeMs());
    }
    emit boxesClosed();
}

void CloudRendererWatch::answerTimeOut()
{
    if (!m_answered)
        return;
    // A page waiting on a box cannot answer, but it is not hung: the user
    // holds it.
    if (boxLoopRuns()) {
        holdForBox();
        return;
    }
    if (!m_page->isLoadTimeOutRunning()) {
        m_page->startLoading();
        m_probeSpinner = true;
    }
    askForAnswer();
}

qint64 CloudRendererWatch::rendererPid() const
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    return m_webView->page()->renderProcessPid();
#else
    return 0;
#endif
}

QList<CloudRendererWatch *> CloudRendererWatch::sharingWatches(qint64 pid) const
{
    QList<CloudRendererWatch *> sharing;
    const QList<CloudRendererWatch *> all = m_page->window()->findChildren<CloudRendererWatch *>();
    for (CloudRendererWatch *other : all) {
        if (other != this && other->rendererPid() == pid)
            sharing << other;
    }
    return sharing;
}

bool CloudRendererWatch::loadStuck() const
{
    return !m_resting && m_goneReason.isEmpty() && !m_webView->isLoadedFinished() &&
        m_loadAge.isValid();
}

bool CloudRendererWatch::loadStuckBefore(const CloudRendererWatch *other) const
{
    return loadStuck() && (!other->loadStuck() || m_loadAge.elapsed() > other->m_loadAge.elapsed());
}

bool CloudRendererWatch::takeVerdict()
{
    ++m_hangVerdicts;
    const bool rest = m_hangVerdicts >= kVerdictsBeforeRest;
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix
                        << (rest ? "the page does not answer again; leaving it to rest"
                                 : "the page does not answer; starting it afresh");
    if (rest) {
        // The spinner goes, and with the renderer the page's busy core.
        m_resting = true;
        m_page->stopWaiting();
    }
    return rest;
}

void CloudRendererWatch::endHungRenderer()
{
    if (!m_answered)
        return;
    if (boxLoopRuns()) {
        holdForBox();
        return;
    }
    stopProbe();
    m_awayUrl.clear();
    m_page->resetClouddisk();
    const qint64 pid = rendererPid();
    // 0 is no process the engine knows; the host's own pid is a renderer
    // that runs inside the host (--single-process): the reload is all that
    // can be done then.
#ifdef Q_OS_UNIX
    if (pid > 0 && pid != QCoreApplication::applicationPid()) {
        const QList<CloudRendererWatch *> sharing = sharingWatches(pid);
        CloudRendererWatch *shown = m_page->isVisible() ? this : nullptr;
        for (CloudRendererWatch *other : sharing) {
            if (!shown && other->m_page->isVisible())
                shown = other;
        }
        // A renderer shared only with hidden pages is left to them until the
        // user sees one of them.
        if ((sharing.isEmpty() || shown) && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0) {
            endSharedRenderer(shown, sharing);
            return;
        }
    }
#endif
    if (takeVerdict()) {
        m_retries->rest(m_webView->webPage()->homeUrl());
        return;
    }
    qCCloudDiskEvent("retry",
                     cloudDiskPageEvent({{QStringLiteral("url"), m_webView->url().toString()},
                                         {QStringLiteral("reason"), QLatin1String(kNoAnswer)}},
                                        int(m_page->cloudDiskType())));
    m_page->reloadWithSpinner();
}

// The renderer has been sent its end. A new load would go to the same busy
// process, so each page is loaded again once the engine has noticed: the
// shown page first, the others once it has loaded, so that a page that hangs
// its renderer again cannot keep the shown one from loading.
void CloudRendererWatch::endSharedRenderer(CloudRendererWatch *shown,
                                           const QList<CloudRendererWatch *> &sharing)
{
    QList<CloudRendererWatch *> pages = sharing;
    pages.prepend(this);
    // The shown page first: the others wait for it only if it loads again.
    if (shown) {
        pages.removeOne(shown);
        pages.prepend(shown);
    }
    bool shownLoadsAgain = false;
    // A hidden page's verdict is its own. The shown page's goes to the pages
    // whose loads were stuck before its own: those hung the renderer. Where
    // that cannot be told (loads that began together), each page whose load
    // is stuck takes it; a page that then loads and answers is cleared.
    QList<CloudRendererWatch *> blamed;
    if (shown == this) {
        for (CloudRendererWatch *other : sharing) {
            if (other->loadStuckBefore(this))
                blamed << other;
        }
        if (blamed.isEmpty() && loadStuck()) {
            for (CloudRendererWatch *other : sharing) {
                if (other->loadStuck())
                    blamed << other;
            }
            blamed << this;
        }
    }
    if (blamed.isEmpty())
        blamed << this;
    for (CloudRendererWatch *page : qAsConst(pages)) {
        // No second verdict on the process that is going, and no page let
        // go before the engine has told that it went.
        page->stopProbe();
        page->m_loadWatch->stop();
        page->m_awayUrl.clear();
        const bool hung = blamed.contains(page);
        page->m_endReason = QLatin1String(hung ? kNoAnswer : kSharedRenderer);
        page->m_reloadWhenEnded = false;
        if (hung && page->takeVerdict()) {
            page->m_retries->rest(page->m_webView->webPage()->homeUrl());
            continue;
        }
        if (shownLoadsAgain && page != shown) {
            shown->m_waitingPages << page;
            continue;
        }
        page->m_reloadWhenEnded = true;
        if (page == shown)
            shownLoadsAgain = true;
    }
}

void CloudRendererWatch::renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status,
                                            int exitCode)
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "render process ended, status" << int(status)
                        << "exit code" << exitCode;
    const QString why = m_endReason.isEmpty() ? terminationText(status) : m_endReason;
    m_endReason.clear();
    m_goneReason = why;
    qCCloudDiskEvent("renderer",
                     cloudDiskPageEvent({{QStringLiteral("action"), QStringLiteral("ended")},
                                         {QStringLiteral("why"), why}},
                                        int(m_page->cloudDiskType())));
    stopProbe();
    m_loadWatch->stop();
    m_loadAge.invalidate();
    m_page->rendererEnded();
    // The engine is still tearing the old process down: the new load waits
    // for the event loop.
    if (m_reloadWhenEnded) {
        m_reloadWhenEnded = false;
        QTimer::singleShot(0, m_page, &CloudDiskWidget::reloadWithSpinner);
        return;
    }
    // A resting page waits for its retry; a hidden page comes back at its
    // next show or tab change. A renderer that keeps crashing waits for the
    // user after the first recovery.
    if (m_resting || !m_page->isVisible())
        return;
    if (m_recoveryClock.isValid() && m_recoveryClock.elapsed() < kRecoveryQuietMs)
        return;
    m_recoveryClock.start();
    QTimer::singleShot(kRecoveryPauseMs, this, &CloudRendererWatch::recoverShownPage);
}

void CloudRendererWatch::recoverShownPage()
{
    if (m_page->isVisible() && !m_page->showsLoadedPage() && !m_page->loadUnderWay() && !m_resting)
        m_page->reloadWithSpinner();
}
