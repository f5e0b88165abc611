// The page widget's request slots: each checks what the page sent and asks the host to open it,
// refuses, or does nothing; and the close-after-open policy.
#include "clouddiskwidget.h"

#include "clouddisklog.h"
#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "oruutils.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "thememessagebox.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtNumeric>
#include <QUrl>

#include <cmath>
#include <limits>

// The page widget's request slots: what the page's script hands over when
// the user opens, saves or follows something.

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

// A request turned down, as an event line for the host: the slot's name,
// why, and the disk of the page that asked.
void reportRefusal(CLOUD_DISK_TYPE disk, const char *slot, const char *reason)
{
    qCCloudDiskEvent("refused",
                     cloudDiskPageEvent({{QStringLiteral("slot"), QLatin1String(slot)},
                                         {QStringLiteral("reason"), QLatin1String(reason)}},
                                        int(disk)));
}

const char kLongCallRefused[] = "longer than the bound on one call";

const char kSlideDataRefused[] = "a slide size or the page count below 1, or a height beyond int";
const char kEmptyAddressRefused[] = "empty address";
const char kMasterClassroomRefused[] = "in the master classroom of a double-teacher class";

// A box of a refused request shown this soon after the last one closed
// belongs to its run; a run has at most this many boxes.
const int kRefusalBoxRunMs = 5000;
const int kRefusalBoxesPerRun = 2;

bool isInMasterClassroom()
{
    return Model::getInstance()->getClassroomState()->isMasterClassroom();
}

} // namespace

void CloudDiskWidget::refuseLongCall(qint64 chars)
{
    qCCloudDiskEvent(
        "refused",
        cloudDiskPageEvent({{QStringLiteral("reason"), QLatin1String(kLongCallRefused)},
                            {QStringLiteral("size"), double(chars)}},
                           int(m_cloudDiskType)));
}

bool CloudDiskWidget::showRefusalBox(QMessageBox::Icon icon, const QString &text)
{
    // Every box is modal: a page that keeps being refused must not hold
    // the host behind a row of them. Its refusals still get their event.
    if (m_refusalBoxOpen)
        return false;
    if (m_refusalBoxClosed.isValid() && !m_refusalBoxClosed.hasExpired(kRefusalBoxRunMs)) {
        if (m_refusalBoxesInRun >= kRefusalBoxesPerRun)
            return false;
    } else {
        m_refusalBoxesInRun = 0;
    }
    ++m_refusalBoxesInRun;
    m_refusalBoxOpen = true;
    const QPointer<CloudDiskWidget> self(this);
    const QString title = OruUtils::getMessageBoxTitle(icon);
    const auto buttons = OruMessageBox::StandardButtons(OruMessageBox::Ok);
    if (icon == QMessageBox::Warning)
        CloudDiskMessageBox::warning(this, title, text, buttons, OruMessageBox::NoButton);
    else
        CloudDiskMessageBox::information(this, title, text, buttons, OruMessageBox::NoButton);
    // The panel may go while the box is up.
    if (!self)
        return true;
    m_refusalBoxOpen = false;
    m_refusalBoxClosed.start();
    return true;
}

namespace {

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
    qCCloudDiskEntry() << pptId << pptName << width << height << totalPage;
    const int pages = totalPage.toInt(nullptr, 10);
    QSize size;
    if (!boundSlideSize(m_minPptWidth, m_maxPptWidth, width.toInt(nullptr, 10),
                        height.toInt(nullptr, 10), pages, &size)) {
        reportRefusal(m_cloudDiskType, __func__, kSlideDataRefused);
        emitAlertSystem(QString::fromLatin1(kPptDataError));
        return;
    }
    emit pptShowRequested(pptId, pptName, size, pages);
    onHideCloudDisk();
}

void CloudDiskWidget::getH5PptId(QString pptId, QString pptName, int width, int pptHeight,
                                 int totalPage, bool byClick, QString version)
{
    qCCloudDiskEntry() << pptId << pptName << width << pptHeight << totalPage << byClick << version;
    QSize size;
    if (!boundSlideSize(m_minPptWidth, m_maxPptWidth, width, pptHeight, totalPage, &size)) {
        reportRefusal(m_cloudDiskType, __func__, kSlideDataRefused);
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
    qCCloudDiskEntry() << fileId << filename << fileUrl << duration << resolution;
    emit videoShowRequested(fileId, filename, fileUrl, videoSize(resolution));
    onHideCloudDisk();
}

void CloudDiskWidget::getAudioFile(QString fileId, QString filename, QString fileUrl,
                                   QString duration, QString title)
{
    qCCloudDiskEntry() << fileId << filename << fileUrl << duration << title;
    emit audioShowRequested(fileId, filename, fileUrl, title);
    onHideCloudDisk();
}

void CloudDiskWidget::getPdfFile(QString fileId, QString filename, QString pdfFileUrl)
{
    qCCloudDiskEntry() << fileId << filename << pdfFileUrl;
    emit pdfShowRequested(fileId, filename, pdfFileUrl);
    onHideCloudDisk();
}

void CloudDiskWidget::getTextFile(QString fileId, QString filename, QString textFileUrl)
{
    qCCloudDiskEntry() << fileId << filename << textFileUrl;
    emit textShowRequested(fileId, filename, textFileUrl);
    onHideCloudDisk();
}

void CloudDiskWidget::getThirdPartyFile(QString fileId, QString filename, QString appUrl,
                                        QString fileUrl, QString widgetSize)
{
    qCCloudDiskEntry() << fileId << filename << appUrl << fileUrl << widgetSize;
    const bool valid = isValidWidgetSize(widgetSize);
    // The panel gets out of the way before the warning box too.
    onHideCloudDisk();
    if (valid) {
        emit thirdPartyShowRequested(fileId, filename, appUrl, fileUrl, widgetSize);
        return;
    }
    reportRefusal(m_cloudDiskType, __func__,
                  "widgetSize is no list of at least two application sizes");
    showRefusalBox(QMessageBox::Warning,
                   tr("Unable to open file %1, parameter error!").arg(filename));
}

void CloudDiskWidget::openEdurl(QString fileId, QString filename, QString content)
{
    qCCloudDiskEntry() << fileId << filename << content;
    emit edurlShowRequested(fileId, filename, content);
    onHideCloudDisk();
}

void CloudDiskWidget::getUrl(QString fileId, QString url)
{
    qCCloudDiskEntry() << fileId << url;
    if (isInMasterClassroom()) {
        reportRefusal(m_cloudDiskType, __func__, kMasterClassroomRefused);
        showRefusalBox(QMessageBox::Information,
                       tr("Cannot open image file in double teacher master classroom."));
        return;
    }
    if (url.isEmpty()) {
        reportRefusal(m_cloudDiskType, __func__, kEmptyAddressRefused);
        return;
    }
    Model::getInstance()->showImage(m_fileUrlPrefix + url);
    onHideCloudDisk();
}

void CloudDiskWidget::openImgViewer(QString imageData)
{
    qCCloudDiskEntry() << imageData;
    emit imageShowRequested(imageData);
    onHideCloudDisk();
}

void CloudDiskWidget::getEdbUrl(QString fileId, QString url)
{
    qCCloudDiskEntry() << fileId << url;
    if (isInMasterClassroom()) {
        reportRefusal(m_cloudDiskType, __func__, kMasterClassroomRefused);
        showRefusalBox(QMessageBox::Information,
                       tr("Cannot open edb file in double teacher master classroom."));
        return;
    }
    if (url.isEmpty()) {
        reportRefusal(m_cloudDiskType, __func__, kEmptyAddressRefused);
        return;
    }
    showEdbLater(fileId, m_fileUrlPrefix + url, QString());
    onHideCloudDisk();
}

void CloudDiskWidget::getEdbInfo(QString json)
{
    qCCloudDiskEntry() << json;
    const QJsonObject info = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString fileId = info.value(QLatin1String("fileId")).toString();
    const QString fileUrl = info.value(QLatin1String("fileUrl")).toString();
    const QString fileName = info.value(QLatin1String("fileName")).toString();
    if (isInMasterClassroom()) {
        reportRefusal(m_cloudDiskType, __func__, kMasterClassroomRefused);
        showRefusalBox(QMessageBox::Information,
                       tr("Cannot open edb file in double teacher master classroom."));
        return;
    }
    if (fileUrl.isEmpty()) {
        reportRefusal(m_cloudDiskType, __func__, "no fileUrl text in the description");
        return;
    }
    showEdbLater(fileId, m_fileUrlPrefix + fileUrl, fileName);
    onHideCloudDisk();
}

void CloudDiskWidget::getEdtUrl(QString url)
{
    qCCloudDiskEntry() << url;
    if (url.isEmpty()) {
        reportRefusal(m_cloudDiskType, __func__, kEmptyAddressRefused);
        return;
    }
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
    if (!link.isValid()) {
        reportRefusal(m_cloudDiskType, __func__, "invalid address");
        return;
    }
    // Only web links leave the classroom; a page must not reach local files
    // or other registered handlers through the desktop.
    const QString scheme = link.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCInfo(lcCloudDisk) << kCloudDiskLogPrefix
                            << "openBrowser ignores a link that is not http or https:" << url;
        reportRefusal(m_cloudDiskType, __func__, "not an http or https address");
        return;
    }
    // One spacing for every way to the desktop, across all pages of the host.
    m_webView->webPage()->handToDesktop(link);
}

// ---- close-after-open policy --------------------------------------------

// Read at every request of a page: key and default are static text, so that
// the read allocates nothing.
void CloudDiskWidget::onHideCloudDisk()
{
    const QString policy = OruSettings::instance()
                               ->getSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                            QStringLiteral("AlwaysClose"))
                               .toString();
    const bool altHeld = (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0;
    bool hide = false;
    if (policy == QLatin1String("AlwaysStay"))
        hide = false;
    else if (policy == QLatin1String("AlwaysClose"))
        hide = true;
    else if (policy == QLatin1String("HoldAltToClose"))
        hide = altHeld;
    else if (policy == QLatin1String("HoldAltToStay"))
        hide = !altHeld;
    if (hide)
        emit hideCloudDisk();
}
