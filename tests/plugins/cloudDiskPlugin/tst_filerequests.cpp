// The page's file requests: what each slot checks and converts, what it sends
// on and in which order, what it refuses and what it logs.

#include "clouddiskrequestlog.h"
#include "clouddiskwidget.h"
#include "coreengine.h"
#include "testdesktop.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "orudesktophandoffs.h"
#include "oruutils.h"
#include "oruwebview.h"
#include "testlog.h"

#include <QScopedPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QtTest>

#include <limits>

using CloudDiskRequestLog::note;
using CloudDiskRequestLog::sizeText;

namespace {

const char kPrefix[] = "https://files.example/disk/";
const char kPptAlert[] = "alert:alertSystem('ppt data error!')";

QString prefixed(const char *address)
{
    return QLatin1String(kPrefix) + QLatin1String(address);
}

// Builds the same text that the handler in initTestCase() notes for a box really shown, so the two
// formats must change together. The title is taken from the icon by the program's own helper.
QString boxEvent(QMessageBox::Icon icon, const QString &text)
{
    // The number fills %1 first, and title and text then go in together. A percent sign in the
    // title therefore cannot be taken for a place to put the text.
    return QStringLiteral("box:%1|%2|%3")
        .arg(int(icon))
        .arg(OruUtils::getMessageBoxTitle(icon), text);
}

// A text as Qt's debug stream writes it: quoted, with quotes and backslashes escaped.
QString quoted(QString text)
{
    // Backslashes must be doubled before the quotes are escaped. In the other order the backslash
    // added for a quote would itself be doubled, and a single quote would end up with two in front
    // of it.
    return QLatin1Char('"') +
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\"")) +
        QLatin1Char('"');
}

// The entry log line: the marker, then every text quoted.
QString entryLine(const QStringList &args)
{
    // The joined result for "a" and "b" is @@@@@ "a" "b", with no space at the end, as in a logged
    // message.
    QStringList parts(QStringLiteral("@@@@@"));
    for (const QString &arg : args)
        parts << quoted(arg);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// One widget serves the whole run, so what a test sets on it stays for the tests after it. init()
// resets the model's master flag, the policy and the recorded lists, but not the widget's disk
// type. Qt Test runs the slots in the order declared here, and some expectations depend on that.
class TestFileRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void requests_data();
    void requests();
    void slides_data();
    void slides();
    void h5Version_data();
    void h5Version();
    void h5EntryLogKeepsNumbersAndFlag();
    void entryLineText_data();
    void entryLineText();
    void alertReachesPage();
    void saveInfoLoadsFolder_data();
    void saveInfoLoadsFolder();
    void openBrowser_data();
    void openBrowser();
    void failureLines_data();
    void failureLines();

private:
    QStringList pluginLines() const;
    void call(const QString &slot, QStringList args);
    OruWebView *view() const { return m_widget->findChild<OruWebView *>(); }

    QTemporaryDir m_dir;
    // Has no parent, so it is owned by this class: made in initTestCase() and deleted by hand in
    // cleanupTestCase().
    CloudDiskWidget *m_widget = nullptr;
    // The information lines, held back from the output.
    QScopedPointer<TestLog::LogLines> m_info;
    // The plugin's failure lines ("refused {...}", "alert {...}") among the
    // warnings, held back as well.
    QScopedPointer<TestLog::LogLines> m_warnings;
    QStringList pluginFailureLines() const;
    QScopedPointer<TestDesktop::LinkCatcher> m_urls;
    // Signals, alerts, boxes and page requests are all noted in this one list, so that a
    // comparison also checks the order between the different kinds.
    QStringList m_events;
    // Title and text of each box shown, kept apart from the events so that requests() can look
    // both up in the log.
    QList<QPair<QString, QString>> m_boxes;
};

void TestFileRequests::initTestCase()
{
    // The log is caught before anything else is set up, so that lines from building the widget are
    // held back too.
    m_info.reset(new TestLog::LogLines(QString(), {QtInfoMsg}, TestLog::LogLines::HoldBack));
    m_warnings.reset(new TestLog::LogLines(QString(), {QtWarningMsg}, TestLog::LogLines::HoldBack));
    QVERIFY(m_dir.isValid());
    // Settings go to a file in the temporary folder, which keeps the user's own out of the test
    // and is removed with it.
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    OruEngine::CoreEngine::instance()->setCloudDiskUrlPrefix(QLatin1String(kPrefix));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/requests-page.html")).toString());

    // A box left open would wait for someone to close it and stop the run.
    OruMessageBox::setAutoClose(true);
    OruMessageBox::setShownHandler(
        [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            m_events << QStringLiteral("box:%1|%2|%3").arg(int(icon)).arg(title, text);
            m_boxes << qMakePair(title, text);
        });
    // The schemes that must not be opened are caught as well. If one were handed on by mistake, it
    // would show up in the list of links and fail the test.
    m_urls.reset(new TestDesktop::LinkCatcher({"http", "https", "file", "javascript", "smb"}));

    // The address prefix and the page address are already with the engine at this point, so the
    // widget finds them from its first use.
    m_widget = new CloudDiskWidget(nullptr);
    CloudDiskRequestLog::record(m_widget, this, &m_events, CloudDiskRequestLog::BridgeAlerts);
}

void TestFileRequests::cleanupTestCase()
{
    m_urls.reset();
    // The handler holds a pointer to this object and must not outlive it. The widget is deleted
    // before the two log catchers go, so whatever it still logs at its end is held back.
    OruMessageBox::setShownHandler(nullptr);
    Model::getInstance()->setMasterClassroom(false);
    delete m_widget;
    m_warnings.reset();
    m_info.reset();
}

void TestFileRequests::init()
{
    // Each case starts with no hand-off behind it.
    OruDesktopHandOffs::forApplication()->forget();
    // Without a stored policy the panel hides on a request, which the "hide" events in the tables
    // rely on.
    OruSettings::instance()->removeSetting(QStringLiteral("Courseware/ClouddiskPolicy"));
    Model::getInstance()->setMasterClassroom(false);
    // The lists are emptied after the settings and the model have changed, so events caused by
    // those changes do not count for the case.
    m_events.clear();
    m_boxes.clear();
    m_urls->links.clear();
    m_info->clear();
    m_warnings->clear();
}

QStringList TestFileRequests::pluginFailureLines() const
{
    QStringList found;
    for (int i = 0; i < m_warnings->lines.size(); ++i) {
        const QString &line = m_warnings->lines.at(i);
        // Lines and categories are parallel lists, so the same index means the same message. The
        // category alone is not enough: the plugin may write other warnings, and only the two
        // failure kinds are wanted.
        if (m_warnings->categories.at(i) == QLatin1String("classroom.clouddisk") &&
            (line.startsWith(QLatin1String("refused ")) ||
             line.startsWith(QLatin1String("alert "))))
            found << line;
    }
    return found;
}

// Calls a slot whose parameters are all texts, as the bridge does: directly.
void TestFileRequests::call(const QString &slot, QStringList args)
{
    // Unused places stay as empty arguments, which invokeMethod() takes for the end of the list. A
    // slot with two texts thus uses a[0] and a[1].
    QGenericArgument a[5];
    QVERIFY(args.size() <= 5);
    for (int i = 0; i < args.size(); ++i)
        a[i] = QGenericArgument("QString", &args[i]);
    // The arguments hold bare pointers into args, which is this function's own copy. The direct
    // connection runs the slot before the call returns, so they stay valid, and what the slot did
    // at once can be checked right after. A wrong name or number of texts makes it return false.
    QVERIFY(QMetaObject::invokeMethod(m_widget, slot.toLatin1().constData(), Qt::DirectConnection,
                                      a[0], a[1], a[2], a[3], a[4]));
}

void TestFileRequests::requests_data()
{
    QTest::addColumn<bool>("master");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("args");
    // What happened when the slot returned, and once the event loop ran.
    QTest::addColumn<QStringList>("immediate");
    // This is the full list and not just what is added later. Where both lists are equal, nothing
    // may follow once the slot has returned.
    QTest::addColumn<QStringList>("eventually");

    auto row = [](const char *name, bool master, const char *slot, const QStringList &args,
                  const QStringList &immediate, const QStringList &eventually) {
        QTest::newRow(name) << master << QString::fromLatin1(slot) << args << immediate
                            << eventually;
    };
    // For requests that are finished when the slot returns, outside the master classroom.
    auto same = [&row](const char *name, const char *slot, const QStringList &args,
                       const QStringList &events) {
        row(name, false, slot, args, events, events);
    };

    // The duration, the fourth text, does not appear in the event. The request goes out first and
    // the panel hides after it.
    same("audio", "getAudioFile", {"a1", "Song.mp3", "audio/a1.mp3", "00:03:10", "Song"},
         {"audio:a1|Song.mp3|audio/a1.mp3|Song", "hide"});
    same("pdf", "getPdfFile", {"p1", "Book.pdf", "pdf/p1.pdf"},
         {"pdf:p1|Book.pdf|pdf/p1.pdf", "hide"});
    same("text", "getTextFile", {"t1", "Notes.txt", "txt/t1.txt"},
         {"text:t1|Notes.txt|txt/t1.txt", "hide"});
    same("edurl", "openEdurl", {"u1", "Link", "{\"href\":\"x\"}"},
         {"edurl:u1|Link|{\"href\":\"x\"}", "hide"});
    same("image data", "openImgViewer", {"data:image/png;base64,iVBORw0KGgo="},
         {"imageData:data:image/png;base64,iVBORw0KGgo=", "hide"});

    // Video sizes are not bounded; anything but two positive numbers joined
    // by a lower-case x gives the default size.
    const QStringList video = {"v1", "Clip.mp4", "video/v1.mp4", "00:01:00"};
    // The expected event keeps the first three texts and replaces the resolution by the size sent
    // on; the duration is left out.
    auto videoRow = [&same, &video](const char *name, const char *resolution, const char *size) {
        same(name, "getVideoFile", video + QStringList(resolution),
             {note("video", {video.mid(0, 3) + QStringList(size)}), "hide"});
    };
    videoRow("video 1920x1080", "1920x1080", "1920x1080");
    videoRow("video upper-case X", "1920X1080", "200x120");
    videoRow("video zero height", "1920x0", "200x120");
    videoRow("video three parts", "1920x1080x1", "200x120");
    videoRow("video empty", "", "200x120");
    videoRow("video negative width", "-1x5", "200x120");
    videoRow("video negative height", "5x-1", "200x120");
    videoRow("video no numbers", "widexhigh", "200x120");

    // The policy runs before either outcome of a third-party request.
    const QStringList app = {"g1", "Game", "app://game", "games/g1.zip"};
    const QString parameterError = boxEvent(
        QMessageBox::Warning, QStringLiteral("Unable to open file Game, parameter error!"));
    // The order here is the reverse of the other files: the panel hides first, and a refused
    // request hides it as well. Valid sizes are passed on as the text that came in, not as parsed
    // numbers.
    auto appRow = [&same, &app, &parameterError](const char *name, const char *sizes, bool valid) {
        same(name, "getThirdPartyFile", app + QStringList(sizes),
             {"hide", valid ? note("third", app + QStringList(sizes)) : parameterError});
    };
    appRow("sizes two", "800x600,1024x768", true);
    // A first width of 0 goes through, whereas the row with 800x0.5 is refused because its height
    // is below 1.
    appRow("sizes first width unchecked", "0x5,1x1", true);
    appRow("sizes third unchecked", "800x600,1024x768,junk", true);
    appRow("sizes one", "800x600", false);
    appRow("sizes second without x", "800x600,1024", false);
    appRow("sizes height below 1", "800x0.5,1x1", false);
    appRow("sizes upper-case X", "800X600,1x1", false);
    appRow("sizes empty", "", false);

    same("image address", "getUrl", {"i1", "img/photo.png"},
         {note("image", {prefixed("img/photo.png")}), "hide"});
    // An empty address ends the request at once: no image, no box, and the panel stays.
    same("image address empty", "getUrl", {"i1", ""}, {});
    // EDB files are the ones sent on later: the panel hides within the slot, and the request
    // follows from the event loop. The last field is the file name, which this slot does not
    // receive.
    row("edb address", false, "getEdbUrl", {"e1", "edb/board.edb"}, {"hide"},
        {"hide", note("edb", {"e1", prefixed("edb/board.edb"), ""})});
    same("edb address empty", "getEdbUrl", {"e1", ""}, {});
    row("edb info", false, "getEdbInfo",
        {"{\"fileId\":\"e2\",\"fileUrl\":\"edb/x.edb\",\"fileName\":\"Board\"}"}, {"hide"},
        {"hide", note("edb", {"e2", prefixed("edb/x.edb"), "Board"})});
    // An id or name that is no JSON text becomes an empty one and the request still goes out. Just
    // the address has to be a text, as the row with the number 5 shows.
    row("edb info non-string values", false, "getEdbInfo",
        {"{\"fileId\":7,\"fileUrl\":\"edb/y.edb\",\"fileName\":null}"}, {"hide"},
        {"hide", note("edb", {"", prefixed("edb/y.edb"), ""})});
    same("edb info without address", "getEdbInfo", {"{\"fileId\":\"e3\"}"}, {});
    same("edb info address not a string", "getEdbInfo", {"{\"fileUrl\":5}"}, {});
    same("edb info no json", "getEdbInfo", {"not json"}, {});
    // The JSON is valid here, but an array has no fileUrl member, so it is dropped like a text
    // that does not parse.
    same("edb info array", "getEdbInfo", {"[\"edb/x.edb\"]"}, {});
    same("edt", "getEdtUrl", {"edt/t.edt"}, {note("edt", {prefixed("edt/t.edt")}), "hide"});
    same("edt empty", "getEdtUrl", {""}, {});

    // In a master classroom images and EDB files are refused with a box, and
    // the panel stays; other requests go on as usual.
    const QStringList imageRefused = {
        boxEvent(QMessageBox::Information,
                 QStringLiteral("Cannot open image file in double teacher master classroom."))};
    const QStringList edbRefused = {
        boxEvent(QMessageBox::Information,
                 QStringLiteral("Cannot open edb file in double teacher master classroom."))};
    row("master image", true, "getUrl", {"i1", "img/photo.png"}, imageRefused, imageRefused);
    // The classroom is checked before the address. An empty address, which is dropped without a
    // word elsewhere, gets the same box here as a good one, and so does a description that is no
    // JSON.
    row("master image empty", true, "getUrl", {"i1", ""}, imageRefused, imageRefused);
    row("master edb", true, "getEdbUrl", {"e1", "edb/board.edb"}, edbRefused, edbRefused);
    row("master edb info", true, "getEdbInfo",
        {"{\"fileId\":\"e2\",\"fileUrl\":\"edb/x.edb\",\"fileName\":\"Board\"}"}, edbRefused,
        edbRefused);
    row("master edb info no json", true, "getEdbInfo", {"not json"}, edbRefused, edbRefused);
    const QStringList edt = {note("edt", {prefixed("edt/t.edt")}), "hide"};
    row("master edt", true, "getEdtUrl", {"edt/t.edt"}, edt, edt);
    const QStringList pdf = {"pdf:p1|Book.pdf|pdf/p1.pdf", "hide"};
    row("master pdf", true, "getPdfFile", {"p1", "Book.pdf", "pdf/p1.pdf"}, pdf, pdf);
}

void TestFileRequests::requests()
{
    QFETCH(bool, master);
    QFETCH(QString, slot);
    QFETCH(QStringList, args);
    QFETCH(QStringList, immediate);
    QFETCH(QStringList, eventually);

    Model::getInstance()->setMasterClassroom(master);
    // A case's refusal gets a box of its own when the host has loaded the
    // page afresh: a new page has no run of boxes behind it.
    const bool boxed = !immediate.filter(QStringLiteral("box:")).isEmpty();
    // The view still tells of the load before until the engine has started
    // the new one, which a busy machine can put off past the next cases.
    QSignalSpy loadsEnded(view(), &QWebEngineView::loadFinished);
    if (boxed)
        m_widget->reloadClouddisk();
    call(slot, args);
    // Compared before the event loop runs again, so an event that belongs to the later list would
    // fail here if it came too early.
    QCOMPARE(m_events, immediate);

    // Our own zero-delay timer, queued behind anything the slot deferred.
    bool drained = false;
    QTimer::singleShot(0, [&drained]() { drained = true; });
    // For a case that expects nothing further, the comparison below would pass at once. Waiting
    // for the timer gives a wrong late event the time to show up.
    QTRY_VERIFY(drained);
    QTRY_COMPARE(m_events, eventually);

    // Refused requests are logged like the others, with the texts as they came in and exactly
    // once.
    QCOMPARE(m_info->startingWith(QStringLiteral("@@@@@")), QStringList(entryLine(args)));
    // Every box leaves two log lines with its title and its text.
    for (const auto &box : qAsConst(m_boxes)) {
        int lines = 0;
        for (const QString &line : qAsConst(m_info->lines))
            lines += line.contains(box.first) && line.contains(box.second) ? 1 : 0;
        // The count covers the information lines that hold both title and text, so a third line
        // repeating them would fail as well.
        QCOMPARE(lines, 2);
    }
    // The page's load is over before the next test looks at the page.
    if (boxed)
        QTRY_VERIFY_WITH_TIMEOUT(!loadsEnded.isEmpty() && view()->isLoadedFinished(), 20000);
}

void TestFileRequests::slides_data()
{
    QTest::addColumn<bool>("h5");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("pages");
    // The size sent on, or none for slide data that are refused.
    QTest::addColumn<QSize>("size");

    // Both slide slots share one table and must come to the same size, although one takes its
    // numbers as texts and the other as ints.
    for (bool h5 : {false, true}) {
        auto row = [h5](const char *name, const char *width, const char *height, const char *pages,
                        const QSize &size) {
            QTest::addRow("%s %s", h5 ? "h5" : "ppt", name)
                << h5 << QString::fromLatin1(width) << QString::fromLatin1(height)
                << QString::fromLatin1(pages) << size;
        };
        // A width above 640 is brought down to 640 and the height follows in proportion: 720 * 640
        // / 1280 is 360.
        row("wide", "1280", "720", "12", QSize(640, 360));
        row("widest kept", "640", "480", "3", QSize(640, 480));
        row("narrowest kept", "210", "100", "3", QSize(210, 100));
        // The height is cut, not rounded: 100 * 640 / 641 is 99.84 and gives 99.
        row("just too wide", "641", "100", "3", QSize(640, 99));
        // A width below 210 is raised to 210, so the height grows as well: 50 * 210 / 100 is 105.
        // Widths of exactly 210 and 640 stay as they are.
        row("narrow", "100", "50", "3", QSize(210, 105));
        row("truncated", "1000", "333", "3", QSize(640, 213));
        // 10000000 * 640 does not fit 32 bits; the result does.
        row("large product", "100000", "10000000", "3", QSize(640, 64000));
        row("narrow and tall", "200", "10000000", "3", QSize(210, 10500000));
        // 2000000000 * 210 / 100 is 4200000000, more than an int holds (2147483647). The data are
        // refused although each number given fits.
        row("scaled height beyond int", "100", "2000000000", "3", QSize());
        row("zero width", "0", "720", "3", QSize());
        row("zero height", "1280", "0", "3", QSize());
        row("zero pages", "1280", "720", "0", QSize());
        row("negative width", "-1280", "720", "3", QSize());
        row("negative height", "1280", "-720", "3", QSize());
        row("negative pages", "1280", "720", "-3", QSize());
        // The lowest int has no positive counterpart of the same type, so this row would catch a
        // check that first flips the sign.
        row("smallest int height", "1280", "-2147483648", "3", QSize());
        // These values exist as texts only. The test turns texts into ints for the other slot,
        // where they would become 0 and repeat the rows above.
        if (!h5) {
            row("width no number", "wide", "720", "3", QSize());
            row("height with fraction", "1280", "720.5", "3", QSize());
            row("pages beyond int", "1280", "720", "99999999999", QSize());
            row("empty width", "", "720", "3", QSize());
        }
    }
}

void TestFileRequests::slides()
{
    QFETCH(bool, h5);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, pages);
    QFETCH(QSize, size);

    const QString id = QStringLiteral("s1");
    const QString name = QStringLiteral("Deck");
    if (h5)
        m_widget->getH5PptId(id, name, width.toInt(), height.toInt(), pages.toInt(), true,
                             QString());
    else
        m_widget->getPptId(id, name, width, height, pages);

    // An empty QSize() has sides of -1 and is not valid, which is how the table marks refused
    // data. The event has the page count as it was given and the size after scaling; a refusal
    // yields the alert alone, without hiding the panel.
    const QStringList expected = size.isValid()
        ? QStringList{note(h5 ? "h5ppt" : "ppt", {id, name, sizeText(size), pages}), "hide"}
        : QStringList(QLatin1String(kPptAlert));
    QCOMPARE(m_events, expected);
    const QString slot = QLatin1String(h5 ? "getH5PptId" : "getPptId");
    // A refusal writes two lines, the reason first and then the alert. No disk is named, because
    // no disk type has been set on the widget yet. That happens in saveInfoLoadsFolder(), which
    // runs later, so moving this test behind it would change the line.
    const QStringList failures = size.isValid()
        ? QStringList()
        : QStringList{QStringLiteral("refused {\"reason\":\"a slide size or the page count "
                                     "below 1, or a height beyond int\",\"slot\":\"%1\"}")
                          .arg(slot),
                      QStringLiteral("alert {\"text\":\"alertSystem('ppt data error!')\"}")};
    QCOMPARE(pluginFailureLines(), failures);
}

void TestFileRequests::h5Version_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("kind");
    // Nothing but the exact text "i8" selects the v8ppt kind. Case and blanks are not forgiven,
    // and the click flag makes no difference to the outcome.
    for (bool byClick : {true, false}) {
        const char *click = byClick ? "by click" : "not by click";
        QTest::addRow("i8, %s", click) << "i8" << byClick << "v8ppt";
        QTest::addRow("I8, %s", click) << "I8" << byClick << "h5ppt";
        QTest::addRow("i8 blank, %s", click) << "i8 " << byClick << "h5ppt";
        QTest::addRow("blank i8, %s", click) << " i8" << byClick << "h5ppt";
        QTest::addRow("empty, %s", click) << "" << byClick << "h5ppt";
        QTest::addRow("other, %s", click) << "i9" << byClick << "h5ppt";
    }
}

void TestFileRequests::h5Version()
{
    QFETCH(QString, version);
    QFETCH(bool, byClick);
    QFETCH(QString, kind);
    m_widget->getH5PptId(QStringLiteral("s2"), QStringLiteral("Deck"), 1280, 720, 4, byClick,
                         version);
    QCOMPARE(m_events, QStringList({kind + QStringLiteral(":s2|Deck|640x360|4"), "hide"}));
}

void TestFileRequests::h5EntryLogKeepsNumbersAndFlag()
{
    // A height of 0 is refused, yet the entry line is expected in full: it is written before the
    // check. It shows the width as 100, not the 210 it would be raised to, and the numbers and the
    // flag stand without quotes.
    m_widget->getH5PptId(QStringLiteral("s3"), QStringLiteral("Deck"), 100, 0, 3, false,
                         QStringLiteral("i8"));
    QCOMPARE(m_info->startingWith(QStringLiteral("@@@@@")),
             QStringList(QStringLiteral("@@@@@ \"s3\" \"Deck\" 100 0 3 false \"i8\"")));
}

void TestFileRequests::entryLineText_data()
{
    QTest::addColumn<QString>("text");
    // The text as the entry line shows it, on Qt 5 and Qt 6 alike.
    QTest::addColumn<QString>("shown");

    // Long texts take another road through the line than short ones.
    const QString x200(200, QLatin1Char('x'));
    // Each kind of character is tried in a short text and again with 200 plain letters joined on.
    for (const QString &tail : {QString(), x200}) {
        const char *size = tail.isEmpty() ? "short" : "long";
        // The tail is made of the letter x alone, which needs no escaping, so it looks the same in
        // the line.
        const QString quotedTail = tail;
        QTest::addRow("%s plain", size)
            << QStringLiteral("data:image/png;base64,iVBO+/=") + tail
            << QStringLiteral("\"data:image/png;base64,iVBO+/=") + quotedTail + QLatin1Char('"');
        QTest::addRow("%s quoted", size) << QStringLiteral("say \"hi\"") +
                tail << QStringLiteral("\"say \\\"hi\\\"") + tail + QLatin1Char('"');
        // Each backslash of the text is doubled in the line. The source doubles them once more,
        // for the compiler.
        QTest::addRow("%s backslashed", size) << QStringLiteral("C:\\dir\\") +
                tail << QStringLiteral("\"C:\\\\dir\\\\") + tail + QLatin1Char('"');
        QTest::addRow("%s control characters", size)
            << QStringLiteral("a\tb\nc\rd\x01\x1f\x7f\b\f") + tail
            << QStringLiteral("\"a\\tb\\nc\\rd\\u0001\\u001F\\u007F\\b\\f") + tail +
                QLatin1Char('"');
        // Letters beyond ASCII are not escaped, not even the last character, which takes two
        // 16-bit units in a QString.
        QTest::addRow("%s non-ASCII", size)
            << QString::fromUtf8("Caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80") + tail
            << QString::fromUtf8("\"Caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80") + tail +
                QLatin1Char('"');
        QTest::addRow("%s odd character at the end", size)
            << tail + QStringLiteral("x\"") << QLatin1Char('"') + tail + QStringLiteral("x\\\"\"");
        // In the short case the tail is empty, so the text is just a single quote.
        QTest::addRow("%s odd character between two plain runs", size)
            << tail + QStringLiteral("\"") + tail
            << QLatin1Char('"') + tail + QStringLiteral("\\\"") + tail + QLatin1Char('"');
    }
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('A'))
                                << QLatin1Char('"') + QString(1 << 20, QLatin1Char('A')) +
            QLatin1Char('"');
}

// The entry line of every request, whatever its texts hold: what QDebug
// writes for them, in one message from the slot itself.
void TestFileRequests::entryLineText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The text goes in as the middle argument, so that the blanks and quotes on both sides of it
    // are checked too.
    m_widget->getPdfFile(QStringLiteral("p1"), text, QStringLiteral("pdf/p1.pdf"));
    const QStringList lines = m_info->startingWith(QStringLiteral("@@@@@"));
    QCOMPARE(lines.size(), 1);
    const QString expected = QStringLiteral("@@@@@ \"p1\" ") + shown +
        QStringLiteral(" \"pdf/p1.pdf\"");
    QCOMPARE(lines.first(), expected);
    // The expected line above is written by hand; this one comes from the Qt the test runs with.
    // Comparing with both shows at once if a Qt release changes its escaping.
    QString byQDebug;
    QDebug(&byQDebug) << "@@@@@" << QStringLiteral("p1") << text << QStringLiteral("pdf/p1.pdf");
    // A message drops the space after the last item; a stream into a text keeps it.
    byQDebug.chop(1);
    QCOMPARE(lines.first(), byQDebug);
    // The message must name the slot as its origin and not a helper it calls. The spelling with
    // the return type is how GCC and Clang write a function's full signature.
    QCOMPARE(m_info->functions.value(m_info->lines.indexOf(lines.first())),
             QStringLiteral("void CloudDiskWidget::getPdfFile(QString, QString, QString)"));
}

// The whole road from a page's script: the bridge, the widget, and the alert
// back through window.myCloudDiskWindow.
void TestFileRequests::alertReachesPage()
{
    OruWebView *webView = view();
    QVERIFY(webView);
    // The table's cases loaded the page before: the document there now must
    // not pass for the one loaded here.
    bool renamed = false;
    // The callback comes after the script has run, so once the flag is set the old title is gone
    // and cannot satisfy the wait for "bridge ready".
    webView->page()->runJavaScript(QStringLiteral("document.title = 'replaced'; 1"),
                                   [&renamed](const QVariant &) { renamed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(renamed, 20000);
    // Nor may a document of a load asked for before: the call below would go
    // to a document about to be replaced.
    const QUrl page = QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/requests-page.html"));
    QSignalSpy loadsEnded(webView, &QWebEngineView::loadFinished);
    webView->loadHtml(page.toString());
    QTRY_VERIFY_WITH_TIMEOUT(!loadsEnded.isEmpty() && webView->url() == page, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(webView->title(), QStringLiteral("bridge ready"), 20000);

    // The width is no number, so the request is refused. The page puts the running number of the
    // alert and its text into its title, which lets the host see that the signal arrived.
    webView->page()->runJavaScript(
        QStringLiteral("myCloudDiskWindow.getPptId('s4', 'Deck', 'wide', '720', '3')"));
    // A busy machine may take longer than QTRY's default for the round trip.
    QTRY_COMPARE_WITH_TIMEOUT(webView->title(),
                              QStringLiteral("alert 1: alertSystem('ppt data error!')"), 20000);
    // Here the scaled height goes beyond int, as in the slides table. The refusal comes before the
    // version matters, so "i8" does not help.
    webView->page()->runJavaScript(QStringLiteral(
        "myCloudDiskWindow.getH5PptId('s5', 'Deck', 100, 2000000000, 3, true, 'i8')"));
    QTRY_COMPARE_WITH_TIMEOUT(webView->title(),
                              QStringLiteral("alert 2: alertSystem('ppt data error!')"), 20000);
    QCOMPARE(m_events, QStringList({kPptAlert, kPptAlert}));

    webView->page()->runJavaScript(
        QStringLiteral("myCloudDiskWindow.getH5PptId('s6', 'Deck', 1280, 720, 4, false, 'i8')"));
    // Two alerts are in the list already, and the accepted request adds its event and the hiding,
    // which makes four. It also shows that refusals do not block later calls.
    QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 4, 20000);
    QCOMPARE(m_events.mid(2), QStringList({"v8ppt:s6|Deck|640x360|4", "hide"}));
}

void TestFileRequests::saveInfoLoadsFolder_data()
{
    QTest::addColumn<QString>("destId");
    QTest::addColumn<quint64>("folder");
    QTest::newRow("123") << "123" << quint64(123);
    QTest::newRow("largest") << "18446744073709551615" << std::numeric_limits<quint64>::max();
    // What cannot be read as an unsigned 64-bit number is not refused but loads folder 0; a minus
    // sign counts as unreadable.
    QTest::newRow("no number") << "abc" << quint64(0);
    QTest::newRow("negative") << "-5" << quint64(0);
    QTest::newRow("empty") << "" << quint64(0);
}

void TestFileRequests::saveInfoLoadsFolder()
{
    QFETCH(QString, destId);
    QFETCH(quint64, folder);

    Model *model = Model::getInstance();
    // The course, classroom and disk numbers all differ, so a mix-up between them would show in
    // the event.
    model->setCourseId(7);
    model->setClassroomId(9);
    // A classroom type whose own page carries no lesson ids: the save
    // destination's page does all the same.
    model->setClassroomType(2);
    // The type stays at 5 for the rest of the run, and failureLines() expects that number in its
    // lines.
    m_widget->setCloudDiskType(static_cast<CLOUD_DISK_TYPE>(5));

    QString page;
    QMetaObject::Connection pages = connect(
        OruEngine::CoreEngine::instance(), &OruEngine::CoreEngine::cloudDiskPageUrlRequested, this,
        [this, &page](CLOUD_DISK_TYPE type, quint64 course, quint64 classroom, quint64 folderId,
                      const QString &url) {
            m_events << note("page",
                             {QString::number(type), QString::number(course),
                              QString::number(classroom), QString::number(folderId)});
            page = url;
        });
    // Choosing the disk type may itself have caused events, so the list is emptied right before
    // the call under test.
    m_events.clear();
    m_widget->getSaveInfo(destId, QStringLiteral("plan.edb"));
    // The connection writes to a local variable and must end with this function. It is cut, and
    // the classroom type put back, before the first comparison, because a failing one would return
    // early and skip both.
    disconnect(pages);
    model->setClassroomType(0);

    // The chosen path is announced before the folder's page is asked for. The destination is
    // passed on as the text received, while the page request has it as a number.
    QCOMPARE(m_events,
             QStringList({note("edbPath", {destId, "plan.edb"}),
                          QStringLiteral("page:5|7|9|%1").arg(folder)}));
    QTRY_COMPARE(view()->url(), QUrl::fromUserInput(page));
    // Unlike the file requests, this slot writes no entry line.
    QVERIFY(m_info->startingWith(QStringLiteral("@@@@@")).isEmpty());
}

void TestFileRequests::openBrowser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    // Only a well-formed link that is refused for its scheme is logged; an
    // address that is no link at all is dropped in silence.
    QTest::addColumn<bool>("logged");
    QTest::newRow("https") << "https://example.org/lesson?id=1" << true << false;
    QTest::newRow("http") << "http://example.org/" << true << false;
    QTest::newRow("upper-case scheme") << "HTTPS://example.org/" << true << false;
    QTest::newRow("blank in path") << "https://example.org/a b" << true << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << true;
    QTest::newRow("smb") << "smb://server/share" << false << true;
    // Without a scheme this still parses as a relative address, so it counts as a well-formed link
    // with the wrong scheme and is logged.
    QTest::newRow("no scheme") << "example.org" << false << true;
    // The opening bracket of the address is never closed, which makes the URL invalid even in
    // tolerant mode.
    QTest::newRow("invalid") << "http://[::1" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

// The plugin's own info lines; the host's web page logs what it hands off.
QStringList TestFileRequests::pluginLines() const
{
    QStringList lines;
    for (int i = 0; i < m_info->lines.size(); ++i) {
        if (m_info->categories.at(i) == QLatin1String("classroom.clouddisk"))
            lines << m_info->lines.at(i);
    }
    return lines;
}

void TestFileRequests::openBrowser()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QFETCH(bool, logged);
    m_widget->openBrowser(url);
    // The expected link is parsed in tolerant mode, so that the row with a blank in its path gives
    // a valid URL to compare with.
    QCOMPARE(m_urls->links, opened ? QList<QUrl>({QUrl(url, QUrl::TolerantMode)}) : QList<QUrl>());
    // A refused link leaves at most one log line and nothing for the user.
    if (logged) {
        QCOMPARE(pluginLines().size(), 1);
        QVERIFY2(
            pluginLines().first().startsWith(QLatin1String("---classroom clouddisk print: ")) &&
                pluginLines().first().endsWith(QLatin1Char(' ') + quoted(url)),
            qPrintable(pluginLines().first()));
    } else {
        QCOMPARE(pluginLines(), QStringList());
    }
    // No "hide" is expected either: opening a link leaves the panel as it is.
    QCOMPARE(m_events, QStringList());
    QVERIFY(m_boxes.isEmpty());
}

void TestFileRequests::failureLines_data()
{
    QTest::addColumn<bool>("master");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("args");
    // The reason of the one refusal, or empty for a request that goes out.
    QTest::addColumn<QString>("reason");

    const QString empty = QStringLiteral("empty address");
    const QString master = QStringLiteral("in the master classroom of a double-teacher class");
    auto row = [](const char *name, bool inMaster, const char *slot, const QStringList &args,
                  const QString &reason) {
        QTest::newRow(name) << inMaster << QString::fromLatin1(slot) << args << reason;
    };
    row("pdf goes out", false, "getPdfFile", {"p1", "Book.pdf", "pdf/p1.pdf"}, QString());
    row("image goes out", false, "getUrl", {"i1", "img/photo.png"}, QString());
    row("edt goes out", false, "getEdtUrl", {"edt/t.edt"}, QString());
    row("link goes out", false, "openBrowser", {"https://example.org/"}, QString());
    // A resolution that cannot be read is replaced by the default size, so the request goes out
    // and leaves no failure line.
    row("video with a bad resolution goes out", false, "getVideoFile",
        {"v1", "Clip.mp4", "video/v1.mp4", "00:01:00", "wide"}, QString());
    row("application sizes", false, "getThirdPartyFile",
        {"g1", "Game", "app://game", "games/g1.zip", "800x600"},
        QStringLiteral("widgetSize is no list of at least two application sizes"));
    row("image address empty", false, "getUrl", {"i1", ""}, empty);
    row("edb address empty", false, "getEdbUrl", {"e1", ""}, empty);
    row("edt address empty", false, "getEdtUrl", {""}, empty);
    row("edb info no json", false, "getEdbInfo", {"not json"},
        QStringLiteral("no fileUrl text in the description"));
    row("edb info address not a string", false, "getEdbInfo", {"{\"fileUrl\":5}"},
        QStringLiteral("no fileUrl text in the description"));
    row("master image", true, "getUrl", {"i1", "img/photo.png"}, master);
    row("master edb", true, "getEdbUrl", {"e1", "edb/board.edb"}, master);
    // The description is no JSON as well, but the classroom is checked first and gives the reason.
    row("master edb info", true, "getEdbInfo", {"not json"}, master);
    row("link of another scheme", false, "openBrowser", {"file:///etc/passwd"},
        QStringLiteral("not an http or https address"));
    row("link without scheme", false, "openBrowser", {"example.org"},
        QStringLiteral("not an http or https address"));
    row("link invalid", false, "openBrowser", {"http://[::1"}, QStringLiteral("invalid address"));
    row("link empty", false, "openBrowser", {""}, QStringLiteral("invalid address"));
}

// Every request the plugin turns down leaves one warning line for the host's
// event log, naming the slot, why and the disk of the page that asked (5
// here); a request that goes out leaves none.
void TestFileRequests::failureLines()
{
    QFETCH(bool, master);
    QFETCH(QString, slot);
    QFETCH(QStringList, args);
    QFETCH(QString, reason);

    Model::getInstance()->setMasterClassroom(master);
    // Just the log is compared here, not the boxes. The fresh page that requests() loads before a
    // case with a box is therefore not needed.
    call(slot, args);
    // The whole line is compared, so the order of the fields counts too. The number 5 is the disk
    // type that saveInfoLoadsFolder() set earlier in the run; run alone, without that test before
    // it, this one would find another line.
    const QStringList expected = reason.isEmpty()
        ? QStringList()
        : QStringList(QStringLiteral("refused {\"disk\":5,\"reason\":\"%1\",\"slot\":\"%2\"}")
                          .arg(reason, slot));
    QCOMPARE(pluginFailureLines(), expected);
}

QTEST_MAIN(TestFileRequests)
#include "tst_filerequests.moc"
