// The bare engine's stand-in for the cloud disk bridge, for bench-baseline
// and bench-inprocess relay.
#ifndef BARECHANNELOBJECT_H
#define BARECHANNELOBJECT_H

#include <QObject>
#include <QString>

// The least a page's script can talk to: the cloud disk bridge's slots and
// signals, the same signatures, with nothing behind them, so that the web
// channel publishes and looks up an object of the same size.
class BareChannelObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void alertSystem(QString text);
    void widgetUpdate();
    // For the relay figure only: one bare signal-to-slot hop.
    void pdfRequested(const QString &fileId, const QString &filename, const QString &pdfFileUrl);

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

#endif // BARECHANNELOBJECT_H
