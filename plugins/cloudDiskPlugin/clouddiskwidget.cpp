// The cloud disk page widget: its view, loading, the load time-out and its
// single retry, and what the host asks of the page.
#include "clouddiskwidget.h"

#include "cloudboxwait.h"
#include "clouddisklog.h"
#include "cloudrendererwatch.h"
#include "cloudretryseries.h"
#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"
#include "waitingspinnerwidget.h"

#include <QColor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineSettings>

// ---- construction, loading and page state -------------------------------

namespace {

const char kBridgeName[] = "myCloudDiskWindow";
const char kPageBackground[] = "#40424b";
// The page of a disk's top folder.
const quint64 kTopFolder = 0;

// A load with the spinner is reloaded once after this long without a
// finished load; a page that has not answered for this long in all is hung.
const int kLoadTimeoutMs = 10000;
const int kMaxRetries = 1;

// The busy spinner's look.
const int kSpinnerInnerRadius = 4;
const int kSpinnerLineLength = 15;
const int kSpinnerLineWidth = 6;
const qreal kSpinnerBorderRadius = 4.0;
const qreal kSpinnerOpacity = 0.5;

// Links to the page's own origin open in the view, all others in the
// desktop's browser. The host's contract fixes this policy by its value, not
// by an enumerator name the plugin could rely on, so the value is passed (the
// stand-in calls it DesktopForForeign).
const int kOpenLinkPolicy = 3;

// Kinds of classroom whose pages are not tied to one lesson. The host's
// ClassroomType has no names for these values.
bool isLessonFreeClassroom(ClassroomType type)
{
    return type == 2 || type == 6 || type == 102;
}

QString loadStateLine(const OruWebView &view)
{
    // One pass of arg(), so that a '%' in the address is never taken as a marker.
    return QStringLiteral("%1 %2 loadFinish flag %3")
        .arg(QLatin1String(kCloudDiskLogPrefix), view.url().toString(),
             QString::number(view.isLoadedFinished() ? 1 : 0));
}

} // namespace

CloudDiskWidget::CloudDiskWidget(QWidget *parent)
    : QWidget(parent)
    , m_webView(nullptr)
    // No disk yet: 0 is none of the host's disk types, and setCloudDiskType
    // gives the page its own before anything loads.
    , m_cloudDiskType(static_cast<CLOUD_DISK_TYPE>(0))
    , m_maxPptWidth(640)
    , m_minPptWidth(210)
    , m_webBridge(nullptr)
    , m_spinner(nullptr)
    , m_loadTimer(nullptr)
    , m_retryCount(0)
    , m_notice(nullptr)
    , m_retries(nullptr)
    , m_watch(nullptr)
    , m_folderListEmpty(false)
    , m_loadsHeld(false)
    , m_discarded(false)
    , m_ownLoadPending(false)
    , m_reloadedByTimeOut(false)
    , m_refreshPending(false)
{
    setAttribute(Qt::WA_TranslucentBackground, true);

    m_webView = new OruWebView(this);
    m_webView->webPage()->setOpenLinkPolicy(
        static_cast<OruWebPage::OpenLinkPolicy>(kOpenLinkPolicy));
    // Windows and the links they carry to the desktop only from a user's
    // click: no frame of the page may open them on its own.
    m_webView->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
                                                false);
    // The page's script must find the bridge from the very first load.
    m_webBridge = new CloudWebBridge(m_webView, this);
    m_webView->registerObject(m_webBridge, QLatin1String(kBridgeName));
    m_webView->webPage()->setBackgroundColor(QColor(QLatin1String(kPageBackground)));
    connect(m_webView, &OruWebView::signalPageLoadFinished, this, &CloudDiskWidget::pageLoadFinish);
    connect(m_webView->webPage(), &OruWebPage::bridgeCallRefused, this,
            &CloudDiskWidget::refuseLongCall);

    QVBoxLayout *layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);
    setLayout(layout);

    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    m_fileUrlPrefix = engine->getCloudDiskUrlPrefix();
    connect(engine, &OruEngine::CoreEngine::signalBasicBreakdown, this,
            &CloudDiskWidget::basicBreakdownSlot);
    connect(engine, &OruEngine::CoreEngine::signalBasicReconnected, this,
            &CloudDiskWidget::basicReconnectedSlot);

    m_spinner = new WaitingSpinnerWidget(this, true, true);
    m_spinner->setInnerRadius(kSpinnerInnerRadius);
    m_spinner->setLineLength(kSpinnerLineLength);
    m_spinner->setLineWidth(kSpinnerLineWidth);
    m_spinner->setBorderRaius(kSpinnerBorderRadius);
    m_spinner->setOpacity(kSpinnerOpacity);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setObjectName(QStringLiteral("loadTimeOut"));
    m_loadTimer->setInterval(kLoadTimeoutMs);
    connect(m_loadTimer, &QTimer::timeout, this, &CloudDiskWidget::timeOutSlot);

    // Loads the page starts itself (links, scripts) count as under way too.
    // The widget's own loads are timed from loadAddress, when they are asked
    // for, not from when the engine gets round to them.
    connect(m_webView, &QWebEngineView::loadStarted, this, &CloudDiskWidget::viewLoadStarted);

    // The spinner raises itself whenever it starts, and so turns over the
    // notice while a retry loads.
    m_notice = new PageUnreachableNotice(this);
    m_retries = new CloudRetrySeries(this, m_webView, m_notice);
    connect(m_retries, &CloudRetrySeries::retryDue, this, &CloudDiskWidget::reloadWithSpinner);
    m_watch = new CloudRendererWatch(this, m_webView, m_retries, QLatin1String(kBridgeName));
    connect(m_watch, &CloudRendererWatch::boxesClosed, this, [this]() {
        if (!m_refreshPending)
            return;
        m_refreshPending = false;
        refreshWebpage();
    });
}

CloudDiskWidget::~CloudDiskWidget()
{
    // The view goes after this widget has become a plain QWidget, and its
    // page answers the scripts still asked of it as it goes.
    m_watch->pageGoing();
}

void CloudDiskWidget::setCloudDiskType(CLOUD_DISK_TYPE type)
{
    m_cloudDiskType = type;
    quint64 courseId = 0;
    quint64 classroomId = 0;
    Model *model = Model::getInstance();
    if (!isLessonFreeClassroom(model->getClassroomState()->getType())) {
        courseId = model->getCourseId();
        classroomId = model->getClassroomId();
    }
    const QString address = OruEngine::CoreEngine::instance()->getCloudDiskPageUrl(
        type, courseId, classroomId, kTopFolder);
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << address;
    loadAddress(address);
}

CLOUD_DISK_TYPE CloudDiskWidget::cloudDiskType() const
{
    return m_cloudDiskType;
}

void CloudDiskWidget::setDiskTitle(const QString &title)
{
    m_notice->setTitle(title);
}

void CloudDiskWidget::loadAddress(const QString &address)
{
    // A page the host loads starts with no run of refusal boxes behind it.
    m_refusalBoxesInRun = 0;
    m_refusalBoxClosed.invalidate();
    // A load is timed from when it is asked for, held or not.
    m_ownLoadPending = true;
    m_loadClock.start();
    m_watch->loadStarting();
    m_discarded = false;
    if (m_loadsHeld) {
        m_heldAddress = address;
        return;
    }
    m_webView->loadHtml(address);
}

void CloudDiskWidget::setLoadsHeld(bool held)
{
    m_loadsHeld = held;
    if (held || m_heldAddress.isNull())
        return;
    QString address;
    address.swap(m_heldAddress);
    m_webView->loadHtml(address);
}

bool CloudDiskWidget::discardPage()
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    QWebEnginePage *page = m_webView->page();
    // The engine keeps a shown page active, and a held load has no page yet.
    if (m_discarded || page->isVisible() || !m_heldAddress.isNull())
        return m_discarded;
    page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    if (page->lifecycleState() != QWebEnginePage::LifecycleState::Discarded)
        return false;
    m_discarded = true;
    // Not loaded any more: the next show brings the page back under the
    // spinner, with a fresh address, as a new panel's page comes.
    stopWaiting();
    m_webView->resetLoadedFinishedFlag();
    qCCloudDiskEvent("renderer",
                     cloudDiskPageEvent({{QStringLiteral("action"), QStringLiteral("discarded")},
                                         {QStringLiteral("why"), QStringLiteral("hidden")}},
                                        int(m_cloudDiskType)));
    return true;
#else
    return false;
#endif
}

void CloudDiskWidget::viewLoadStarted()
{
    if (m_ownLoadPending) {
        m_ownLoadPending = false;
        return;
    }
    m_loadClock.start();
    m_watch->pageStartedLoad();
}

void CloudDiskWidget::refreshWebpage()
{
    qCInfo(lcCloudDisk) << loadStateLine(*m_webView);
    // Nothing the page is asked now can be answered before the box goes;
    // the refresh waits for it.
    if (CloudBoxWait::boxLoopRuns()) {
        m_refreshPending = true;
        m_watch->waitForBoxes();
        return;
    }
    if (showsLoadedPage()) {
        m_webView->webPage()->runJavaScript(QStringLiteral("refresh()"));
        // A page that cannot refresh itself is found out.
        m_watch->probeRenderer();
        return;
    }
    m_retries->retryingAtOnce("refresh");
    reloadWithSpinner();
    m_watch->probeRenderer();
}

void CloudDiskWidget::checkLoadFinish()
{
    qCInfo(lcCloudDisk) << loadStateLine(*m_webView);
    pageShown();
}

void CloudDiskWidget::pageShown()
{
    if (showsLoadedPage()) {
        m_watch->probeRenderer();
        return;
    }
    if (loadUnderWay()) {
        // The load goes on; the user sees the wait, and a load that stalls
        // gets its time-out.
        if (!m_loadTimer->isActive())
            startLoading();
        m_watch->probeRenderer();
        return;
    }
    m_retries->retryingAtOnce("shown");
    reloadWithSpinner();
    m_watch->probeRenderer();
}

// Not through reloadClouddisk: that is the panel's Reload. The page's own
// reloads go to a new renderer or follow an answer, so they ask nothing of it.
void CloudDiskWidget::reloadWithSpinner()
{
    setCloudDiskType(m_cloudDiskType);
    startLoading();
}

bool CloudDiskWidget::showsLoadedPage() const
{
    return m_webView->isLoadedFinished() && !m_webView->url().toString().isEmpty();
}

// A load younger than the load time-out is left to finish: restarting it
// would only begin the same wait again, for ever on a slow server. Loads
// that stall are the time-out's business.
bool CloudDiskWidget::loadUnderWay() const
{
    return !m_webView->isLoadedFinished() && m_loadClock.isValid() &&
        m_loadClock.elapsed() < m_loadTimer->interval();
}

int CloudDiskWidget::loadTimeOutMs() const
{
    return m_loadTimer->interval();
}

bool CloudDiskWidget::isLoadTimeOutRunning() const
{
    return m_loadTimer->isActive();
}

void CloudDiskWidget::rendererEnded()
{
    m_loadClock.invalidate();
    resetClouddisk();
    stopWaiting();
}

bool CloudDiskWidget::isFolderListEmpty() const
{
    return m_folderListEmpty;
}

void CloudDiskWidget::emitAlertSystem(QString text)
{
    qCCloudDiskEvent("alert",
                     cloudDiskPageEvent({{QStringLiteral("text"), text}}, int(m_cloudDiskType)));
    emit m_webBridge->alertSystem(text);
}

void CloudDiskWidget::selectEdbSavePath()
{
    m_webView->webPage()->runJavaScript(QStringLiteral("widgetUpdate()"));
}

void CloudDiskWidget::folderListIsEmpty()
{
    if (m_folderListEmpty)
        return;
    m_folderListEmpty = true;
    emit signalShowMyClouddisk();
}

void CloudDiskWidget::reloadClouddisk()
{
    m_retries->retryingAtOnce("reload");
    setCloudDiskType(m_cloudDiskType);
    // A renderer that hangs would never run the new load.
    m_watch->probeRenderer();
}

void CloudDiskWidget::resetClouddisk()
{
    m_webView->resetLoadedFinishedFlag();
}

void CloudDiskWidget::startLoading()
{
    m_spinner->stop();
    m_spinner->setText(tr("Loading"), false);
    m_spinner->start();
    m_loadTimer->start();
}

void CloudDiskWidget::basicReconnectedSlot()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "BasicReconnected";
    m_retries->retryingAtOnce("reconnected");
    setCloudDiskType(m_cloudDiskType);
}

void CloudDiskWidget::basicBreakdownSlot()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "BasicBreakdown";
    resetClouddisk();
}

void CloudDiskWidget::pageLoadFinish()
{
    m_loadClock.invalidate();
    m_reloadedByTimeOut = false;
    stopLoading();
    if (showsLoadedPage())
        m_retries->loadSucceeded();
    m_watch->documentLoaded();
}

void CloudDiskWidget::stopLoading()
{
    stopWaiting();
}

void CloudDiskWidget::stopWaiting()
{
    if (m_loadTimer->isActive())
        m_loadTimer->stop();
    m_spinner->stop();
    m_spinner->hide();
    m_spinner->update();
}

void CloudDiskWidget::timeOutSlot()
{
    stopLoading();
    const bool loaded = m_webView->isLoadedFinished();
    // A run of time-outs reloads once; the next time-out only ends the run.
    if (m_retryCount >= kMaxRetries) {
        m_retryCount = 0;
        // Its one reload went unanswered too: to the user the server is as
        // away as one that refuses.
        if (!loaded && m_reloadedByTimeOut) {
            m_reloadedByTimeOut = false;
            m_watch->probeBeforeAway(m_webView->webPage()->homeUrl());
            return;
        }
    } else if (!loaded) {
        reloadWithSpinner();
        ++m_retryCount;
        m_reloadedByTimeOut = true;
    }
    // A load that does not finish may be one that its renderer cannot run.
    if (!loaded)
        m_watch->probeRenderer();
}
