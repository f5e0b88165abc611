#include "clouddiskwidget.h"

#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "thememessagebox.h"
#include "waitingspinnerwidget.h"

#include <QTimer>

// ---- construction, loading and page state -------------------------------

CloudDiskWidget::CloudDiskWidget(QWidget *parent)
    : QWidget(parent)
    , m_webView(nullptr)
    , m_cloudDiskType(static_cast<CLOUD_DISK_TYPE>(0))
    , m_maxPptWidth(640)
    , m_minPptWidth(210)
    , m_webBridge(nullptr)
    , m_spinner(nullptr)
    , m_loadTimer(nullptr)
    , m_retryCount(0)
    , m_folderListEmpty(false)
{
}

void CloudDiskWidget::setCloudDiskType(CLOUD_DISK_TYPE type)
{
    Q_UNUSED(type);
}

void CloudDiskWidget::refreshWebpage()
{
}

void CloudDiskWidget::checkLoadFinish()
{
}

bool CloudDiskWidget::isFolderListEmpty() const
{
    return m_folderListEmpty;
}

void CloudDiskWidget::emitAlertSystem(QString text)
{
    Q_UNUSED(text);
}

void CloudDiskWidget::selectEdbSavePath()
{
}

void CloudDiskWidget::folderListIsEmpty()
{
}

void CloudDiskWidget::reloadClouddisk()
{
}

void CloudDiskWidget::resetClouddisk()
{
}

void CloudDiskWidget::startLoading()
{
}

void CloudDiskWidget::basicReconnectedSlot()
{
}

void CloudDiskWidget::basicBreakdownSlot()
{
}

void CloudDiskWidget::pageLoadFinish()
{
}

void CloudDiskWidget::stopLoading()
{
}

void CloudDiskWidget::timeOutSlot()
{
}

// ---- requests from the page ---------------------------------------------

void CloudDiskWidget::getPptId(QString pptId, QString pptName, QString width, QString height,
                               QString totalPage)
{
    qInfo() << "@@@@@" << pptId << pptName << width << height << totalPage;
}

void CloudDiskWidget::getH5PptId(QString pptId, QString pptName, int width, int pptHeight,
                                 int totalPage, bool byClick, QString version)
{
    qInfo() << "@@@@@" << pptId << pptName << width << pptHeight << totalPage << byClick << version;
}

void CloudDiskWidget::getVideoFile(QString fileId, QString filename, QString fileUrl,
                                   QString duration, QString resolution)
{
    qInfo() << "@@@@@" << fileId << filename << fileUrl << duration << resolution;
}

void CloudDiskWidget::getAudioFile(QString fileId, QString filename, QString fileUrl,
                                   QString duration, QString title)
{
    qInfo() << "@@@@@" << fileId << filename << fileUrl << duration << title;
}

void CloudDiskWidget::getPdfFile(QString fileId, QString filename, QString pdfFileUrl)
{
    qInfo() << "@@@@@" << fileId << filename << pdfFileUrl;
}

void CloudDiskWidget::getTextFile(QString fileId, QString filename, QString textFileUrl)
{
    qInfo() << "@@@@@" << fileId << filename << textFileUrl;
}

void CloudDiskWidget::getThirdPartyFile(QString fileId, QString filename, QString appUrl,
                                        QString fileUrl, QString widgetSize)
{
    qInfo() << "@@@@@" << fileId << filename << appUrl << fileUrl << widgetSize;
}

void CloudDiskWidget::openEdurl(QString fileId, QString filename, QString content)
{
    qInfo() << "@@@@@" << fileId << filename << content;
}

void CloudDiskWidget::getUrl(QString fileId, QString url)
{
    qInfo() << "@@@@@" << fileId << url;
}

void CloudDiskWidget::openImgViewer(QString imageData)
{
    qInfo() << "@@@@@" << imageData;
}

void CloudDiskWidget::getEdbUrl(QString fileId, QString url)
{
    qInfo() << "@@@@@" << fileId << url;
}

void CloudDiskWidget::getEdbInfo(QString json)
{
    qInfo() << "@@@@@" << json;
}

void CloudDiskWidget::getEdtUrl(QString url)
{
    qInfo() << "@@@@@" << url;
}

void CloudDiskWidget::getSaveInfo(QString destId, QString fileName)
{
    Q_UNUSED(destId);
    Q_UNUSED(fileName);
}

void CloudDiskWidget::openBrowser(QString url)
{
    Q_UNUSED(url);
}

// ---- close-after-open policy --------------------------------------------

void CloudDiskWidget::onHideCloudDisk()
{
}
