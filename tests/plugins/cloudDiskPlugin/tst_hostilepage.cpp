// A page widget against a page that sends the bridge wrong types, wrong
// argument counts, huge and odd texts and bursts of calls: the process and
// the page survive, and every request that goes out is one the rules allow.
//
// What the web channel makes of the page's values is written beside the
// bridge, in cloudwebbridge.h; the cases below hold it to that.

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
// Written out in the form that note() gives an alert in runCase(), so it can stand in an expected
// list beside the entries built with note().
const char kPptAlert[] = "alert:alertSystem('ppt data error!')";
const char kLessonInfo[] = "{\"identity\":\"1\",\"sid\":\"0\"}";
// 3 * 1024 * 1024 is 3145728 characters. The page has to send a text of just this length, since
// the expected entries of the huge rows are built from huge().
const int kHugeLength = 3 * 1024 * 1024;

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

// One widget and one page serve all cases. record() ties the widget's signals to m_events, then a
// case lets the page's script call the bridge through runCase(), which waits for a lesson answer
// as proof that the calls before it were handled. The case then compares m_events, in order, with
// what its row allows, and counts the entry lines in m_log to tell a call that was dropped on the
// way from one that reached a slot and was refused there. init() empties both records before every
// row.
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
    // Asks the page for the expression again and again until it equals the expected value. False
    // means that the time ran out.
    bool waitForPage(const QString &expression, const QVariant &expected);
    // Runs the page's script and waits for its lesson round trip; the events
    // of the page's alerts follow the widget's own.
    void runCase(const QString &script);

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
    // With this policy an accepted request is accompanied by a "hide" event, and the expected
    // lists count on it. Without the setting nearly every row would compare differently.
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysClose"));
    // A master row or a failed case may have left the flag on.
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

// The name column goes into the page's run('...') call, so every row name must be a case that the
// page knows. A row passes only if events, entry lines and page errors all match.
void TestHostilePage::hostileCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("master");
    // How many times a request slot of the widget was entered.
    QTest::addColumn<int>("entries");
    // The complete list of events in order. An empty list means that nothing at all may leave the
    // widget.
    QTest::addColumn<QStringList>("expected");
    // Names of the errors that the page's own calls threw.
    QTest::addColumn<QStringList>("errors");

    auto row = [](const char *name, int entries, const QStringList &expected,
                  const QStringList &errors = QStringList()) {
        QTest::newRow(name) << QString::fromLatin1(name) << false << entries << expected << errors;
    };
    auto masterRow = [](const char *name, int entries, const QStringList &expected) {
        // The prefix keeps the row titles distinct, while the name column stays bare. "master: edb
        // address huge" thus runs the page's case "edb address huge" again with the master flag
        // on.
        QTest::newRow(qPrintable(QStringLiteral("master: %1").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << true << entries << expected << QStringList();
    };
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // 0xd800 is the first half of a surrogate pair with no second half, so this is not well-formed
    // UTF-16. The rows that use it expect it to arrive unchanged.
    const QString lone = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b");
    // 0x202e is the right-to-left override and 0x200f the right-to-left mark. Both are invisible,
    // so a lost one would show only in the comparison.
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

    // Zero entries in a row means that the call never reached a slot. One entry with an alert or a
    // box means that the slot ran and refused it.
    row("texts as numbers", 1, {note("pdf", {"7", "0.5", "-3"}), "hide"});
    // Numbers arrive in the form JavaScript prints them. 1e21 gets an exponent, while 2147483648,
    // one more than the largest int, stays exact because it travels as text.
    row("texts as large numbers", 1,
        {note("text", {"1e+21", "123456789012", "2147483648"}), "hide"});
    row("texts as flags", 1, {note("pdf", {"true", "false", "true"}), "hide"});
    row("texts as null and undefined", 1, {note("pdf", {"", "", "u"}), "hide"});
    row("texts as NaN and Infinity", 1, {note("pdf", {"", "", ""}), "hide"});
    row("texts as objects and arrays", 0, {});
    row("texts as the bridge itself", 0, {});
    row("too few arguments", 0, {});
    row("too many arguments", 0, {});
    // The error is thrown in the page while it makes the call, so nothing is sent and no slot is
    // entered.
    row("a cyclic object", 0, {}, {"TypeError"});
    row("a deeply nested value", 0, {}, {"TypeError"});

    row("NUL, lone surrogate, RTL", 1, {note("edurl", {nul, lone, rtl}), "hide"});
    // "%1%2" has to come through literally. It would be altered if the text were used as the
    // pattern of a later QString::arg().
    row("markers and script-like text", 1,
        {note("audio", {"%1%2", scriptLike, tags, "%1%2"}), "hide"});
    row("huge text", 1, {note("imageData", {huge()}), "hide"});

    row("slide texts as numbers", 1, {note("ppt", {"p", "n", "640x360", "12"}), "hide"});
    // "1280.9" is no whole number: bad slide data.
    row("slide texts as fractions", 1, {kPptAlert});
    row("slide texts as flags", 1, {kPptAlert});
    row("slide texts as null", 1, {kPptAlert});
    row("slide texts as objects", 0, {});
    row("slide texts negative", 1, {kPptAlert});
    row("slide texts huge", 1, {kPptAlert});
    row("slide texts beyond int", 1, {kPptAlert});
    row("slide texts exponent", 1, {kPptAlert});
    // Blanks around the digits do not spoil the conversion, unlike the fraction, sign and exponent
    // in the rows above.
    row("slide texts with blanks", 1, {note("ppt", {"p", "n", "640x480", "3"}), "hide"});
    row("slide texts script-like", 1, {kPptAlert});
    row("slide texts too few", 0, {});
    row("slide texts too many", 0, {});

    row("h5 ints as texts", 1, {note("v8ppt", {"h", "n", "640x360", "12"}), "hide"});
    row("h5 ints as non-numbers", 1, {kPptAlert});
    // 640.4 rounds to 640, 100.5 to 101 and 2.5 to 3.
    row("h5 ints as fractions", 1, {note("h5ppt", {"h", "n", "640x101", "3"}), "hide"});
    row("h5 ints negative fractions", 1, {kPptAlert});
    // null is dropped for an int parameter, whereas for a text parameter it arrives as the empty
    // text. A flag does convert, which is why the next row gets "1" from true.
    row("h5 ints as null", 0, {});
    row("h5 ints as flags", 1, {note("h5ppt", {"h", "n", "640x360", "1"}), "hide"});
    row("h5 ints as NaN and Infinity", 0, {});
    row("h5 ints as objects", 0, {});
    row("h5 ints negative", 1, {kPptAlert});
    row("h5 ints at the limits", 1, {note("h5ppt", {"h", "n", "640x640", "2147483647"}), "hide"});
    row("h5 ints overflow the product", 1, {note("h5ppt", {"h", "n", "640x320", "1"}), "hide"});
    // The web channel cuts 4294967936 to 640 before the widget sees it.
    row("h5 ints beyond int wrap", 1, {note("h5ppt", {"h", "n", "640x480", "1"}), "hide"});
    row("h5 ints huge", 1, {kPptAlert});
    // An array is no text: the call is dropped, so it cannot pass for "i8".
    row("h5 version not a text", 0, {});
    row("h5 version huge", 1, {note("h5ppt", {"h", "n", "640x480", "1"}), "hide"});
    row("h5 too few", 0, {});

    // Each of the video rows ends in 200x120: a resolution that cannot be used is replaced by this
    // size, and the request still goes out.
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
    // "hide" comes before the box here, and before the request in the accepted rows for third
    // party and edb files. For the other kinds the request comes first, so the order inside these
    // lists matters.
    row("third party x,x", 1, {"hide", badSizes});
    row("third party NaN", 1, {"hide", badSizes});
    row("third party inf", 1, {"hide", badSizes});
    row("third party comma only", 1, {"hide", badSizes});
    row("third party as a number", 1, {"hide", badSizes});
    row("third party as an object", 0, {});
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
    // is dropped.
    row("image address not a text", 2,
        {note("image", {QLatin1String(kPrefix) + QLatin1String("0")}), "hide"});
    row("image address script-like", 1,
        {note("image", {QLatin1String(kPrefix) + scriptLike}), "hide"});
    // Two calls enter the slot but only the one whose address reads "false" makes a request. The
    // entry count shows that the other was refused inside the slot.
    row("edb address not a text", 2,
        {"hide", note("edb", {"e", QLatin1String(kPrefix) + QLatin1String("false"), ""})});
    row("edb address huge", 1,
        {"hide", note("edb", {"%1%2", QLatin1String(kPrefix) + huge(), ""})});
    row("edt address not a text", 2, {});
    row("edt address number", 1,
        {note("edt", {QLatin1String(kPrefix) + QLatin1String("0")}), "hide"});

    row("edb info nested text", 1, {});
    row("edb info huge", 1, {"hide", note("edb", {"i", QLatin1String(kPrefix) + "u", "n"})});
    row("edb info wrong value types", 1, {});
    row("edb info not an object", 4, {});
    row("edb info as an object", 0, {});
    row("edb info odd texts", 1,
        {"hide", note("edb", {nul, QLatin1String(kPrefix) + scriptLike, lone})});
    row("edb info trailing junk", 1, {});

    // openBrowser writes no entry line.
    row("links of other schemes", 0, {});
    row("link with script-like text", 0,
        {note("link", {QStringLiteral("https://example.org/") + scriptLike})});
    row("no-argument slots with arguments", 0, {});
    row("save info as an object", 0, {});

    // Both calls get a box here, while the same case without the master flag sends one request and
    // ignores the other call. The refusal therefore comes before the address is looked at.
    masterRow("image address not a text", 2, {imageRefusal, imageRefusal});
    masterRow("edb address huge", 1, {edbRefusal});
    masterRow("edb info nested text", 1, {edbRefusal});
    masterRow("edb info not an object", 4, {edbRefusal, edbRefusal, edbRefusal, edbRefusal});
    // Refused slots run no close policy; others are not refused.
    masterRow("edt address number", 1,
              {note("edt", {QLatin1String(kPrefix) + QLatin1String("0")}), "hide"});

    // Of 3000 calls the even ones are good and the odd ones are bad slide data. That gives 1500
    // pairs of "text" and "hide", then 1500 alerts, which runCase() appends only at the end.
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

    Model::getInstance()->setMasterClassroom(master);
    // The page outlives the row, so errors kept from the row before would otherwise be compared
    // again.
    page(QStringLiteral("errors = []"));
    runCase(QStringLiteral("run('%1')").arg(name));
    QCOMPARE(m_events, expected);
    QCOMPARE(entryLines().size(), entries);
    QCOMPARE(page(QStringLiteral("errors")).toStringList(), errors);
}

void TestHostilePage::flagConversion_data()
{
    // Source text that is pasted into the script, so the quotes belong to the value: "'0'" is a
    // text and "0" a number.
    QTest::addColumn<QString>("byClick");
    // The entry line's flag, or empty when the call never reached the widget.
    QTest::addColumn<QString>("logged");

    QTest::newRow("text false") << "'false'"
                                << "false";
    QTest::newRow("text 0") << "'0'"
                            << "false";
    QTest::newRow("empty text") << "''"
                                << "false";
    // A text is false only when it is empty, "0" or "false". Any other text, "no" included, is
    // true.
    QTest::newRow("text no") << "'no'"
                             << "true";
    QTest::newRow("number 0") << "0"
                              << "false";
    QTest::newRow("number 0.5") << "0.5"
                                << "true";
    // null, undefined and an object do not convert to a flag, and the whole call is dropped with
    // them.
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("undefined") << "undefined"
                               << "";
    QTest::newRow("object") << "{}"
                            << "";
}

// The flag is only written to the entry line; it never changes the request.
void TestHostilePage::flagConversion()
{
    QFETCH(QString, byClick);
    QFETCH(QString, logged);

    // The flag is the sixth argument. lessonInfo comes last, so that its answer follows the call
    // under test, and rounds is returned before that answer raises it.
    runCase(QStringLiteral("(function () { var b = window.myCloudDiskWindow;"
                           " b.getH5PptId('h', 'n', 300, 200, 4, %1, 'i8');"
                           " b.lessonInfo(function (t) { lesson = t; rounds += 1; });"
                           " return rounds; })()")
                .arg(byClick));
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
    // Source text for the script again. savePath is the text as the widget passes it on, and
    // folder is the number read from it, or 0 when it is not an unsigned 64-bit whole number.
    QTest::addColumn<QString>("destId");
    QTest::addColumn<QString>("savePath");
    QTest::addColumn<QString>("folder");

    QTest::newRow("number") << "123"
                            << "123"
                            << "123";
    // The blanks stay in the path text but are ignored when the folder number is read.
    QTest::newRow("text with blanks") << "' 123 '"
                                      << " 123 "
                                      << "123";
    QTest::newRow("negative") << "'-1'"
                              << "-1"
                              << "0";
    // This is 2 to the power of 64, one more than fits, and it becomes 0 rather than wrapping or
    // stopping at the limit. The next row has the largest value that still fits.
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

    // The old page is titled "ready" as well. Renaming it first makes sure that the wait below
    // ends only when the new page has loaded.
    page(QStringLiteral(
             "document.title = 'leaving'; window.myCloudDiskWindow.getSaveInfo(%1, 'f'); 0")
             .arg(destId));
    QVERIFY(waitForPage(QStringLiteral("document.title"), QStringLiteral("ready")));
    QCOMPARE(m_events, QStringList({note("edbPath", {savePath, "f"}), note("page", {folder})}));
    // The folder must also stand in the address that was really loaded, not only in the signal
    // that asked for it.
    const QUrlQuery query(m_widget->findChild<OruWebView *>()->url());
    QCOMPARE(query.queryItemValue(QStringLiteral("folder")), folder);
    QCOMPARE(entryLines().size(), 0);
    // An ordinary case on the new page shows that its bridge answers. Its events are added after
    // the comparison above and are not checked here.
    runCase(QStringLiteral("run('texts as numbers')"));
}

// Boxes opened by a burst of refused requests nest while the page keeps
// calling; each call still gets exactly one box, after its close policy.
void TestHostilePage::burstOfRefusals()
{
    // The sizes "x,x" read as 0, so every call is refused with a box. The loop index is the file
    // name, which gives each call a box text of its own.
    const int calls = 500;
    runCase(QStringLiteral("(function () { var b = window.myCloudDiskWindow;"
                           " for (var i = 0; i < %1; ++i)"
                           "  b.getThirdPartyFile('t', String(i), 'a', 'u', 'x,x');"
                           " b.lessonInfo(function (t) { lesson = t; rounds += 1; });"
                           " return rounds; })()")
                .arg(calls));
    QCOMPARE(entryLines().size(), calls);
    QCOMPARE(m_events.count(QStringLiteral("hide")), calls);
    QStringList boxes;
    for (const QString &e : qAsConst(m_events)) {
        if (e.startsWith(QLatin1String("box:")))
            boxes << e;
    }
    QCOMPARE(boxes.size(), calls);
    QSet<QString> distinct;
    for (int i = 0; i < calls; ++i)
        distinct << note("box",
                         {QString::number(QMessageBox::Warning),
                          QStringLiteral("Unable to open file %1, parameter error!").arg(i)});
    // 500 boxes in all and 500 distinct texts together prove one box for each call. A set is
    // compared because nested boxes need not be recorded in the order of the calls.
    QCOMPARE(QSet<QString>(boxes.begin(), boxes.end()), distinct);
    QVERIFY(m_events.first() == QLatin1String("hide"));
}

QTEST_MAIN(TestHostilePage)
#include "tst_hostilepage.moc"
