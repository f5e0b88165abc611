// Feeds arbitrary bytes to every request slot of a page widget. The first
// byte picks the slot and the classroom kind, the rest is split at '\n' into
// the slot's arguments (missing ones are empty), so that the size,
// resolution, link and JSON checks all see hostile text.

#include "clouddiskwidget.h"
#include "coreengine.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"

#include <QApplication>
#include <QByteArray>
#include <QDesktopServices>
#include <QDir>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

// Takes every link the widget hands to the desktop, so that no browser starts.
class LinkSink : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { last = url; }

public:
    QUrl last;
};

struct Harness
{
    QApplication *app = nullptr;
    CloudDiskWidget *widget = nullptr;
    LinkSink *links = nullptr;
};

Harness &harness()
{
    static Harness h;
    return h;
}

int toInt(const QString &text)
{
    // Every int, including the extremes, from the text's 64-bit value.
    return static_cast<int>(text.toLongLong(nullptr, 10));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static int appArgc = 1;
    static char *appArgv[] = {(*argv)[0], nullptr};
    Q_UNUSED(argc);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Harness &h = harness();
    h.app = new QApplication(appArgc, appArgv);
    OruSettings::setFilePath(QDir::temp().filePath(QStringLiteral("fuzz-pagerequests.ini")));
    OruMessageBox::setAutoClose(true);
    h.links = new LinkSink;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), h.links, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), h.links, "open");
    // An empty page address: getSaveInfo's loads stay cheap.
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(QString());
    OruEngine::CoreEngine::instance()->setCloudDiskUrlPrefix(QStringLiteral("https://files.test/"));
    h.widget = new CloudDiskWidget(nullptr);
    h.widget->setCloudDiskType(MY_CLOUD_DISK);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Harness &h = harness();
    CloudDiskWidget *w = h.widget;
    const uint8_t selector = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                           static_cast<int>(size - 1));
    const QStringList parts = text.split(QLatin1Char('\n'));
    auto a = [&parts](int i) {
        return parts.value(i);
    };

    Model *model = Model::getInstance();
    model->setMasterClassroom((selector & 0x80) != 0);
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        (selector & 0x40) ? QStringLiteral("AlwaysStay")
                                                          : QStringLiteral("AlwaysClose"));

    switch ((selector & 0x3f) % 19) {
    case 0:
        w->getPptId(a(0), a(1), a(2), a(3), a(4));
        break;
    case 1:
        w->getH5PptId(a(0), a(1), toInt(a(2)), toInt(a(3)), toInt(a(4)), !a(5).isEmpty(), a(6));
        break;
    case 2:
        w->getVideoFile(a(0), a(1), a(2), a(3), a(4));
        break;
    case 3:
        w->getAudioFile(a(0), a(1), a(2), a(3), a(4));
        break;
    case 4:
        w->getPdfFile(a(0), a(1), a(2));
        break;
    case 5:
        w->getTextFile(a(0), a(1), a(2));
        break;
    case 6:
        w->getThirdPartyFile(a(0), a(1), a(2), a(3), a(4));
        break;
    case 7:
        w->openEdurl(a(0), a(1), a(2));
        break;
    case 8:
        w->getUrl(a(0), a(1));
        break;
    case 9:
        w->openImgViewer(a(0));
        break;
    case 10:
        w->getEdbUrl(a(0), a(1));
        break;
    case 11:
        w->getEdbInfo(a(0));
        break;
    case 12:
        w->getEdtUrl(a(0));
        break;
    case 13:
        w->getSaveInfo(a(0), a(1));
        break;
    case 14:
        w->openBrowser(a(0));
        break;
    case 15:
        w->selectEdbSavePath();
        break;
    case 16:
        w->folderListIsEmpty();
        break;
    case 17:
        w->emitAlertSystem(a(0));
        break;
    default:
        w->checkLoadFinish();
        break;
    }
    // Deferred work (EDB opening, channel messages) runs before the next input.
    QCoreApplication::processEvents();
    return 0;
}

#include "fuzz_pagerequests.moc"
