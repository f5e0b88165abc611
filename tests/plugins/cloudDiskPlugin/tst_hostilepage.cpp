// A page widget against a page that sends the bridge wrong types, wrong
// argument counts, huge and odd texts and bursts of calls: the process and
// the page survive, and every request that goes out is one the rules allow.
//
// What the web channel makes of the page's values is written beside the
// bridge, in cloudwebbridge.h; the cases below hold it to that. Qt 6's
// channel converts some values that Qt 5's refuses, so a row may give more
// on Qt 6 than on Qt 5, never something else: each such row names the calls
// with plain, well-typed arguments that give what Qt 6 gives, and the test
// makes those calls too, on either Qt.

#include "clouddiskpagetest.h"
#include "clouddiskrequestlog.h"
#include "clouddiskwidget.h"
#include "coreengine.h"
#include "testdesktop.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "testlog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

using CloudDiskRequestLog::note;
using CloudDiskRequestLog::shown;

namespace {

const char kPrefix[] = "https://files.example/";
const char kPptAlert[] = "alert:alertSystem('ppt data error!')";
const char kLessonInfo[] = "{\"identity\":\"1\",\"sid\":\"0\"}";
const int kHugeLength = 3 * 1024 * 1024;
// Qt 6's web channel converts what Qt 5's refuses (see above).
constexpr bool kQt6Channel = QT_VERSION >= QT_VERSION_CHECK(6, 0, 0);

QString huge()
{
    return QString(kHugeLength, QLatin1Char('x'));
}

// Runs the event loop until done() holds or the time is up. QTest's waits
// sleep between passes of the loop, which would let only one of the page's
// queued calls through per pass; this never sleeps.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    // The condition is asked before the clock, so a result that is already there costs no pass of
    // the event loop.
    QElapsedTimer clock;
    clock.start();
    while (!done() && !clock.hasExpired(timeoutMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // Asked once more after the loop, so a result that arrives in the very last pass still counts
    // although the time is up.
    return done();
}

// LinkCatcher is set up for these schemes only. The row "links of other schemes" expects no link
// event, and it can notice an opened link only if its scheme is listed here.
const char *const kLinkSchemes[] = {"http", "https", "file", "javascript", "smb", "data"};

} // namespace

using namespace CloudDiskPageTest;

class TestHostilePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void hostileCalls_data();
    void hostileCalls();
    void flagConversion_data();
    void flagConversion();
    void saveInfoFolder_data();
    void saveInfoFolder();
    void burstOfRefusals();

private:
    void record();
    void loadPage();
    // The result of a script, or an invalid QVariant if the page never answered.
    QVariant page(const QString &script) const;
    bool waitForPage(const QString &expression, const QVariant &expected);
    // Runs the page's script and waits for its lesson round trip; the events
    // of the page's alerts follow the widget's own.
    void runCase(const QString &script);
    // Has the page make calls, JavaScript statements on the bridge b, as
    // runCase does.
    void runCalls(const QString &calls);

    // The request slots' entry lines, long ones as their length and digest.
    QStringList entryLines() const;

    QTemporaryDir m_dir;
    // Has no parent, so cleanupTestCase() deletes it.
    CloudDiskWidget *m_widget = nullptr;
    // Each entry is a plain "hide" or a text made by note(). The message box handler, the link
    // catcher and the recorder all append here, which keeps their relative order.
    QStringList m_events;
    QScopedPointer<TestLog::LogLines> m_log;
    QScopedPointer<TestDesktop::LinkCatcher> m_links;
};

void TestHostilePage::initTestCase()
{
    // Qt can carry an enum in a queued signal only when its type is registered, and
    // cloudDiskPageUrlRequested has an argument of this type.
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    QVERIFY(m_dir.isValid());
    // Moves the settings to a temporary file before init() writes the close policy, so a run does
    // not change the settings of whoever runs it.
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    resetHost(localPage("hostile-page.html"));
    OruEngine::CoreEngine::instance()->setCloudDiskUrlPrefix(QLatin1String(kPrefix));

    m_log.reset(new TestLog::LogLines(QStringLiteral("@@@@@")));
    // Nobody is there to answer a box during the run. The handler below records what was shown.
    OruMessageBox::setAutoClose(true);
    OruMessageBox::setShownHandler(
        [this](QMessageBox::Icon icon, const QString &, const QString &text) {
            // The icon goes in as its number, so a warning starts with 2 and an information box
            // with 1. The argument between icon and text is not recorded.
            m_events << note("box", {QString::number(int(icon)), text});
        });
    QStringList schemes;
    for (const char *scheme : kLinkSchemes)
        schemes << QLatin1String(scheme);
    m_links.reset(new TestDesktop::LinkCatcher(schemes));
    connect(m_links.data(), &TestDesktop::LinkCatcher::opened, this,
            [this](const QUrl &url) { m_events << note("link", {url.toString()}); });

    m_widget = new CloudDiskWidget(nullptr);
    m_widget->resize(640, 480);
    m_widget->show();
    // Connected before the page loads. Whatever the loading itself records is thrown away by
    // init() before the first row.
    record();
    loadPage();
}

void TestHostilePage::cleanupTestCase()
{
    m_links.reset();
    // The handler captures this object, so it must not stay set once the test object is gone.
    OruMessageBox::setShownHandler(nullptr);
    OruMessageBox::setAutoClose(false);
    Model::getInstance()->setMasterClassroom(false);
    delete m_widget;
    m_log.reset();
}

void TestHostilePage::init()
{
    // Each case's refusals get boxes of their own: a page the host loads
    // afresh has no run of boxes behind it.
    page(QStringLiteral("document.title = 'reloading'"));
    loadPage();
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysClose"));
    Model::getInstance()->setMasterClassroom(false);
    m_events.clear();
    m_log->clear();
}

QStringList TestHostilePage::entryLines() const
{
    QStringList lines;
    for (const QString &line : m_log->startingWith(QStringLiteral("@@@@@")))
        lines << shown(line);
    return lines;
}

QVariant TestHostilePage::page(const QString &script) const
{
    // The callback can still run after the wait below has given up and this function has returned.
    // Sharing ownership keeps both values alive for it, where references to locals would dangle.
    auto result = std::make_shared<QVariant>();
    auto finished = std::make_shared<bool>(false);
    m_widget->findChild<OruWebView *>()->page()->runJavaScript(
        script, [result, finished](const QVariant &value) {
            *result = value;
            *finished = true;
        });
    // The outcome needs no check: after a timeout the result is still the invalid QVariant it
    // began as. A script that ends in undefined looks the same to the caller, so scripts given to
    // runCase() must return a value.
    spinUntil([finished] { return *finished; }, 20000);
    return *result;
}

bool TestHostilePage::waitForPage(const QString &expression, const QVariant &expected)
{
    // The clock is read only between round trips, and page() may itself wait 20 seconds. A page
    // that stops answering can therefore hold this for up to about 40 seconds.
    QElapsedTimer clock;
    clock.start();
    while (page(expression) != expected) {
        if (clock.hasExpired(20000))
            return false;
    }
    return true;
}

void TestHostilePage::loadPage()
{
    m_widget->setCloudDiskType(MY_CLOUD_DISK);
    QVERIFY(waitForPage(QStringLiteral("document.title"), QStringLiteral("ready")));
}

// Everything that leaves the widget, in one list, in order. The page's
// alerts are read from the page itself, after the widget's own events.
void TestHostilePage::record()
{
    CloudDiskRequestLog::record(m_widget, this, &m_events, CloudDiskRequestLog::MyDiskShown);
    connect(OruEngine::CoreEngine::instance(), &OruEngine::CoreEngine::cloudDiskPageUrlRequested,
            this, [this](CLOUD_DISK_TYPE, quint64, quint64, quint64 folder, const QString &) {
                // Only the folder is kept of the numbers in the signal, since that is what
                // saveInfoFolder() derives from the page's text.
                m_events << note("page", {QString::number(folder)});
            });
}

void TestHostilePage::runCase(const QString &script)
{
    // The script has to return the value of rounds from before its lesson answer comes in. If it
    // returns 4, the wait below is for 5.
    const QVariant before = page(script);
    QVERIFY2(before.isValid(), "the page did not answer");
    QVERIFY(waitForPage(QStringLiteral("rounds"), before.toInt() + 1));
    // The lesson information still comes back right after the attack.
    QCOMPARE(page(QStringLiteral("lesson")).toString(), QLatin1String(kLessonInfo));
    // Deferred EDB openings run on the next pass of the event loop.
    QCoreApplication::processEvents();
    // splice(0) hands over all alerts and empties the page's array in one step, so the next case
    // on the same page starts with none.
    const QStringList alerts = page(QStringLiteral("alerts.splice(0)")).toStringList();
    for (const QString &alert : alerts)
        m_events << note("alert", {alert});
    // Asked after every case, not just those that send script-like text, because the page lives on
    // and a late run would show in a later row.
    QCOMPARE(page(QStringLiteral("scriptRuns")).toInt(), 0);
}

void TestHostilePage::runCalls(const QString &calls)
{
    runCase(QStringLiteral("perform(function (b) { %1; })").arg(calls));
}

void TestHostilePage::hostileCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("master");
    // How many times a request slot of the widget was entered.
    QTest::addColumn<int>("entries");
    QTest::addColumn<QStringList>("expected");
    // Names of the errors that the page's own calls threw.
    QTest::addColumn<QStringList>("errors");
    // Calls with plain, well-typed arguments that give what Qt 6 gives for
    // the row, or empty; what they give.
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("plainEntries");
    QTest::addColumn<QStringList>("plainExpected");

    struct Outcome
    {
        int entries;
        QStringList expected;
        QStringList errors;
    };
    auto addRow = [](const QString &title, const char *name, bool master, const Outcome &qt5,
                     const Outcome &qt6, const char *plain) {
        const Outcome &outcome = kQt6Channel ? qt6 : qt5;
        QTest::newRow(qPrintable(title))
            << QString::fromLatin1(name) << master << outcome.entries << outcome.expected
            << outcome.errors << QString::fromLatin1(plain) << qt6.entries << qt6.expected;
    };
    auto row = [addRow](const char *name, int entries, const QStringList &expected,
                        const QStringList &errors = QStringList()) {
        const Outcome outcome{entries, expected, errors};
        addRow(QLatin1String(name), name, false, outcome, outcome, "");
    };
    // A row that the two web channels convert differently.
    auto convertedRow = [addRow](const char *name, const Outcome &qt5, const Outcome &qt6,
                                 const char *plain) {
        addRow(QLatin1String(name), name, false, qt5, qt6, plain);
    };
    const auto masterTitle = [](const char *name) {
        return QStringLiteral("master: %1").arg(QLatin1String(name));
    };
    auto masterRow = [addRow, masterTitle](const char *name, int entries,
                                           const QStringList &expected) {
        const Outcome outcome{entries, expected, {}};
        addRow(masterTitle(name), name, true, outcome, outcome, "");
    };
    auto convertedMasterRow = [addRow, masterTitle](const char *name, const Outcome &qt5,
                                                    const Outcome &qt6, const char *plain) {
        addRow(masterTitle(name), name, true, qt5, qt6, plain);
    };
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString lone = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b");
    const QString rtl = QString(QChar(0x202e)) + QStringLiteral("dcba") + QChar(0x200f);
    const QString scriptLike = QStringLiteral("');alert(1);//");
    const QString tags = QStringLiteral("<script>alert(1)</script>");
    const QString parameterError = QStringLiteral("Unable to open file %1, parameter error!");
    const QString badSizes = note(
        "box", {QString::number(QMessageBox::Warning), parameterError.arg(QLatin1String("n"))});
    const QString edbRefusal = note(
        "box",
        {QString::number(QMessageBox::Information),
         QStringLiteral("Cannot open edb file in double teacher master classroom.")});
    const QString imageRefusal = note(
        "box",
        {QString::number(QMessageBox::Information),
         QStringLiteral("Cannot open image file in double teacher master classroom.")});
    auto third = [](const char *sizes) {
        return note("third", {"t", "n", "a", "u", QLatin1String(sizes)});
    };
    auto video = [](const char *size) {
        return note("video", {"v", "n", "u", size});
    };

    row("texts as numbers", 1, {note("pdf", {"7", "0.5", "-3"}), "hide"});
    row("texts as large numbers", 1,
        {note("text", {"1e+21", "123456789012", "2147483648"}), "hide"});
    row("texts as flags", 1, {note("pdf", {"true", "false", "true"}), "hide"});
    row("texts as null and undefined", 1, {note("pdf", {"", "", "u"}), "hide"});
    row("texts as NaN and Infinity", 1, {note("pdf", {"", "", ""}), "hide"});
    convertedRow("texts as objects and arrays", {0, {}, {}},
                 {1, {note("pdf", {"", "", ""}), "hide"}, {}}, "b.getPdfFile('', '', '')");
    convertedRow("texts as the bridge itself", {0, {}, {}},
                 {1, {note("text", {"", "n", "u"}), "hide"}, {}}, "b.getTextFile('', 'n', 'u')");
    row("too few arguments", 0, {});
    row("too many arguments", 0, {});
    row("a cyclic object", 0, {}, {"TypeError"});
    // Nothing reaches the bridge on either Qt; only the page's script sees
    // the difference.
    convertedRow("a deeply nested value", {0, {}, {"TypeError"}}, {0, {}, {}}, "");

    row("NUL, lone surrogate, RTL", 1, {note("edurl", {nul, lone, rtl}), "hide"});
    row("markers and script-like text", 1,
        {note("audio", {"%1%2", scriptLike, tags, "%1%2"}), "hide"});
    row("huge text", 1, {note("imageData", {huge()}), "hide"});

    row("slide texts as numbers", 1, {note("ppt", {"p", "n", "640x360", "12"}), "hide"});
    // "1280.9" is no whole number: bad slide data.
    row("slide texts as fractions", 1, {kPptAlert});
    row("slide texts as flags", 1, {kPptAlert});
    row("slide texts as null", 1, {kPptAlert});
    convertedRow("slide texts as objects", {0, {}, {}}, {1, {kPptAlert}, {}},
                 "b.getPptId('p', 'n', '', '', '12')");
    row("slide texts negative", 1, {kPptAlert});
    row("slide texts huge", 1, {kPptAlert});
    row("slide texts beyond int", 1, {kPptAlert});
    row("slide texts exponent", 1, {kPptAlert});
    row("slide texts with blanks", 1, {note("ppt", {"p", "n", "640x480", "3"}), "hide"});
    row("slide texts script-like", 1, {kPptAlert});
    row("slide texts too few", 0, {});
    row("slide texts too many", 0, {});

    row("h5 ints as texts", 1, {note("v8ppt", {"h", "n", "640x360", "12"}), "hide"});
    row("h5 ints as non-numbers", 1, {kPptAlert});
    // 640.4 rounds to 640, 100.5 to 101 and 2.5 to 3.
    row("h5 ints as fractions", 1, {note("h5ppt", {"h", "n", "640x101", "3"}), "hide"});
    row("h5 ints negative fractions", 1, {kPptAlert});
    convertedRow("h5 ints as null", {0, {}, {}}, {1, {kPptAlert}, {}},
                 "b.getH5PptId('h', 'n', 0, 720, 1, false, '')");
    row("h5 ints as flags", 1, {note("h5ppt", {"h", "n", "640x360", "1"}), "hide"});
    convertedRow("h5 ints as NaN and Infinity", {0, {}, {}}, {1, {kPptAlert}, {}},
                 "b.getH5PptId('h', 'n', 0, 0, 1, false, '')");
    convertedRow("h5 ints as objects", {0, {}, {}}, {1, {kPptAlert}, {}},
                 "b.getH5PptId('h', 'n', 0, 0, 1, false, '')");
    row("h5 ints negative", 1, {kPptAlert});
    row("h5 ints at the limits", 1, {note("h5ppt", {"h", "n", "640x640", "2147483647"}), "hide"});
    row("h5 ints overflow the product", 1, {note("h5ppt", {"h", "n", "640x320", "1"}), "hide"});
    // The web channel cuts 4294967936 to 640 before the widget sees it.
    row("h5 ints beyond int wrap", 1, {note("h5ppt", {"h", "n", "640x480", "1"}), "hide"});
    row("h5 ints huge", 1, {kPptAlert});
    // An array is no text: Qt 5 drops the call and Qt 6 passes the empty
    // text, so it cannot pass for "i8".
    convertedRow("h5 version not a text", {0, {}, {}},
                 {1, {note("h5ppt", {"h", "n", "640x480", "1"}), "hide"}, {}},
                 "b.getH5PptId('h', 'n', 640, 480, 1, false, '')");
    row("h5 version huge", 1, {note("h5ppt", {"h", "n", "640x480", "1"}), "hide"});
    row("h5 too few", 0, {});

    row("video resolution as a number", 1, {video("200x120"), "hide"});
    row("video resolution exponent", 1, {video("200x120"), "hide"});
    row("video resolution NaN", 1, {video("200x120"), "hide"});
    row("video resolution negative", 1, {video("200x120"), "hide"});
    row("video resolution beyond int", 1, {video("200x120"), "hide"});
    row("video resolution only x", 1, {video("200x120"), "hide"});
    row("video resolution huge", 1, {video("200x120"), "hide"});

    // A height that does not convert, or converts to no finite number, reads
    // as 0.
    row("third party 1e400", 1, {"hide", badSizes});
    row("third party x,x", 1, {"hide", badSizes});
    row("third party NaN", 1, {"hide", badSizes});
    row("third party inf", 1, {"hide", badSizes});
    row("third party comma only", 1, {"hide", badSizes});
    row("third party as a number", 1, {"hide", badSizes});
    convertedRow("third party as an object", {0, {}, {}}, {1, {"hide", badSizes}, {}},
                 "b.getThirdPartyFile('t', 'n', 'a', 'u', '')");
    row("third party markers in the name", 1,
        {"hide",
         note("box",
              {QString::number(QMessageBox::Warning), parameterError.arg(QLatin1String("%1%2"))})});
    row("third party script-like name", 1,
        {"hide",
         note("box", {QString::number(QMessageBox::Warning), parameterError.arg(scriptLike)})});
    // -1.5 is cut to -1, which is not 0.
    row("third party fractions", 1, {"hide", third("9x1.9,9x-1.5")});

    // null is the empty text and the number 0 is "0"; the call with an object
    // is dropped (Qt 5) or gets the empty text (Qt 6).
    const QStringList imageZero = {note("image", {QLatin1String(kPrefix) + QLatin1String("0")}),
                                   "hide"};
    convertedRow("image address not a text", {2, imageZero, {}}, {3, imageZero, {}},
                 "b.getUrl('i', ''); b.getUrl('i', ''); b.getUrl('i', '0')");
    row("image address script-like", 1,
        {note("image", {QLatin1String(kPrefix) + scriptLike}), "hide"});
    const QStringList edbFalse = {
        "hide", note("edb", {"e", QLatin1String(kPrefix) + QLatin1String("false"), ""})};
    convertedRow("edb address not a text", {2, edbFalse, {}}, {3, edbFalse, {}},
                 "b.getEdbUrl('e', ''); b.getEdbUrl('e', ''); b.getEdbUrl('e', 'false')");
    row("edb address huge", 1,
        {"hide", note("edb", {"%1%2", QLatin1String(kPrefix) + huge(), ""})});
    convertedRow("edt address not a text", {2, {}, {}}, {3, {}, {}},
                 "b.getEdtUrl(''); b.getEdtUrl(''); b.getEdtUrl('')");
    row("edt address number", 1,
        {note("edt", {QLatin1String(kPrefix) + QLatin1String("0")}), "hide"});

    row("edb info nested text", 1, {});
    row("edb info huge", 1, {"hide", note("edb", {"i", QLatin1String(kPrefix) + "u", "n"})});
    row("edb info wrong value types", 1, {});
    row("edb info not an object", 4, {});
    convertedRow("edb info as an object", {0, {}, {}}, {1, {}, {}}, "b.getEdbInfo('')");
    row("edb info odd texts", 1,
        {"hide", note("edb", {nul, QLatin1String(kPrefix) + scriptLike, lone})});
    row("edb info trailing junk", 1, {});

    // openBrowser writes no entry line.
    row("links of other schemes", 0, {});
    row("link with script-like text", 0,
        {note("link", {QStringLiteral("https://example.org/") + scriptLike})});
    row("no-argument slots with arguments", 0, {});

    // A run of refusals gets two boxes; the later ones only their event line.
    convertedMasterRow("image address not a text", {2, {imageRefusal, imageRefusal}, {}},
                       {3, {imageRefusal, imageRefusal}, {}},
                       "b.getUrl('i', ''); b.getUrl('i', ''); b.getUrl('i', '0')");
    masterRow("edb address huge", 1, {edbRefusal});
    masterRow("edb info nested text", 1, {edbRefusal});
    masterRow("edb info not an object", 4, {edbRefusal, edbRefusal});
    // Refused slots run no close policy; others are not refused.
    masterRow("edt address number", 1,
              {note("edt", {QLatin1String(kPrefix) + QLatin1String("0")}), "hide"});

    QStringList burst;
    QStringList burstAlerts;
    for (int i = 0; i < 3000; i += 2) {
        burst << note("text", {QString::number(i), "n", "u"}) << "hide";
        burstAlerts << kPptAlert;
    }
    row("burst", 3000, burst + burstAlerts);
}

void TestHostilePage::hostileCalls()
{
    QFETCH(QString, name);
    QFETCH(bool, master);
    QFETCH(int, entries);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, errors);
    QFETCH(QString, plain);
    QFETCH(int, plainEntries);
    QFETCH(QStringList, plainExpected);

    Model::getInstance()->setMasterClassroom(master);
    page(QStringLiteral("errors = []"));
    runCase(QStringLiteral("run('%1')").arg(name));
    QCOMPARE(m_events, expected);
    QCOMPARE(entryLines().size(), entries);
    QCOMPARE(page(QStringLiteral("errors")).toStringList(), errors);
    if (plain.isEmpty())
        return;

    // What Qt 6 makes of the row, a page can ask for with plain arguments.
    init();
    Model::getInstance()->setMasterClassroom(master);
    runCalls(plain);
    QCOMPARE(m_events, plainExpected);
    QCOMPARE(entryLines().size(), plainEntries);
    QCOMPARE(page(QStringLiteral("errors")).toStringList(), QStringList());
}

void TestHostilePage::flagConversion_data()
{
    QTest::addColumn<QString>("byClick");
    // The entry line's flag, or empty when the call never reached the widget.
    QTest::addColumn<QString>("logged");

    // What cannot be a flag: Qt 5 drops the call, Qt 6 passes false.
    const char *const notAFlag = kQt6Channel ? "false" : "";

    QTest::newRow("text false") << "'false'"
                                << "false";
    QTest::newRow("text 0") << "'0'"
                            << "false";
    QTest::newRow("empty text") << "''"
                                << "false";
    QTest::newRow("text no") << "'no'"
                             << "true";
    QTest::newRow("number 0") << "0"
                              << "false";
    QTest::newRow("number 0.5") << "0.5"
                                << "true";
    QTest::newRow("null") << "null" << notAFlag;
    QTest::newRow("undefined") << "undefined" << notAFlag;
    QTest::newRow("object") << "{}" << notAFlag;
}

// The flag is only written to the entry line; it never changes the request.
void TestHostilePage::flagConversion()
{
    QFETCH(QString, byClick);
    QFETCH(QString, logged);

    runCalls(QStringLiteral("b.getH5PptId('h', 'n', 300, 200, 4, %1, 'i8')").arg(byClick));
    if (logged.isEmpty()) {
        QCOMPARE(m_events, QStringList());
        QCOMPARE(entryLines(), QStringList());
        return;
    }
    QCOMPARE(m_events, QStringList({note("v8ppt", {"h", "n", "300x200", "4"}), "hide"}));
    QCOMPARE(entryLines(),
             QStringList(QStringLiteral("@@@@@ \"h\" \"n\" 300 200 4 %1 \"i8\"").arg(logged)));
}

void TestHostilePage::saveInfoFolder_data()
{
    QTest::addColumn<QString>("destId");
    QTest::addColumn<QString>("savePath");
    // The folder of the page loaded next, or empty when the call never
    // reached the widget.
    QTest::addColumn<QString>("folder");

    QTest::newRow("number") << "123"
                            << "123"
                            << "123";
    QTest::newRow("text with blanks") << "' 123 '"
                                      << " 123 "
                                      << "123";
    QTest::newRow("negative") << "'-1'"
                              << "-1"
                              << "0";
    QTest::newRow("beyond 64 bits") << "'18446744073709551616'"
                                    << "18446744073709551616"
                                    << "0";
    QTest::newRow("largest") << "'18446744073709551615'"
                             << "18446744073709551615"
                             << "18446744073709551615";
    QTest::newRow("exponent") << "1e21"
                              << "1e+21"
                              << "0";
    QTest::newRow("null") << "null"
                          << ""
                          << "0";
    QTest::newRow("empty text") << "''"
                                << ""
                                << "0";
    // Qt 5 drops the call; Qt 6 passes the empty text, as a page may itself.
    QTest::newRow("object") << "{}"
                            << "" << (kQt6Channel ? "0" : "");
    QTest::newRow("script-like") << "\"');alert(1);//\""
                                 << "');alert(1);//"
                                 << "0";
}

// The page is replaced by the folder's page; the bridge is there again.
void TestHostilePage::saveInfoFolder()
{
    QFETCH(QString, destId);
    QFETCH(QString, savePath);
    QFETCH(QString, folder);

    if (folder.isEmpty()) {
        const QUrl before = m_widget->findChild<OruWebView *>()->url();
        runCalls(QStringLiteral("b.getSaveInfo(%1, 'f')").arg(destId));
        QCOMPARE(m_events, QStringList());
        QCOMPARE(m_widget->findChild<OruWebView *>()->url(), before);
        QCOMPARE(entryLines().size(), 0);
        return;
    }
    page(QStringLiteral(
             "document.title = 'leaving'; window.myCloudDiskWindow.getSaveInfo(%1, 'f'); 0")
             .arg(destId));
    QVERIFY(waitForPage(QStringLiteral("document.title"), QStringLiteral("ready")));
    QCOMPARE(m_events, QStringList({note("edbPath", {savePath, "f"}), note("page", {folder})}));
    const QUrlQuery query(m_widget->findChild<OruWebView *>()->url());
    QCOMPARE(query.queryItemValue(QStringLiteral("folder")), folder);
    QCOMPARE(entryLines().size(), 0);
    runCase(QStringLiteral("run('texts as numbers')"));
}

// A burst of refused requests: each call is told and runs its close
// policy, but no box comes while one is up, nor after the second of a run.
void TestHostilePage::burstOfRefusals()
{
    const int calls = 500;
    TestLog::LogLines refusals(QStringLiteral("refused {"), {QtWarningMsg},
                               TestLog::LogLines::HoldBack);
    runCalls(QStringLiteral("for (var i = 0; i < %1; ++i)"
                            " b.getThirdPartyFile('t', String(i), 'a', 'u', 'x,x')")
                 .arg(calls));
    QCOMPARE(entryLines().size(), calls);
    QCOMPARE(m_events.count(QStringLiteral("hide")), calls);
    QStringList boxes;
    for (const QString &e : qAsConst(m_events)) {
        if (e.startsWith(QLatin1String("box:")))
            boxes << e;
    }
    QVERIFY2(boxes.size() >= 1 && boxes.size() <= 2, qPrintable(boxes.join(QLatin1Char('\n'))));
    QCOMPARE(refusals.lines.size(), calls);
    QSet<QString> distinct;
    for (int i = 0; i < calls; ++i)
        distinct << note("box",
                         {QString::number(QMessageBox::Warning),
                          QStringLiteral("Unable to open file %1, parameter error!").arg(i)});
    for (const QString &box : qAsConst(boxes))
        QVERIFY2(distinct.contains(box), qPrintable(box));
    QVERIFY(m_events.first() == QLatin1String("hide"));
}

QTEST_MAIN(TestHostilePage)
#include "tst_hostilepage.moc"
