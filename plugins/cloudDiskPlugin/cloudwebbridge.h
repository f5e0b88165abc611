#ifndef CLOUDWEBBRIDGE_H
#define CLOUDWEBBRIDGE_H

#include "oruwebbridge.h"

#include <QString>

// What a cloud disk page's script sees as window.myCloudDiskWindow. Every
// slot but lessonInfo hands its arguments, unchanged, to the same-named slot
// of the page widget that owns the bridge.
//
// What the web channel makes of the page's values before a slot sees them
// (calls dropped for a wrong number of arguments or an unconvertible value,
// how texts, numbers, flags and null become QString, int and bool, and where
// Qt 6 differs) is told once, for page authors, in docs/page-api.md ("How
// values are converted"). The slots' checks hold for every call a page can
// make that way.
class CloudWebBridge : public OruWebBridge
{
    Q_OBJECT
public:
    CloudWebBridge(OruWebView *view, QObject *parent);

signals:
    void alertSystem(QString text);
    void widgetUpdate();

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
    void openBrowser(QString url);
    void folderListIsEmpty();
    QString lessonInfo();
};

#endif // CLOUDWEBBRIDGE_H
