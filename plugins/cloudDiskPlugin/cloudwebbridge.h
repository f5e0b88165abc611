#ifndef CLOUDWEBBRIDGE_H
#define CLOUDWEBBRIDGE_H

#include "oruwebbridge.h"

#include <QString>

// What a cloud disk page's script sees as window.myCloudDiskWindow. Every
// slot but lessonInfo hands its arguments, unchanged, to the same-named slot
// of the page widget that owns the bridge.
//
// What the web channel makes of the page's values before a slot sees them
// (Qt 5.15; Qt 6.4 differs where said):
// - Arguments travel as JSON, so undefined, NaN and Infinity arrive as null;
//   a function as the last argument is taken as the reply callback.
// - A call goes to the slot of that name with exactly that many arguments:
//   with too few or too many the call is dropped ("No candidates found").
// - A value that cannot be converted to the parameter's type drops the whole
//   call ("Could not convert argument"): an object or an array (the bridge
//   object included) for a QString, int or bool; null for an int or a bool.
//   Qt 6 makes the call with the parameter type's default in its place
//   instead: the empty text, 0, false. Each such call is one a page can
//   make with well-typed arguments, so the slots' checks hold either way.
// - A value for a QString: a text as it is (NUL, lone surrogates and
//   direction marks included); a number in its shortest form ("7", "0.5",
//   "1e+21", "123456789012"); a flag as "true"/"false"; null as the empty
//   text.
// - A value for an int: a number is rounded half up (Qt 6: half away from
//   zero, -2.5 as -3 instead of -2) and then cut to 32 bits (4294967936
//   arrives as 640, 1e300 as 0, -0.4 as 0); a
//   text is read as a whole decimal number, blanks around it allowed, and
//   anything else as 0; a flag as 0 or 1.
// - A value for a bool: a text is false only when it is empty, "0" or
//   "false"; a number only when it is 0.
// - A value that JSON cannot carry (a cyclic object), or a message nested
//   deeper than Qt's JSON reader accepts, throws a TypeError in the page's
//   script and nothing reaches the bridge. Qt 6 refuses the over-deep
//   message on its own side ("received invalid webchannel message"), and
//   the page's script goes on without an error.
// - Texts of several megabytes pass unchanged.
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
