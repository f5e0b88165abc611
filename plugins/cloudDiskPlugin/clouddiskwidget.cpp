#include "clouddiskwidget.h"

#include "clouddisklog.h"
#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "oruutils.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "thememessagebox.h"
#include "waitingspinnerwidget.h"

#include <QColor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>
#include <QtNumeric>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#include <cmath>
#include <limits>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

// ---- construction, loading and page state -------------------------------

namespace {

const char kLogPrefix[] = "---classroom clouddisk print:";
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
        .arg(QLatin1String(kLogPrefix), view.url().toString(),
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
    qCInfo(lcCloudDisk) << kLogPrefix << address;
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
    qCInfo(lcCloudDisk) << kLogPrefix << "the page does not answer; starting it afresh";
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
    qCInfo(lcCloudDisk) << kLogPrefix << "render process ended, status" << int(status)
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
    qCInfo(lcCloudDisk) << kLogPrefix << "BasicReconnected";
    reloadClouddisk();
}

void CloudDiskWidget::basicBreakdownSlot()
{
    qCInfo(lcCloudDisk) << kLogPrefix << "BasicBreakdown";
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

// ---- requests from the page ---------------------------------------------

namespace {

const char kPptDataError[] = "alertSystem('ppt data error!')";
const int kDefaultVideoWidth = 200;
const int kDefaultVideoHeight = 120;

typedef ThemeMessageBox<OruMessageBox::DarkTheme> CloudDiskMessageBox;

// Bounds the slide width to [minWidth, maxWidth] and scales the height with
// it. The page may send any number, so the product is taken in 64 bits.
// Returns false for unusable slide data: a size or page count below 1, or a
// scaled height beyond int.
bool boundSlideSize(int minWidth, int maxWidth, int width, int height, int totalPage, QSize *size)
{
    if (width < 1 || height < 1 || totalPage < 1)
        return false;
    qint64 boundedHeight = height;
    int boundedWidth = width;
    if (width > maxWidth) {
        boundedHeight = boundedHeight * maxWidth / width;
        boundedWidth = maxWidth;
    } else if (width < minWidth) {
        boundedHeight = boundedHeight * minWidth / width;
        boundedWidth = minWidth;
    }
    if (boundedHeight > std::numeric_limits<int>::max())
        return false;
    *size = QSize(boundedWidth, static_cast<int>(boundedHeight));
    return true;
}

// "<width>x<height>" with two positive numbers, else the default video size.
QSize videoSize(const QString &resolution)
{
    const QStringList parts = resolution.split(QLatin1Char('x'));
    if (parts.size() == 2) {
        const int width = parts.at(0).toInt(nullptr, 10);
        const int height = parts.at(1).toInt(nullptr, 10);
        if (width > 0 && height > 0)
            return QSize(width, height);
    }
    return QSize(kDefaultVideoWidth, kDefaultVideoHeight);
}

// A height text as a number; 0 when it does not convert. toDouble() returns
// an infinity for an overflow ("1e400") and accepts "nan" and "inf", none of
// which is a height.
double heightValue(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0.0;
}

// The third-party application's sizes: at least two "<w>x<h>" entries, of
// which the first two need a height that is not 0 once truncated.
bool isValidWidgetSize(const QString &widgetSize)
{
    const QStringList sizes = widgetSize.split(QLatin1Char(','));
    if (sizes.size() < 2)
        return false;
    for (int i = 0; i < 2; ++i) {
        const QStringList parts = sizes.at(i).split(QLatin1Char('x'));
        if (parts.size() != 2 || std::trunc(heightValue(parts.at(1))) == 0.0)
            return false;
    }
    return true;
}

// Tells the user why a request is refused; true when it is, in the master
// classroom of a double-teacher class.
bool refusedInMasterClassroom(QWidget *parent, const QString &text)
{
    if (!Model::getInstance()->getClassroomState()->isMasterClassroom())
        return false;
    CloudDiskMessageBox::information(parent, OruUtils::getMessageBoxTitle(QMessageBox::Information),
                                     text, OruMessageBox::StandardButtons(OruMessageBox::Ok),
                                     OruMessageBox::NoButton);
    return true;
}

// The host opens EDB files once control is back in the event loop, so that
// the panel's own reaction to the request comes first. The call owns copies
// of its texts and outlives the widget if need be: its context is the model.
void showEdbLater(const QString &fileId, const QString &fileUrl, const QString &fileName)
{
    QTimer::singleShot(0, Model::getInstance(), [fileId, fileUrl, fileName]() {
        Model::getInstance()->showEdb(fileId, fileUrl, fileName);
    });
}

} // namespace

void CloudDiskWidget::getPptId(QString pptId, QString pptName, QString width, QString height,
                               QString totalPage)
{
    qCInfo(lcCloudDisk) << "@@@@@" << pptId << pptName << width << height << totalPage;
    const int pages = totalPage.toInt(nullptr, 10);
    QSize size;
    if (!boundSlideSize(m_minPptWidth, m_maxPptWidth, width.toInt(nullptr, 10),
                        height.toInt(nullptr, 10), pages, &size)) {
        emitAlertSystem(QString::fromLatin1(kPptDataError));
        return;
    }
    emit pptShowRequested(pptId, pptName, size, pages);
    onHideCloudDisk();
}

void CloudDiskWidget::getH5PptId(QString pptId, QString pptName, int width, int pptHeight,
                                 int totalPage, bool byClick, QString version)
{
    qCInfo(lcCloudDisk) << "@@@@@" << pptId << pptName << width << pptHeight << totalPage << byClick
                        << version;
    QSize size;
    if (!boundSlideSize(m_minPptWidth, m_maxPptWidth, width, pptHeight, totalPage, &size)) {
        emitAlertSystem(QString::fromLatin1(kPptDataError));
        return;
    }
    if (version == QLatin1String("i8"))
        emit pptV8ShowRequested(pptId, pptName, size, totalPage);
    else
        emit h5PptShowRequested(pptId, pptName, size, totalPage);
    onHideCloudDisk();
}

void CloudDiskWidget::getVideoFile(QString fileId, QString filename, QString fileUrl,
                                   QString duration, QString resolution)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << filename << fileUrl << duration << resolution;
    emit videoShowRequested(fileId, filename, fileUrl, videoSize(resolution));
    onHideCloudDisk();
}

void CloudDiskWidget::getAudioFile(QString fileId, QString filename, QString fileUrl,
                                   QString duration, QString title)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << filename << fileUrl << duration << title;
    emit audioShowRequested(fileId, filename, fileUrl, title);
    onHideCloudDisk();
}

void CloudDiskWidget::getPdfFile(QString fileId, QString filename, QString pdfFileUrl)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << filename << pdfFileUrl;
    emit pdfShowRequested(fileId, filename, pdfFileUrl);
    onHideCloudDisk();
}

void CloudDiskWidget::getTextFile(QString fileId, QString filename, QString textFileUrl)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << filename << textFileUrl;
    emit textShowRequested(fileId, filename, textFileUrl);
    onHideCloudDisk();
}

void CloudDiskWidget::getThirdPartyFile(QString fileId, QString filename, QString appUrl,
                                        QString fileUrl, QString widgetSize)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << filename << appUrl << fileUrl << widgetSize;
    const bool valid = isValidWidgetSize(widgetSize);
    // The panel gets out of the way before the warning box too.
    onHideCloudDisk();
    if (valid) {
        emit thirdPartyShowRequested(fileId, filename, appUrl, fileUrl, widgetSize);
        return;
    }
    CloudDiskMessageBox::warning(this, OruUtils::getMessageBoxTitle(QMessageBox::Warning),
                                 tr("Unable to open file %1, parameter error!").arg(filename),
                                 OruMessageBox::StandardButtons(OruMessageBox::Ok),
                                 OruMessageBox::NoButton);
}

void CloudDiskWidget::openEdurl(QString fileId, QString filename, QString content)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << filename << content;
    emit edurlShowRequested(fileId, filename, content);
    onHideCloudDisk();
}

void CloudDiskWidget::getUrl(QString fileId, QString url)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << url;
    if (refusedInMasterClassroom(this,
                                 tr("Cannot open image file in double teacher master classroom.")))
        return;
    if (url.isEmpty())
        return;
    Model::getInstance()->showImage(m_fileUrlPrefix + url);
    onHideCloudDisk();
}

void CloudDiskWidget::openImgViewer(QString imageData)
{
    qCInfo(lcCloudDisk) << "@@@@@" << imageData;
    emit imageShowRequested(imageData);
    onHideCloudDisk();
}

void CloudDiskWidget::getEdbUrl(QString fileId, QString url)
{
    qCInfo(lcCloudDisk) << "@@@@@" << fileId << url;
    if (refusedInMasterClassroom(this,
                                 tr("Cannot open edb file in double teacher master classroom.")))
        return;
    if (url.isEmpty())
        return;
    showEdbLater(fileId, m_fileUrlPrefix + url, QString());
    onHideCloudDisk();
}

void CloudDiskWidget::getEdbInfo(QString json)
{
    qCInfo(lcCloudDisk) << "@@@@@" << json;
    const QJsonObject info = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString fileId = info.value(QLatin1String("fileId")).toString();
    const QString fileUrl = info.value(QLatin1String("fileUrl")).toString();
    const QString fileName = info.value(QLatin1String("fileName")).toString();
    if (refusedInMasterClassroom(this,
                                 tr("Cannot open edb file in double teacher master classroom.")))
        return;
    if (fileUrl.isEmpty())
        return;
    showEdbLater(fileId, m_fileUrlPrefix + fileUrl, fileName);
    onHideCloudDisk();
}

void CloudDiskWidget::getEdtUrl(QString url)
{
    qCInfo(lcCloudDisk) << "@@@@@" << url;
    if (url.isEmpty())
        return;
    emit edtShowRequested(m_fileUrlPrefix + url);
    onHideCloudDisk();
}

void CloudDiskWidget::getSaveInfo(QString destId, QString fileName)
{
    emit edbPathChanged(destId, fileName);
    // The destination belongs to the current lesson whatever the kind of
    // classroom, so the lesson ids are passed as they are (unlike
    // setCloudDiskType, which drops them for lesson-free classrooms).
    quint64 courseId = 0;
    quint64 classroomId = 0;
    if (const Model *model = Model::getInstance()) {
        courseId = model->getCourseId();
        classroomId = model->getClassroomId();
    }
    const quint64 folderId = destId.toULongLong(nullptr, 10);
    loadAddress(OruEngine::CoreEngine::instance()->getCloudDiskPageUrl(m_cloudDiskType, courseId,
                                                                       classroomId, folderId));
}

void CloudDiskWidget::openBrowser(QString url)
{
    const QUrl link(url, QUrl::TolerantMode);
    if (!link.isValid())
        return;
    // Only web links leave the classroom; a page must not reach local files
    // or other registered handlers through the desktop.
    const QString scheme = link.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCInfo(lcCloudDisk) << kLogPrefix
                            << "openBrowser ignores a link that is not http or https:" << url;
        return;
    }
    QDesktopServices::openUrl(link);
}

// ---- close-after-open policy --------------------------------------------

namespace {

const char kPolicyKey[] = "Courseware/ClouddiskPolicy";
const char kDefaultPolicy[] = "AlwaysClose";

} // namespace

void CloudDiskWidget::onHideCloudDisk()
{
    const QString policy = OruSettings::instance()
                               ->getSetting(QLatin1String(kPolicyKey),
                                            QVariant(QLatin1String(kDefaultPolicy)))
                               .toString();
    const bool altHeld = (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0;
    bool hide = false;
    if (policy == QLatin1String("AlwaysStay"))
        hide = false;
    else if (policy == QLatin1String(kDefaultPolicy))
        hide = true;
    else if (policy == QLatin1String("HoldAltToClose"))
        hide = altHeld;
    else if (policy == QLatin1String("HoldAltToStay"))
        hide = !altHeld;
    if (hide)
        emit hideCloudDisk();
}
