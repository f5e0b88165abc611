// The renderer watch's hang probe: asks the page whether it answers and has
// its bridge, waits out the boxes that hold it, loads a home document
// without its bridge again once, and ends a renderer that does not answer,
// up to the verdict that puts the page to rest.
#include "cloudrendererwatch.h"

#include "cloudboxwait.h"
#include "clouddisklog.h"
#include "clouddiskwidget.h"
#include "cloudretryseries.h"
#include "oruwebpage.h"
#include "oruwebview.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

namespace {

// A page that has not answered a trivial script within this time gets the
// spinner over it.
const int kAnswerTimeoutMs = 3000;
// The hang verdict that puts a page to rest instead of loading it again.
const int kVerdictsBeforeRest = 3;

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

} // namespace

const char CloudRendererWatch::kNoAnswer[] = "no answer";

QString CloudRendererWatch::probeSource(const QString &bridgeName)
{
    return QString::fromLatin1(kProbeSource)
        .arg(QLatin1Char('\'') + bridgeName + QLatin1Char('\''));
}

void CloudRendererWatch::setUpProbe()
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

    m_answerTimer->setObjectName(QStringLiteral("answerTimeOut"));
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this, &CloudRendererWatch::answerTimeOut);

    m_hangTimer->setSingleShot(true);
    connect(m_hangTimer, &QTimer::timeout, this, &CloudRendererWatch::endHungRenderer);

    connect(m_boxes, &CloudBoxWait::closed, this, &CloudRendererWatch::boxesGone);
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
    if (m_boxes->isWaiting())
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
    m_boxes->start();
}

void CloudRendererWatch::waitForBoxes()
{
    if (!m_boxes->isWaiting())
        m_boxes->start();
}

void CloudRendererWatch::boxesGone()
{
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
    if (CloudBoxWait::boxLoopRuns()) {
        holdForBox();
        return;
    }
    if (!m_page->isLoadTimeOutRunning()) {
        m_page->startLoading();
        m_probeSpinner = true;
    }
    askForAnswer();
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
    if (CloudBoxWait::boxLoopRuns()) {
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
