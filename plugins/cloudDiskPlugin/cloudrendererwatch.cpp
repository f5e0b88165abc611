// The renderer watch's life with its page: the page's loads and documents,
// and the renderer's end, by a crash or by the watch, with the shown page's
// recovery from a crash. The hang probe and the shared renderer are in
// cloudrendererhang.cpp and cloudrenderershared.cpp.
#include "cloudrendererwatch.h"

#include "cloudboxwait.h"
#include "clouddisklog.h"
#include "clouddiskwidget.h"
#include "oruwebview.h"

#include <QTimer>
#include <QWidget>

namespace {

// A crashed renderer of the shown page is replaced after this pause, so that
// a page that kills its renderer at once cannot keep the machine busy.
const int kRecoveryPauseMs = 1000;
// A second crash within this time waits for the user instead.
const int kRecoveryQuietMs = 60000;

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
    , m_probeSource(probeSource(bridgeName))
    , m_answerTimer(new QTimer(this))
    , m_hangTimer(new QTimer(this))
    , m_boxes(new CloudBoxWait(this))
    , m_loadWatch(new QTimer(this))
    , m_document(0)
    , m_probeSpinner(false)
    , m_reloadWhenEnded(false)
    , m_hangVerdicts(0)
    , m_resting(false)
    , m_bridgeReloaded(false)
{
    setUpProbe();
    connect(m_webView->page(), &QWebEnginePage::renderProcessTerminated, this,
            &CloudRendererWatch::renderProcessEnded);
    setUpLoadWatch();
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

void CloudRendererWatch::pageGoing()
{
    stopProbe();
    ++m_document;
    m_loadWatch->stop();
    m_boxes->stop();
}

qint64 CloudRendererWatch::rendererPid() const
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    return m_webView->page()->renderProcessPid();
#else
    return 0;
#endif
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
