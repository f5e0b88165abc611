// The object a cloud disk page's script sees as window.myCloudDiskWindow.
#include "cloudwebbridge.h"

#include "clouddiskwidget.h"
#include "model.h"
#include "orubridgebound.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

// Counts UTF-16 code units, not bytes. Overload resolution prefers this plain function to the
// template below for a QString argument, so texts are measured here.
qint64 textLength(const QString &text)
{
    return text.size();
}

// Takes the int and bool arguments, which add nothing to a call's length. A text type other than
// QString would land here too and count as 0, so a slot with such a parameter needs an overload of
// its own.
template<typename T>
qint64 textLength(const T &)
{
    return 0;
}

// Calls the same-named slot of the widget that owns the bridge. A bridge
// without such a parent drops the page's call. The page's side of the
// channel sends no call longer than the bound; one that came all the same
// goes no further than its refusal.
template<typename... Params, typename... Args>
void forwardToWidget(const QObject *bridge, void (CloudDiskWidget::*slot)(Params...),
                     Args &&...args)
{
    // The cast looks at the direct parent only and gives null for a null parent as well as for one
    // of another class.
    CloudDiskWidget *widget = qobject_cast<CloudDiskWidget *>(bridge->parent());
    if (!widget)
        return;
    // The leading 0 keeps the array from being empty when a slot has no arguments, which C++ does
    // not allow. The lengths are read before the arguments are forwarded below.
    const qint64 lengths[] = {0, textLength(args)...};
    qint64 chars = 0;
    for (const qint64 length : lengths)
        chars += length;
    // The bound holds for the texts of one call together, not for each. A sum equal to the bound
    // still passes.
    if (chars > OruBridgeBound::maxCallChars) {
        // The widget gets only the total length, none of the page's texts.
        widget->refuseLongCall(chars);
        return;
    }
    (widget->*slot)(std::forward<Args>(args)...);
}

} // namespace

// The parent given here is the object that forwardToWidget later casts to the widget on each call.
CloudWebBridge::CloudWebBridge(OruWebView *view, QObject *parent)
    : OruWebBridge(view, parent)
{ }

void CloudWebBridge::getPptId(QString pptId, QString pptName, QString width, QString height,
                              QString totalPage)
{
    // Width, height and page count are QStrings here, so their characters count towards the bound.
    // The helper deduces Params from the slot's address, so the widget's slot must return void and
    // its name must not be overloaded.
    forwardToWidget(this, &CloudDiskWidget::getPptId, pptId, pptName, width, height, totalPage);
}

void CloudWebBridge::getH5PptId(QString pptId, QString pptName, int width, int pptHeight,
                                int totalPage, bool byClick, QString version)
{
    // Only the three texts count: ids "ab", name "cde" and version "1" make 2 + 3 + 1 = 6,
    // whatever the numbers and the flag are.
    forwardToWidget(this, &CloudDiskWidget::getH5PptId, pptId, pptName, width, pptHeight, totalPage,
                    byClick, version);
}

void CloudWebBridge::getVideoFile(QString fileId, QString filename, QString fileUrl,
                                  QString duration, QString resolution)
{
    forwardToWidget(this, &CloudDiskWidget::getVideoFile, fileId, filename, fileUrl, duration,
                    resolution);
}

void CloudWebBridge::getAudioFile(QString fileId, QString filename, QString fileUrl,
                                  QString duration, QString title)
{
    forwardToWidget(this, &CloudDiskWidget::getAudioFile, fileId, filename, fileUrl, duration,
                    title);
}

void CloudWebBridge::getPdfFile(QString fileId, QString filename, QString pdfFileUrl)
{
    forwardToWidget(this, &CloudDiskWidget::getPdfFile, fileId, filename, pdfFileUrl);
}

void CloudWebBridge::getTextFile(QString fileId, QString filename, QString textFileUrl)
{
    forwardToWidget(this, &CloudDiskWidget::getTextFile, fileId, filename, textFileUrl);
}

void CloudWebBridge::getThirdPartyFile(QString fileId, QString filename, QString appUrl,
                                       QString fileUrl, QString widgetSize)
{
    forwardToWidget(this, &CloudDiskWidget::getThirdPartyFile, fileId, filename, appUrl, fileUrl,
                    widgetSize);
}

void CloudWebBridge::openEdurl(QString fileId, QString filename, QString content)
{
    forwardToWidget(this, &CloudDiskWidget::openEdurl, fileId, filename, content);
}

void CloudWebBridge::getUrl(QString fileId, QString url)
{
    forwardToWidget(this, &CloudDiskWidget::getUrl, fileId, url);
}

void CloudWebBridge::openImgViewer(QString imageData)
{
    forwardToWidget(this, &CloudDiskWidget::openImgViewer, imageData);
}

void CloudWebBridge::getEdbUrl(QString fileId, QString url)
{
    forwardToWidget(this, &CloudDiskWidget::getEdbUrl, fileId, url);
}

void CloudWebBridge::getEdbInfo(QString json)
{
    forwardToWidget(this, &CloudDiskWidget::getEdbInfo, json);
}

void CloudWebBridge::getEdtUrl(QString url)
{
    forwardToWidget(this, &CloudDiskWidget::getEdtUrl, url);
}

void CloudWebBridge::getSaveInfo(QString destId, QString fileName)
{
    forwardToWidget(this, &CloudDiskWidget::getSaveInfo, destId, fileName);
}

void CloudWebBridge::selectEdbSavePath()
{
    // With no arguments the sum is 0.
    forwardToWidget(this, &CloudDiskWidget::selectEdbSavePath);
}

void CloudWebBridge::openBrowser(QString url)
{
    forwardToWidget(this, &CloudDiskWidget::openBrowser, url);
}

void CloudWebBridge::folderListIsEmpty()
{
    forwardToWidget(this, &CloudDiskWidget::folderListIsEmpty);
}

// Answers from the model without going through forwardToWidget, so it needs no widget as parent.
QString CloudWebBridge::lessonInfo()
{
    const Model *model = Model::getInstance();
    const MessageProcessor::eIdentity role = model->getLocalRole()->role();
    // A teacher's second device counts as the teacher; every other role is reported as "1".
    const bool teacher = role == MessageProcessor::eIdentityTeacher ||
        role == MessageProcessor::eIdentityTeacherSecondDevice;
    QJsonObject info;
    info.insert(QStringLiteral("identity"), teacher ? QStringLiteral("2") : QStringLiteral("1"));
    // The number goes out as text, so a teacher in school 17 yields {"identity":"2","sid":"17"}.
    info.insert(QStringLiteral("sid"), QString::number(model->getSchoolId()));
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
}
