#ifndef CLOUDDISKWIDGET_H
#define CLOUDDISKWIDGET_H

#include "clouddisktype.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QWidget>

class CloudRendererWatch;
class CloudRetrySeries;
class CloudWebBridge;
class OruWebView;
class PageUnreachableNotice;
class QTimer;
class WaitingSpinnerWidget;

// One tab of the cloud disk panel: the web page of one cloud disk, and the
// slots through which the page's script hands over what the user picked.
class CloudDiskWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CloudDiskWidget(QWidget *parent);
    ~CloudDiskWidget() override;

    void setCloudDiskType(CLOUD_DISK_TYPE type);
    CLOUD_DISK_TYPE cloudDiskType() const;
    // The disk's name as the panel shows it, for the notice over a page
    // that cannot be reached.
    void setDiskTitle(const QString &title);
    void refreshWebpage();
    void checkLoadFinish();
    bool isFolderListEmpty() const;
    void emitAlertSystem(QString text);
    // While held, a load asked for waits (the address already asked of the
    // core engine) until the loads are let go; the last one asked for wins.
    void setLoadsHeld(bool held);
    // Gives the page's renderer back while the page is not shown; the next
    // show loads it afresh. False where the engine cannot (Qt before 5.14)
    // or the page is shown.
    bool discardPage();

    // For the renderer watch and the retry series. A load of the page's own
    // with the spinner, which asks nothing of the renderer.
    void reloadWithSpinner();
    // Ends the wait: the time-out and the spinner.
    void stopWaiting();
    // A view can report a finished load without any address; that is no page.
    bool showsLoadedPage() const;
    // A load younger than the load time-out is still on its way.
    bool loadUnderWay() const;
    int loadTimeOutMs() const;
    bool isLoadTimeOutRunning() const;
    // The renderer went: the page is no longer loaded, nothing waits.
    void rendererEnded();
    // The page's call of chars characters was longer than the bound on one
    // call (OruBridgeBound::maxCallChars): its refused event, nothing more.
    void refuseLongCall(qint64 chars);

signals:
    void pptShowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void h5PptShowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void pptV8ShowRequested(QString pptId, QString pptName, QSize pptSize, int totalPage);
    void videoShowRequested(QString fileId, QString filename, QString fileUrl, QSize size);
    void audioShowRequested(QString fileId, QString filename, QString fileUrl, QString title);
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl);
    void textShowRequested(QString fileId, QString filename, QString textFileUrl);
    void thirdPartyShowRequested(QString fileId, QString filename, QString appUrl, QString fileUrl,
                                 QString size);
    void edurlShowRequested(QString fileId, QString filename, QString content);
    void edbPathChanged(QString, QString);
    void edtShowRequested(QString edtFileUrl);
    void imageShowRequested(QString imageData);
    void hideCloudDisk();
    // Emitted when the folder list is first reported empty, and not again while m_folderListEmpty
    // is set.
    void signalShowMyClouddisk();

public slots:
    void getPptId(QString pptId, QString pptName, QString width, QString height, QString totalPage);
    void getH5PptId(QString pptId, QString pptName, int width, int pptHeight, int totalPage,
                    bool byClick, QString version);
    void getVideoFile(QString fileId, QString filename, QString fileUrl, QString duration,
                      QString resolution);
    void getAudioFile(QString fileId, QString filename, QString fileUrl, QString duration,
                      QString title);
    void getPdfFile(QString fileId, QString filename, QString pdfFileUrl);
    void getTextFile(QString fileId, QString filename, QString textFileUrl);
    void getThirdPartyFile(QString fileId, QString filename, QString appUrl, QString fileUrl,
                           QString widgetSize);
    void openEdurl(QString fileId, QString filename, QString content);
    void getUrl(QString fileId, QString url);
    void openImgViewer(QString imageData);
    void getEdbUrl(QString fileId, QString url);
    void getEdbInfo(QString json);
    void getEdtUrl(QString url);
    void getSaveInfo(QString destId, QString fileName);
    void selectEdbSavePath();
    void folderListIsEmpty();
    void openBrowser(QString url);
    void reloadClouddisk();
    // Only clears the view's finished flag and loads nothing; the next checkLoadFinish then no
    // longer takes the page for a loaded one.
    void resetClouddisk();
    // Puts up the spinner and starts the load time-out, but no load: the caller starts that
    // itself.
    void startLoading();

private slots:
    void basicReconnectedSlot();
    void basicBreakdownSlot();
    void pageLoadFinish();
    void stopLoading();
    void timeOutSlot();
    void onHideCloudDisk();

private:
    void loadAddress(const QString &address);
    void pageShown();
    void viewLoadStarted();
    // Shows the themed box of a refused request, unless one is up or the
    // page had two in a row just now; true when it was shown.
    bool showRefusalBox(QMessageBox::Icon icon, const QString &text);

    OruWebView *m_webView;
    QString m_fileUrlPrefix;
    CLOUD_DISK_TYPE m_cloudDiskType;
    int m_maxPptWidth;
    int m_minPptWidth;
    CloudWebBridge *m_webBridge;
    WaitingSpinnerWidget *m_spinner;
    QTimer *m_loadTimer;
    int m_retryCount;
    PageUnreachableNotice *m_notice;
    CloudRetrySeries *m_retries;
    CloudRendererWatch *m_watch;
    bool m_folderListEmpty;
    bool m_loadsHeld;
    QString m_heldAddress;
    bool m_discarded;
    // When the current load was started; invalid once it has finished.
    QElapsedTimer m_loadClock;
    // The next load start is the page widget's own, not the page's.
    bool m_ownLoadPending;
    // The load under way is the time-out's one reload.
    bool m_reloadedByTimeOut;
    // A refresh that came while a box was open, carried out after it.
    bool m_refreshPending;
    // The boxes of refused requests: one up at a time, and two in a run.
    bool m_refusalBoxOpen = false;
    int m_refusalBoxesInRun = 0;
    QElapsedTimer m_refusalBoxClosed;
};

#endif // CLOUDDISKWIDGET_H
