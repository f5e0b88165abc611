#include "clouddiskwidget.h"

#include "clouddisklog.h"
#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "waitingspinnerwidget.h"

#include <QColor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

// ---- construction, loading and page state -------------------------------

namespace {

const char kBridgeName[] = "myCloudDiskWindow";
const char kPageBackground[] = "#40424b";
// One reload is retried after this long without a finished load.
const int kLoadTimeoutMs = 10000;
const int kMaxRetries = 1;
// The page of a disk's top folder.
const quint64 kTopFolder = 0;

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

// A crashed renderer of the shown page is replaced after this pause, so that
// a page that kills its renderer at once cannot keep the machine busy.
const int kRecoveryPauseMs = 1000;
// A second crash within this time waits for the user instead.
const int kRecoveryQuietMs = 60000;
// A loaded page must run a trivial script within this time, else it hangs.
const int kAnswerTimeoutMs = 3000;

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

// A view can report a finished load without any address; that is no page.
bool isShowingLoadedPage(const OruWebView &view)
{
    return view.isLoadedFinished() && !view.url().toString().isEmpty();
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
    , m_folderListEmpty(false)
    , m_answerTimer(nullptr)
    , m_reloadWhenEnded(false)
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
    // Loads the page starts itself (links, scripts) count as under way too.
    connect(m_webView, &QWebEngineView::loadStarted, this, [this]() { m_loadClock.start(); });
    connect(m_webView->page(), &QWebEnginePage::renderProcessTerminated, this,
            &CloudDiskWidget::renderProcessEnded);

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
    m_loadTimer->setInterval(kLoadTimeoutMs);
    connect(m_loadTimer, &QTimer::timeout, this, &CloudDiskWidget::timeOutSlot);

    m_answerTimer = new QTimer(this);
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this, &CloudDiskWidget::answerTimeOut);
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

void CloudDiskWidget::loadAddress(const QString &address)
{
    m_answerTimer->stop();
    m_loadClock.start();
    m_webView->loadHtml(address);
}

// A load younger than the load time-out is left to finish: restarting it
// would only begin the same wait again, for ever on a slow server. Loads
// that stall are the time-out's business.
bool CloudDiskWidget::loadUnderWay() const
{
    return !m_webView->isLoadedFinished() && m_loadClock.isValid() &&
        m_loadClock.elapsed() < m_loadTimer->interval();
}

void CloudDiskWidget::reloadWithSpinner()
{
    reloadClouddisk();
    startLoading();
}

void CloudDiskWidget::refreshWebpage()
{
    qCInfo(lcCloudDisk) << loadStateLine(*m_webView);
    if (isShowingLoadedPage(*m_webView)) {
        m_webView->webPage()->runJavaScript(QStringLiteral("refresh()"));
        return;
    }
    reloadWithSpinner();
}

void CloudDiskWidget::checkLoadFinish()
{
    qCInfo(lcCloudDisk) << loadStateLine(*m_webView);
    if (isShowingLoadedPage(*m_webView)) {
        probeRenderer();
        return;
    }
    if (loadUnderWay())
        return;
    reloadWithSpinner();
}

void CloudDiskWidget::probeRenderer()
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

void CloudDiskWidget::answerTimeOut()
{
    if ((m_answered && *m_answered) || !isShowingLoadedPage(*m_webView))
        return;
    endHungRenderer();
}

void CloudDiskWidget::endHungRenderer()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "the page does not answer; starting it afresh";
    resetClouddisk();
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

void CloudDiskWidget::renderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status,
                                         int exitCode)
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "render process ended, status" << int(status)
                        << "exit code" << exitCode;
    m_answerTimer->stop();
    m_loadClock.invalidate();
    resetClouddisk();
    stopLoading();
    // The engine is still tearing the old process down: the new load waits
    // for the event loop.
    if (m_reloadWhenEnded) {
        m_reloadWhenEnded = false;
        QTimer::singleShot(0, this, &CloudDiskWidget::reloadWithSpinner);
        return;
    }
    // A hidden page comes back at its next show or tab change. A renderer
    // that keeps crashing waits for the user after the first recovery.
    if (!isVisible())
        return;
    if (m_recoveryClock.isValid() && m_recoveryClock.elapsed() < kRecoveryQuietMs)
        return;
    m_recoveryClock.start();
    QTimer::singleShot(kRecoveryPauseMs, this, &CloudDiskWidget::recoverShownPage);
}

void CloudDiskWidget::recoverShownPage()
{
    if (isVisible() && !isShowingLoadedPage(*m_webView) && !loadUnderWay())
        reloadWithSpinner();
}

bool CloudDiskWidget::isFolderListEmpty() const
{
    return m_folderListEmpty;
}

void CloudDiskWidget::emitAlertSystem(QString text)
{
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
    setCloudDiskType(m_cloudDiskType);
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
    reloadClouddisk();
}

void CloudDiskWidget::basicBreakdownSlot()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "BasicBreakdown";
    resetClouddisk();
}

void CloudDiskWidget::pageLoadFinish()
{
    m_loadClock.invalidate();
    stopLoading();
}

void CloudDiskWidget::stopLoading()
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
    // A run of time-outs reloads once; the next time-out only ends the run.
    if (m_retryCount >= kMaxRetries) {
        m_retryCount = 0;
        return;
    }
    if (m_webView->isLoadedFinished())
        return;
    reloadClouddisk();
    startLoading();
    ++m_retryCount;
}
