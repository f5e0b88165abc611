// One tab of the cloud disk panel: its page, its bridge and its loading.
#include "clouddiskwidget.h"

#include "clouddisklog.h"
#include "cloudpagerecovery.h"
#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"
#include "waitingspinnerwidget.h"

#include <QColor>
#include <QVBoxLayout>
#include <QWebEngineSettings>

// ---- construction, loading and page state -------------------------------

namespace {

const char kBridgeName[] = "myCloudDiskWindow";
const char kPageBackground[] = "#40424b";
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
    , m_recovery(nullptr)
    , m_notice(nullptr)
    , m_folderListEmpty(false)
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

    // The spinner raises itself whenever it starts, and so turns over the
    // notice while a retry loads.
    m_notice = new PageUnreachableNotice(this);
    m_recovery = new CloudPageRecovery(this, m_webView, m_spinner, m_notice);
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
    m_recovery->loadStarting();
    m_webView->loadHtml(address);
}

void CloudDiskWidget::refreshWebpage()
{
    qCInfo(lcCloudDisk) << loadStateLine(*m_webView);
    if (m_recovery->showsLoadedPage()) {
        m_webView->webPage()->runJavaScript(QStringLiteral("refresh()"));
        // A page that cannot refresh itself is found out.
        m_recovery->probeRenderer();
        return;
    }
    m_recovery->retryingAtOnce("refresh");
    m_recovery->reloadWithSpinner();
    m_recovery->probeRenderer();
}

void CloudDiskWidget::checkLoadFinish()
{
    qCInfo(lcCloudDisk) << loadStateLine(*m_webView);
    m_recovery->pageShown();
}

bool CloudDiskWidget::isFolderListEmpty() const
{
    return m_folderListEmpty;
}

void CloudDiskWidget::emitAlertSystem(QString text)
{
    qCCloudDiskEvent("alert", {{QStringLiteral("text"), text}});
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
    m_recovery->retryingAtOnce("reload");
    setCloudDiskType(m_cloudDiskType);
    // A renderer that hangs would never run the new load.
    m_recovery->probeRenderer();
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
    m_recovery->startTimeOut();
}

void CloudDiskWidget::basicReconnectedSlot()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "BasicReconnected";
    m_recovery->retryingAtOnce("reconnected");
    setCloudDiskType(m_cloudDiskType);
}

void CloudDiskWidget::basicBreakdownSlot()
{
    qCInfo(lcCloudDisk) << kCloudDiskLogPrefix << "BasicBreakdown";
    resetClouddisk();
}

void CloudDiskWidget::pageLoadFinish()
{
    m_recovery->loadFinished();
}

void CloudDiskWidget::stopLoading()
{
    m_recovery->stopWaiting();
}

void CloudDiskWidget::timeOutSlot()
{
    m_recovery->timeOut();
}
