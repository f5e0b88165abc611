// End-to-end runs of the classroom host with the cloud disk plugin: each test
// starts the built host on a page, lets the page talk to the plugin, and
// reads what the host received from its event log.
#include "eventdocs.h"
#include "keptfile.h"
#include "testhttpserver.h"

#include <QtTest>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Every run is bounded by the host's own time limit; the test waits a little
// longer only to see the host end.
const int kHostTimeoutMs = 40000;

// What one host process left behind, filled by runHost once the process is over. The events and
// lines lists grow together, one entry per non-empty line of the event log, so index i means the
// same record in both, even for a line that did not parse.
struct HostRun
{
    // Stays false when the wait in runHost ran out and the process had to be killed, as opposed to
    // the host ending on its own.
    bool finished = false;
    // A crash or a kill also gives -1, so it cannot be mistaken for one of the host's own exit
    // codes, which the help lists as 0 to 5.
    int exitCode = -1;
    // Holds the process's standard error followed by the text of the log file, because runHost
    // appends the log to it. A test that counts lines here counts both.
    QString stdErr;
    QString log; // the host's --log file
    QString eventsText; // the --events file
    QList<QJsonObject> events;
    QList<QByteArray> lines; // the event log as written
    // Lines that are not one JSON object opening with its "event" member.
    QList<QByteArray> badLines;

    // Goes through the events front to back, so the result keeps the order of the log. No match
    // gives an empty list, which is why callers check the size before they take first().
    QList<QJsonObject> ofKind(const QString &kind) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : events) {
            if (event.value(QLatin1String("event")).toString() == kind)
                found.append(event);
        }
        return found;
    }

    // Narrows ofKind("signal") by the "name" member. Events of another kind that also carry a name
    // are left out, unlike in indexOf, where the kind is given by the caller.
    QList<QJsonObject> signalsNamed(const QString &name) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : ofKind(QStringLiteral("signal"))) {
            if (event.value(QLatin1String("name")).toString() == name)
                found.append(event);
        }
        return found;
    }

    // Position of the first event of the kind; an empty name accepts whatever name the event has.
    // The result is -1 when nothing matches, which is below every real index: keep that in mind
    // when two results are compared to check an order.
    int indexOf(const QString &kind, const QString &name = QString()) const
    {
        for (int i = 0; i < events.size(); ++i) {
            if (events.at(i).value(QLatin1String("event")).toString() == kind &&
                (name.isEmpty() || events.at(i).value(QLatin1String("name")).toString() == name))
                return i;
        }
        return -1;
    }

    // Text for failure messages. Events are cut to 300 characters, since some carry whole images
    // as base64 data, and of stdErr the last 3000 characters are kept, where the end of the log
    // stands.
    QString dump() const
    {
        QStringList lines;
        for (const QJsonObject &event : events)
            lines.append(
                QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)).left(300));
        return lines.join(QLatin1Char('\n')) + QLatin1String("\nstderr: ") + stdErr.right(3000);
    }
};

HostRun runHost(const QStringList &arguments,
                const QString &pluginDir = QStringLiteral(CLASSROOM_PLUGIN_DIR))
{
    HostRun run;
    QTemporaryDir dir;
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    QProcess process;
    process.setProgram(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"));
    process.setArguments(
        QStringList{QStringLiteral("--plugins"), pluginDir, QStringLiteral("--events"), eventsFile,
                    QStringLiteral("--log"), dir.filePath(QStringLiteral("host.log")),
                    QStringLiteral("--timeout"), QString::number(kHostTimeoutMs)} +
        arguments);
    // Waiting in the event loop lets a test's own server answer the host.
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    run.finished = finished.wait(kHostTimeoutMs + 20000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    if (QFile::exists(dir.filePath(QStringLiteral("host.log")))) {
        run.log = QString::fromUtf8(readKeptFile(dir.filePath(QStringLiteral("host.log"))));
        run.stdErr += run.log;
    }
    if (QFile::exists(eventsFile)) {
        const QByteArray text = readKeptFile(eventsFile);
        run.eventsText = QString::fromUtf8(text);
        for (const QByteArray &line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            run.lines.append(line);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject() || !line.startsWith("{\"event\":") ||
                !line.contains(",\"ms\":"))
                run.badLines.append(line);
            // The time of a line differs from run to run (tst_eventorigin
            // checks it).
            QJsonObject event = document.object();
            event.remove(QStringLiteral("ms"));
            run.events.append(event);
        }
    }
    return run;
}

// Gives the file address of a page in the test data folder as text for --page-url. A query can be
// appended to the result, as burstIsLoggedWholeBeforeTheRunQuits does with "?count=1500".
QString testPage(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name)).toString();
}

// An event without an "args" array gives an empty array, so a comparison with expected values
// fails cleanly instead of crashing.
QJsonArray args(const QJsonObject &event)
{
    return event.value(QLatin1String("args")).toArray();
}

// Sizes stand in the event log as a nested array of two numbers: size(640, 360) is [640,360]
// inside the arguments.
QJsonArray size(int width, int height)
{
    return QJsonArray{width, height};
}

} // namespace

// QtTest runs the private slots in the order of their declaration and calls each _data slot before
// the test of the same name. The tests start host processes of their own, except that
// defaultPageFlows and emptyCompanyDiskAndScreenshot share the run kept by defaultPageRun.
class TestClassroomHost : public QObject
{
    Q_OBJECT

private slots:
    void helpListsTheOptions();
    void startErrors_data();
    void startErrors();
    void pluginDirectoryWithoutThePlugin();
    void managerWithoutASignal();
    void requestsReachTheHost();
    void masterClassroomRefusesImages();
    void panelTabs_data();
    void panelTabs();
    void defaultPageFlows_data();
    void defaultPageFlows();
    void emptyCompanyDiskAndScreenshot();
    void timeoutEndsTheRun();
    void switchAfterCreatingThePanel();
    void burstIsLoggedWholeBeforeTheRunQuits();
    void exitWhenEveryPageHasLoaded();
    void pagesFetchedAfresh_data();
    void pagesFetchedAfresh();
    void failuresInTheLogs();
    void recordedEventsAsDocumented();
    void unreachableServerIsInTheEventLog();
    void linesAsTheRecordedRun();
    void killedInAFloodLosesNoLine();

private:
    // Returns the shared run and starts it on the first call. The tests must not change it, hence
    // the const reference.
    const HostRun &defaultPageRun();
    HostRun m_defaultPageRun;
    // Tells a run that was made and failed from one not yet made; an empty HostRun could not show
    // the difference.
    bool m_defaultPageRan = false;
};

// Uses QProcess directly, as runHost keeps no standard output and would add options of its own to
// the command line.
void TestClassroomHost::helpListsTheOptions()
{
    QProcess process;
    process.start(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The placeholder after the name is part of the text looked for, so renaming DIR to PATH in
    // the help, say, fails here as well as dropping the option.
    for (const char *option :
         {"--plugins DIR", "--events FILE", "--exit-on-title TEXT", "--timeout MS",
          "--screenshot FILE", "--company-empty", "--switch TYPE", "--lang NAME", "--policy NAME",
          "--profile DIR", "--no-cache"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // What the checked options take, and every exit code.
    for (const char *named :
         {"AlwaysClose", "AlwaysStay", "HoldAltToClose", "HoldAltToStay", "en, zh_CN",
          "\n  0  done", "\n  1  the screenshot", "\n  2  bad start", "\n  3  time-out",
          "\n  4  the start", "\n  5  the event log"})
        QVERIFY2(help.contains(QLatin1String(named)), named);
    // Lines must fit a terminal of 80 columns. The size is counted in QString characters after
    // decoding, not in bytes.
    for (const QString &line : help.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));

    // -h is --help.
    QProcess shortForm;
    shortForm.start(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), {QStringLiteral("-h")});
    QVERIFY(shortForm.waitForFinished(20000));
    QCOMPARE(shortForm.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(shortForm.readAllStandardOutput()), help);
}

void TestClassroomHost::startErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus")} << QStringLiteral("--bogus");
    QTest::newRow("role not a number")
        << QStringList{QStringLiteral("--role"), QStringLiteral("teacher")}
        << QStringLiteral("--role");
    QTest::newRow("role out of range")
        << QStringList{QStringLiteral("--role"), QStringLiteral("256")} << QStringLiteral("--role");
    QTest::newRow("negative school id")
        << QStringList{QStringLiteral("--school-id"), QStringLiteral("-1")}
        << QStringLiteral("--school-id");
    QTest::newRow("school id beyond 64 bits")
        << QStringList{QStringLiteral("--school-id"), QStringLiteral("18446744073709551616")}
        << QStringLiteral("--school-id");
    QTest::newRow("timeout not a number")
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("soon")}
        << QStringLiteral("--timeout");
    QTest::newRow("switch to no disk")
        << QStringList{QStringLiteral("--switch"), QStringLiteral("7")}
        << QStringLiteral("--switch");
    QTest::newRow("value missing")
        << QStringList{QStringLiteral("--page-url")} << QStringLiteral("--page-url");
    QTest::newRow("flag with a value") << QStringList{QStringLiteral("--master-classroom=1")}
                                       << QStringLiteral("--master-classroom");
    QTest::newRow("argument that is no option")
        << QStringList{QStringLiteral("teacher")} << QStringLiteral("teacher");
    QTest::newRow("bad value given first")
        << QStringList{QStringLiteral("--role"), QStringLiteral("300"), QStringLiteral("--role"),
                       QStringLiteral("1")}
        << QStringLiteral("--role");
    QTest::newRow("policy that is none")
        << QStringList{QStringLiteral("--policy"), QStringLiteral("Sometimes")}
        << QStringLiteral("--policy");
    QTest::newRow("policy in other letters")
        << QStringList{QStringLiteral("--policy"), QStringLiteral("alwaysstay")}
        << QStringLiteral("--policy");
    QTest::newRow("language without a translation")
        << QStringList{QStringLiteral("--lang"), QStringLiteral("xx_YY")}
        << QStringLiteral("--lang");
    QTest::newRow("page address that is no address")
        << QStringList{QStringLiteral("--page-url"), QStringLiteral("notaurl")}
        << QStringLiteral("--page-url");
    QTest::newRow("page address of another scheme")
        << QStringList{QStringLiteral("--page-url"), QStringLiteral("ftp://127.0.0.1/index.html")}
        << QStringLiteral("--page-url");
    QTest::newRow("page file that is not there")
        << QStringList{QStringLiteral("--page-url"),
                       QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/missing.html"))
                           .toString()}
        << QStringLiteral("--page-url");
    QTest::newRow("built-in page that is not there")
        << QStringList{QStringLiteral("--page-url"),
                       QStringLiteral("qrc:/clouddisk-page/none.html")}
        << QStringLiteral("--page-url");
    QTest::newRow("screenshot into a missing folder")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("/nonexistent/shot.png")}
        << QStringLiteral("--screenshot");
    QTest::newRow("plugin folder that is not there")
        << QStringList{QStringLiteral("--plugins"), QStringLiteral("/nonexistent/plugins")}
        << QStringLiteral("--plugins");
    QTest::newRow("log in a missing folder")
        << QStringList{QStringLiteral("--log"), QStringLiteral("/nonexistent/host.log")}
        << QStringLiteral("--log");
    QTest::newRow("log that cannot be made")
        << QStringList{QStringLiteral("--log"), QStringLiteral("/proc/classroom-host.log")}
        << QStringLiteral("--log");
    QTest::newRow("event log in a missing folder")
        << QStringList{QStringLiteral("--events"), QStringLiteral("/nonexistent/events.jsonl")}
        << QStringLiteral("--events");
    QTest::newRow("profile that is a file")
        << QStringList{QStringLiteral("--profile"), QStringLiteral(TEST_DATA_DIR "/ready.html")}
        << QStringLiteral("--profile");
    QTest::newRow("single letter other than h")
        << QStringList{QStringLiteral("-x")} << QStringLiteral("option -x:");
}

void TestClassroomHost::startErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const HostRun run = runHost(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = run.stdErr.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(named), qPrintable(run.stdErr));
    // Every refusal in the same words: "option --NAME: what is wrong", the
    // option as it was typed.
    static const QRegularExpression wording(
        QStringLiteral("^classroom-host: (option --?[a-z-]+|argument '[^']*'): \\S.*$"));
    QVERIFY2(wording.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    QVERIFY(run.events.isEmpty());
}

// The folder exists and can be read, so the option itself is accepted and the start fails later,
// when the plugins are looked through. That is why this run, unlike those of startErrors, leaves
// an event.
void TestClassroomHost::pluginDirectoryWithoutThePlugin()
{
    QTemporaryDir dir;
    // The file name ends like a shared library while the content is plain text, which makes the
    // host try the file and record why it was rejected.
    QFile notAPlugin(dir.filePath(QStringLiteral("libNotAPlugin.so")));
    QVERIFY(notAPlugin.open(QIODevice::WriteOnly));
    notAPlugin.write("this is no library");
    // Closed before the host starts, so that the text is on disk rather than in QFile's buffer.
    notAPlugin.close();

    const HostRun run = runHost({}, dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.stdErr.contains(QLatin1String("classroom-host: option --plugins: no plugin in '") +
                                 dir.path() + QLatin1String("' provides the cloud disk manager")),
             qPrintable(run.stdErr));
    QVERIFY(run.ofKind(QStringLiteral("plugin")).isEmpty());
    const QList<QJsonObject> rejected = run.ofKind(QStringLiteral("rejected"));
    QCOMPARE(rejected.size(), 1);
    QVERIFY(rejected.first()
                .value(QLatin1String("file"))
                .toString()
                .endsWith(QLatin1String("libNotAPlugin.so")));
    QVERIFY(!rejected.first().value(QLatin1String("reason")).toString().isEmpty());
    QVERIFY(run.ofKind(QStringLiteral("panel")).isEmpty());
}

// The plugin of this folder loads, so a "plugin" event is recorded, but its manager lacks a signal
// the host needs. The host must refuse it by naming the signal and before it makes a panel,
// instead of running with a connection missing.
void TestClassroomHost::managerWithoutASignal()
{
    const HostRun run = runHost({}, QStringLiteral(INCOMPLETE_PLUGIN_DIR));
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.stdErr.contains(QLatin1String("imageShowRequested(QString)")),
             qPrintable(run.stdErr));
    QCOMPARE(run.ofKind(QStringLiteral("plugin")).size(), 1);
    QVERIFY(run.ofKind(QStringLiteral("panel")).isEmpty());
}

// Follows one page's requests through the plugin to the host. The ids differ from one another (77,
// 18446744073709551615, 34), so a mix-up between them shows in the page address arguments and in
// what the page prints.
void TestClassroomHost::requestsReachTheHost()
{
    const HostRun run = runHost(
        {QStringLiteral("--page-url"), testPage("requests.html"), QStringLiteral("--prefix"),
         QStringLiteral("http://files.test/"), QStringLiteral("--role"), QStringLiteral("1"),
         QStringLiteral("--school-id"), QStringLiteral("77"), QStringLiteral("--course-id"),
         QStringLiteral("18446744073709551615"), QStringLiteral("--classroom-id"),
         QStringLiteral("34"), QStringLiteral("--auto-close-boxes"),
         QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished, qPrintable(run.dump()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    QVERIFY2(run.badLines.isEmpty(), run.badLines.value(0).constData());

    const QList<QJsonObject> plugins = run.ofKind(QStringLiteral("plugin"));
    QCOMPARE(plugins.size(), 1);
    QCOMPARE(plugins.first().value(QLatin1String("name")).toString(),
             QStringLiteral("CloudDiskPlugin"));
    // Compared as literal text, so this line has to change together with the version the plugin
    // reports.
    QCOMPARE(plugins.first().value(QLatin1String("version")).toString(), QStringLiteral("1.6.0"));

    const QList<QJsonObject> panels = run.ofKind(QStringLiteral("panel"));
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first().value(QLatin1String("objectName")).toString(),
             QStringLiteral("CloudDiscWidget"));
    // Role 1 sees the company tab here because a school id is given; panelTabs has the case
    // without one, where that tab is missing.
    QCOMPARE(panels.first().value(QLatin1String("tabs")).toArray(),
             (QJsonArray{QStringLiteral("Company CloudDisk"), QStringLiteral("My CloudDisk")}));

    // Both pages asked for their address; the 64-bit course id comes whole.
    QList<QJsonArray> pageUrls;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("pageUrl")))
        pageUrls.append(args(event));
    // The arguments are the disk type, the course id, the classroom id and a folder, "0" as long
    // as none is chosen. The ids are strings, as a JSON number read as a double is exact up to
    // 2^53 and would round 18446744073709551615.
    QVERIFY(pageUrls.contains((QJsonArray{5, QStringLiteral("18446744073709551615"),
                                          QStringLiteral("34"), QStringLiteral("0")})));
    QVERIFY(pageUrls.contains((QJsonArray{4, QStringLiteral("18446744073709551615"),
                                          QStringLiteral("34"), QStringLiteral("0")})));

    const QList<QJsonObject> decks = run.signalsNamed(QStringLiteral("pptShowWindowRequested"));
    QCOMPARE(decks.size(), 1);
    // The size is a nested pair and the page count a number, not text. QJsonArray compares types
    // too, so "12" in place of 12 would fail.
    QCOMPARE(args(decks.first()),
             (QJsonArray{QStringLiteral("p1"), QStringLiteral("Deck"), size(640, 360), 12}));
    const QList<QJsonObject> videos = run.signalsNamed(QStringLiteral("videoShowRequested"));
    QCOMPARE(videos.size(), 1);
    QCOMPARE(args(videos.first()),
             (QJsonArray{QStringLiteral("v1"), QStringLiteral("Clip"),
                         QStringLiteral("videos/clip.mp4"), size(1920, 1080)}));

    const QList<QJsonObject> images = run.ofKind(QStringLiteral("showImage"));
    QCOMPARE(images.size(), 1);
    // The image address begins with the value of --prefix, while the video above keeps its
    // relative path "videos/clip.mp4". Whoever handles a video request has to complete the
    // address.
    QCOMPARE(args(images.first()),
             (QJsonArray{QStringLiteral("http://files.test/pics/board.png")}));

    // The EDB file opens only after the close policy has hidden the panel.
    const QList<QJsonObject> edbs = run.ofKind(QStringLiteral("showEdb"));
    QCOMPARE(edbs.size(), 1);
    // The third argument is the description, empty here; the "EDB description" row of
    // defaultPageFlows_data has one that is filled.
    QCOMPARE(args(edbs.first()),
             (QJsonArray{QStringLiteral("e1"), QStringLiteral("http://files.test/boards/b.edb"),
                         QString()}));
    const int edbAt = run.indexOf(QStringLiteral("showEdb"));
    int hideBeforeEdb = -1;
    // Runs on to the end without a break, so hideBeforeEdb becomes the last hideCloudDisk before
    // the EDB. With the video at 10, hides at 8 and 12 and the EDB at 14 it is 12, which passes;
    // with the hide at 8 alone the check fails, as that hide belongs to an earlier request.
    for (int i = 0; i < edbAt; ++i) {
        if (run.events.at(i).value(QLatin1String("name")).toString() ==
            QLatin1String("hideCloudDisk"))
            hideBeforeEdb = i;
    }
    QVERIFY2(hideBeforeEdb >
                 run.indexOf(QStringLiteral("signal"), QStringLiteral("videoShowRequested")),
             qPrintable(run.dump()));

    // The request with the wrong parameter ends in one warning box, and the check below makes sure
    // that no thirdPartyShowRequested went out beside it. --auto-close-boxes keeps the modal box
    // from holding up the run.
    const QList<QJsonObject> boxes = run.ofKind(QStringLiteral("box"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().value(QLatin1String("icon")).toString(), QStringLiteral("warning"));
    QCOMPARE(boxes.first().value(QLatin1String("text")).toString(),
             QStringLiteral("Unable to open file Tool, parameter error!"));
    QVERIFY(!boxes.first().value(QLatin1String("title")).toString().isEmpty());
    QVERIFY(run.signalsNamed(QStringLiteral("thirdPartyShowRequested")).isEmpty());

    const QList<QJsonObject> links = run.ofKind(QStringLiteral("openUrl"));
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first().value(QLatin1String("url")).toString(),
             QStringLiteral("https://example.org/help?x=1"));

    QStringList console;
    // Messages are looked up by content, not by position, because other console output may stand
    // between them.
    for (const QJsonObject &event : run.ofKind(QStringLiteral("console")))
        console.append(event.value(QLatin1String("message")).toString());
    QVERIFY2(console.contains(QStringLiteral("page says hi")), qPrintable(run.dump()));
    // The sid the page prints is the 77 given as --school-id, so this covers the way from the
    // command line through the plugin into the page's script.
    QVERIFY2(console.contains(QStringLiteral("lesson {\"identity\":\"2\",\"sid\":\"77\"}")),
             qPrintable(run.dump()));

    // The quit record must be the last one, with these two members and no others: QJsonObject
    // equality ignores the order of members but not an extra one.
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("title")}}));
}

// Runs the same page as requestsReachTheHost with --master-classroom added. Images and EDB files
// must end in a box and not in a call to the host, while a slide deck still goes through.
void TestClassroomHost::masterClassroomRefusesImages()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("requests.html"),
                                 QStringLiteral("--master-classroom"),
                                 QStringLiteral("--auto-close-boxes"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    QVERIFY(run.ofKind(QStringLiteral("showImage")).isEmpty());
    QVERIFY(run.ofKind(QStringLiteral("showEdb")).isEmpty());
    QStringList texts;
    // Icon and text are joined into one string, so a single lookup checks that the right text came
    // with the right icon.
    for (const QJsonObject &box : run.ofKind(QStringLiteral("box")))
        texts.append(box.value(QLatin1String("icon")).toString() + QLatin1Char(' ') +
                     box.value(QLatin1String("text")).toString());
    QVERIFY2(texts.contains(QStringLiteral(
                 "information Cannot open image file in double teacher master classroom.")),
             qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY(texts.contains(
        QStringLiteral("information Cannot open edb file in double teacher master classroom.")));
    // Requests without the test still go out.
    QCOMPARE(run.signalsNamed(QStringLiteral("pptShowWindowRequested")).size(), 1);
}

// Rows give the start options and the tab titles expected, in their order from left to right. The
// titles are the translated ones, so they depend on --lang as well as on role and school.
void TestClassroomHost::panelTabs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("tabs");

    const QString company = QStringLiteral("Company CloudDisk");
    const QString mine = QStringLiteral("My CloudDisk");
    QTest::newRow("student") << QStringList() << QStringList{company, mine};
    // Without a school id a teacher gets no company disk, whereas the student row above gets both
    // tabs with no id at all.
    QTest::newRow("teacher without school")
        << QStringList{QStringLiteral("--role"), QStringLiteral("1")} << QStringList{mine};
    // 129 is 128 + 1. With a school id it must give the same two tabs as role 1 does in
    // requestsReachTheHost.
    QTest::newRow("teacher on a second device with school")
        << QStringList{QStringLiteral("--role"), QStringLiteral("129"),
                       QStringLiteral("--school-id"), QStringLiteral("5")}
        << QStringList{company, mine};
    QTest::newRow("chinese UI") << QStringList{QStringLiteral("--lang"), QStringLiteral("zh_CN")}
                                << QStringList{QStringLiteral("机构云盘"),
                                               QStringLiteral("我的云盘")};
    QTest::newRow("english UI") << QStringList{QStringLiteral("--lang"), QStringLiteral("en")}
                                << QStringList{company, mine};
}

// The row's arguments are completed with a small page whose title ends the run, so each row takes
// no longer than the page needs to load.
void TestClassroomHost::panelTabs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, tabs);
    const HostRun run = runHost(arguments +
                                QStringList{QStringLiteral("--page-url"), testPage("ready.html"),
                                            QStringLiteral("--exit-on-title"),
                                            QStringLiteral("ready")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    const QList<QJsonObject> panels = run.ofKind(QStringLiteral("panel"));
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first().value(QLatin1String("tabs")).toArray(),
             QJsonArray::fromStringList(tabs));
    // Each tab's page asked for its address (showing the panel may ask again).
    QSet<int> types;
    // A set, because an address may be asked for more than once. Two tabs must give two different
    // types, one tab a single type, however often they were requested.
    for (const QJsonObject &event : run.ofKind(QStringLiteral("pageUrl")))
        types.insert(args(event).at(0).toInt());
    QCOMPARE(types.size(), tabs.size());
}

// Loading the page and clicking through its samples is slow, so the run is made once and shared by
// the data rows of defaultPageFlows and by emptyCompanyDiskAndScreenshot. It is made on demand,
// which lets a single test be started alone.
const HostRun &TestClassroomHost::defaultPageRun()
{
    if (!m_defaultPageRan) {
        // Set whether or not the run succeeds. A failed run is kept and reported by the rows that
        // use it, instead of being repeated for each at up to a minute a time.
        m_defaultPageRan = true;
        // The built-in page clicks each of its samples, then saves a board.
        m_defaultPageRun = runHost({QStringLiteral("--page-url"),
                                    QStringLiteral("qrc:/clouddisk-page/index.html?autoplay=all"),
                                    QStringLiteral("--auto-close-boxes"),
                                    QStringLiteral("--exit-on-title"),
                                    QStringLiteral("autoplay-done")});
    }
    return m_defaultPageRun;
}

// An empty name means that the event is found by its kind alone, as for showImage, showEdb and
// pageUrl; the rows of kind "signal" need the name to tell the requests apart.
void TestClassroomHost::defaultPageFlows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonArray>("expected");

    const QString signal = QStringLiteral("signal");
    QTest::newRow("slide deck") << signal << QStringLiteral("pptShowWindowRequested")
                                << QJsonArray{QStringLiteral("ppt-7001"),
                                              QStringLiteral("Waves and vibration"), size(640, 360),
                                              18};
    QTest::newRow("H5 deck") << signal << QStringLiteral("h5pptShowWindowRequested")
                             << QJsonArray{QStringLiteral("h5-7002"),
                                           QStringLiteral("Interactive wave lab"), size(640, 360),
                                           12};
    QTest::newRow("i8 deck") << signal << QStringLiteral("pptV8ShowWindowRequested")
                             << QJsonArray{QStringLiteral("i8-7003"),
                                           QStringLiteral("Pendulum quiz"), size(640, 480), 8};
    QTest::newRow("video")
        << signal << QStringLiteral("videoShowRequested")
        << QJsonArray{QStringLiteral("vid-8001"), QStringLiteral("Tuning fork in slow motion.mp4"),
                      QStringLiteral("https://media.example.org/tuning-fork.mp4"), size(1280, 720)};
    QTest::newRow("audio") << signal << QStringLiteral("audioShowRequested")
                           << QJsonArray{QStringLiteral("aud-8002"),
                                         QStringLiteral("Concert A 440 Hz.mp3"),
                                         QStringLiteral("https://media.example.org/a440.mp3"),
                                         QStringLiteral("Concert A")};
    // The file path stays relative here, while the image, EDT and EDB rows expect a full qrc
    // address. The difference is part of what is checked.
    QTest::newRow("pdf") << signal << QStringLiteral("pdfShowRequested")
                         << QJsonArray{QStringLiteral("pdf-7004"),
                                       QStringLiteral("Frequency worksheet.pdf"),
                                       QStringLiteral("files/frequency-worksheet.pdf")};
    QTest::newRow("text") << signal << QStringLiteral("textShowRequested")
                          << QJsonArray{QStringLiteral("txt-7005"),
                                        QStringLiteral("Reading notes.txt"),
                                        QStringLiteral("files/reading-notes.txt")};
    // The sizes arrive as one comma-separated string, "800x600,1024x768", and not as the nested
    // pair used for decks and videos.
    QTest::newRow("third-party application")
        << signal << QStringLiteral("thirdPartyShowRequested")
        << QJsonArray{QStringLiteral("app-8003"), QStringLiteral("Oscilloscope"),
                      QStringLiteral("https://apps.example.org/scope"),
                      QStringLiteral("files/scope-session.json"),
                      QStringLiteral("800x600,1024x768")};
    QTest::newRow("edurl") << signal << QStringLiteral("edurlShowRequested")
                           << QJsonArray{QStringLiteral("edu-8004"),
                                         QStringLiteral("Museum of sound"),
                                         QStringLiteral("https://museum.example.org/sound")};
    QTest::newRow("EDT") << signal << QStringLiteral("edtShowRequested")
                         << QJsonArray{
                                QStringLiteral("qrc:/clouddisk-page/files/geometry-template.edt")};
    QTest::newRow("save destination")
        << signal << QStringLiteral("edbPathChanged")
        << QJsonArray{QStringLiteral("1101"), QStringLiteral("Board of today.edb")};
    QTest::newRow("image by address")
        << QStringLiteral("showImage") << QString()
        << QJsonArray{QStringLiteral("qrc:/clouddisk-page/files/sine-board.png")};
    QTest::newRow("second image by address")
        << QStringLiteral("showImage") << QString()
        << QJsonArray{QStringLiteral("qrc:/clouddisk-page/files/solar-system.png")};
    QTest::newRow("EDB by address")
        << QStringLiteral("showEdb") << QString()
        << QJsonArray{QStringLiteral("edb-7007"),
                      QStringLiteral("qrc:/clouddisk-page/files/lesson-board.edb"), QString()};
    QTest::newRow("EDB description")
        << QStringLiteral("showEdb") << QString()
        << QJsonArray{QStringLiteral("edb-7008"),
                      QStringLiteral("qrc:/clouddisk-page/files/last-week.edb"),
                      QStringLiteral("Board from last week.edb")};
    // The ids are "0" because the run passes none. The last value, "1101", is the folder from the
    // save destination row: choosing it makes the page of disk 4 load again with that folder in
    // its address.
    QTest::newRow("page reloaded for the chosen folder")
        << QStringLiteral("pageUrl") << QString()
        << QJsonArray{4, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1101")};
}

void TestClassroomHost::defaultPageFlows()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QJsonArray, expected);
    const HostRun &run = defaultPageRun();
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));

    QList<QJsonArray> received;
    // With a name given the kind is not looked at, since signalsNamed already restricts the search
    // to signals.
    for (const QJsonObject &event : name.isEmpty() ? run.ofKind(kind) : run.signalsNamed(name))
        received.append(args(event));
    // Exactly one: a missing request and one sent twice both fail. Other events of the kind may be
    // present, such as the second image or the first page addresses with folder "0".
    QVERIFY2(received.count(expected) == 1, qPrintable(run.dump()));
}

void TestClassroomHost::emptyCompanyDiskAndScreenshot()
{
    // The remaining flows of the built-in page, all in one run: image data,
    // the broken deck's alert, the two kinds of links, the empty company disk.
    const HostRun &run = defaultPageRun();
    const QList<QJsonObject> images = run.signalsNamed(QStringLiteral("imageShowRequested"));
    // Checked before first() is taken, which must not be called on an empty list.
    QCOMPARE(images.size(), 1);
    const QString data = args(images.first()).at(0).toString();
    QVERIFY(data.startsWith(QLatin1String("data:image/png;base64,")));
    // The base64 part starts after the first comma of the data address. Decoding it and comparing
    // the size shows that the data came through whole; cut or altered data that cannot be read
    // gives a null image of size 0x0.
    const QImage leaf = QImage::fromData(
        QByteArray::fromBase64(data.mid(data.indexOf(QLatin1Char(',')) + 1).toLatin1()), "PNG");
    QCOMPARE(leaf.size(), QSize(64, 64));

    QStringList console;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("console")))
        console.append(event.value(QLatin1String("message")).toString());
    // An alert is a call into the page's script, so the proof that it arrived is the line the page
    // prints to its console.
    QVERIFY2(console.contains(QStringLiteral("alert: ppt data error!")), qPrintable(run.dump()));

    QStringList links;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("openUrl")))
        links.append(event.value(QLatin1String("url")).toString());
    QVERIFY2(links.contains(QStringLiteral("https://help.example.org/classroom/cloud-disk")),
             qPrintable(run.dump()));
    QVERIFY2(links.contains(QStringLiteral("https://www.example.org/classroom/about")),
             qPrintable(run.dump()));

    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("panel.png"));
    // A second run is needed, since the empty company list would change the flows of the shared
    // one. No page address is given, so the host uses its default page.
    const HostRun empty = runHost(
        {QStringLiteral("--company-empty"), QStringLiteral("--screenshot"), shot});
    QVERIFY2(empty.exitCode == 0, qPrintable(empty.dump()));
    // The company page reported its empty list: the panel turned to My CloudDisk.
    const QList<QJsonObject> tabs = empty.ofKind(QStringLiteral("tab"));
    // Guards last() below, which needs at least one tab event.
    QVERIFY2(!tabs.isEmpty(), qPrintable(empty.dump()));
    QCOMPARE(tabs.last().value(QLatin1String("title")).toString(), QStringLiteral("My CloudDisk"));
    QCOMPARE(empty.events.last().value(QLatin1String("reason")).toString(),
             QStringLiteral("screenshot"));
    QImage image(shot);
    QVERIFY(!image.isNull());
    // A lower bound and not an exact size, as fonts and the screen's scale can change the size of
    // the panel.
    QVERIFY(image.width() >= 400 && image.height() >= 300);
}

void TestClassroomHost::timeoutEndsTheRun()
{
    // The page never shows the awaited title.
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("ready.html"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("never"),
                                 QStringLiteral("--timeout"), QStringLiteral("1500")});
    // Checked apart from the exit code: the host has to end by its own 1500 ms limit and not by
    // the kill in runHost.
    QVERIFY2(run.finished, qPrintable(run.dump()));
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("timeout")}}));
    // The panel was there, so the limit ended a run that was waiting for the title and not one
    // stuck in its start.
    QCOMPARE(run.ofKind(QStringLiteral("panel")).size(), 1);

    // Every line of the host's log: time, level, file:line, function, message.
    const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* "
                       "(debug|info|warning|critical) \\S+:\\d+ .+: .*$"));
    // Empty parts are dropped because the log ends with a newline. A message with a raw line break
    // would still fail, as its second half has no time and level in front.
    const QStringList lines = run.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    for (const QString &text : lines)
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    // The host's and the plugin's own lines come with their source context.
    QVERIFY2(!lines
                  .filter(QRegularExpression(QStringLiteral(
                      " info \\S*pluginmanager\\.cpp:\\d+ .*loadPlugin.*: loaded \"")))
                  .isEmpty(),
             qPrintable(run.log));
    // The general pattern also accepts a placeholder as the source file, so the host's and the
    // plugin's own lines are looked up by name. Qt leaves out file, line and function in release
    // builds unless QT_MESSAGELOGCONTEXT is defined, and both must be built with it for this to
    // pass.
    const QStringList pageLines = lines.filter(QStringLiteral("---classroom clouddisk print:"));
    QVERIFY2(!pageLines
                  .filter(QRegularExpression(
                      QStringLiteral(" info \\S*clouddiskwidget\\.cpp:\\d+ .*setCloudDiskType.*: "
                                     "---classroom clouddisk print:")))
                  .isEmpty(),
             qPrintable(pageLines.join(QLatin1Char('\n'))));
}

// Type 4 is the disk behind the My CloudDisk tab. The switch has to come after the panel exists,
// so the first tab event must stand behind the panel event in the log.
void TestClassroomHost::switchAfterCreatingThePanel()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("ready.html"),
                                 QStringLiteral("--switch"), QStringLiteral("4"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("ready")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    const QList<QJsonObject> tabs = run.ofKind(QStringLiteral("tab"));
    QVERIFY2(!tabs.isEmpty(), qPrintable(run.dump()));
    QVERIFY(run.indexOf(QStringLiteral("tab")) > run.indexOf(QStringLiteral("panel")));
    QCOMPARE(tabs.last().value(QLatin1String("title")).toString(), QStringLiteral("My CloudDisk"));
}

// The host's window shows events in batches; the event log still has every
// one of a burst, in order, before the quit record.
void TestClassroomHost::burstIsLoggedWholeBeforeTheRunQuits()
{
    // Passed to the page in its query and used for the checks below, so the number is changed in
    // one place.
    const int burst = 1500;
    // With AlwaysStay the panel remains open, so the first opened file does not hide it in the
    // middle of the burst.
    const HostRun run = runHost({QStringLiteral("--page-url"),
                                 testPage("burst.html") + QStringLiteral("?count=%1").arg(burst),
                                 QStringLiteral("--policy"), QStringLiteral("AlwaysStay"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump().right(3000)));
    QVERIFY(run.badLines.isEmpty());
    const QList<QJsonObject> requests = run.signalsNamed(QStringLiteral("pdfShowRequested"));
    // Compared before the loop, which then can use at(i) up to 1499 without leaving the list.
    QCOMPARE(requests.size(), burst);
    for (int i = 0; i < burst; ++i) {
        const QJsonArray expected{QStringLiteral("burst-%1").arg(i),
                                  QStringLiteral("Book %1.pdf").arg(i),
                                  QStringLiteral("pdf/%1.pdf").arg(i)};
        // The number i is in all three arguments, so a lost, doubled or swapped request shows at
        // the first position where it happens.
        QCOMPARE(args(requests.at(i)), expected);
    }
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("title")}}));
}

// No title is awaited here: the host ends by itself once the pages of both disks have loaded, and
// gives "loaded" as the reason.
void TestClassroomHost::exitWhenEveryPageHasLoaded()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("ready.html"),
                                 QStringLiteral("--exit-when-loaded")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump()));
    QSet<int> pages;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("pageUrl")))
        pages.insert(args(event).at(0).toInt());
    // Requires both types, 4 and 5, so a host that quits after the first page to load does not
    // pass.
    QCOMPARE(pages, (QSet<int>{4, 5}));
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("loaded")}}));
}

void TestClassroomHost::pagesFetchedAfresh_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secondRunFetches");

    // The profile folder's place; each row gets a fresh one.
    const QString profile = QStringLiteral("<profile>");
    QTest::newRow("scripted run") << QStringList() << true;
    // The folder cannot be named yet, because QtTest collects the rows before the test body makes
    // its temporary folder. The test replaces the placeholder by the real path.
    QTest::newRow("named profile keeps its cache")
        << QStringList{QStringLiteral("--profile"), profile} << false;
    QTest::newRow("no cache") << QStringList{QStringLiteral("--no-cache")} << true;
    QTest::newRow("named profile without cache")
        << QStringList{QStringLiteral("--profile"), profile, QStringLiteral("--no-cache")} << true;
}

// The page and its script may be cached for an hour; a second run fetches
// them again unless it was given a profile that keeps its cache.
void TestClassroomHost::pagesFetchedAfresh()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secondRunFetches);

    QTemporaryDir profileDir;
    // Changes the copy made by QFETCH, not the row itself. For rows without the placeholder
    // nothing happens.
    arguments.replaceInStrings(QStringLiteral("<profile>"), profileDir.path());
    // The server lives in the test's own process and answers while runHost waits in the event
    // loop. A blocking wait there would leave the host without an answer.
    TestHttp::LocalHttpServer server(QStringLiteral(TEST_DATA_DIR));
    server.cacheSeconds = 3600;
    QVERIFY(server.start());
    // Both runs use the same list and the same running server. A new port would make a new
    // address, and the cache could not be hit whatever the profile.
    const QStringList runArguments =
        QStringList{QStringLiteral("--page-url"),
                    server.url(QStringLiteral("cached.html")).toString(),
                    QStringLiteral("--exit-when-loaded")} +
        arguments;

    const HostRun first = runHost(runArguments);
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.dump()));
    // The server counts on through both runs, so the first run's numbers are kept here and
    // subtracted afterwards: 2 after the first run and 4 after the second means 2 pages fetched by
    // the second.
    const int pagesFirst = server.requestsFor(QStringLiteral("cached.html")).size();
    const int scriptsFirst = server.requestsFor(QStringLiteral("cached.js")).size();
    // Both disks' pages, and the script at least once.
    QCOMPARE(pagesFirst, 2);
    QVERIFY(scriptsFirst >= 1);

    const HostRun second = runHost(runArguments);
    QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.dump()));
    const int pagesSecond = server.requestsFor(QStringLiteral("cached.html")).size() - pagesFirst;
    const int scriptsSecond = server.requestsFor(QStringLiteral("cached.js")).size() - scriptsFirst;
    // When fetching afresh, both pages and the script must be requested again. With a kept cache
    // just the script is held to zero requests, and the number of page requests is left open.
    if (secondRunFetches) {
        QCOMPARE(pagesSecond, pagesFirst);
        QVERIFY(scriptsSecond >= 1);
    } else {
        QCOMPARE(scriptsSecond, 0);
    }
}

// Requests the plugin turns down and the alert it sends the page reach the
// event log in the order they happened, and the host's log as warnings.
void TestClassroomHost::failuresInTheLogs()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("failures.html"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump()));
    QStringList failures;
    for (const QJsonObject &event : run.events) {
        const QString kind = event.value(QLatin1String("event")).toString();
        if (kind == QLatin1String("refused"))
            failures << kind + QLatin1Char(' ') + event.value(QLatin1String("slot")).toString() +
                    QLatin1String(": ") + event.value(QLatin1String("reason")).toString();
        else if (kind == QLatin1String("alert"))
            failures << kind + QLatin1Char(' ') + event.value(QLatin1String("text")).toString();
    }
    const QStringList expected{
        "refused getPptId: a slide size or the page count below 1, or a height beyond int",
        "alert alertSystem('ppt data error!')", "refused openBrowser: not an http or https address",
        "refused getEdtUrl: empty address"};
    QCOMPARE(failures, expected);
    // No request went out for them.
    QVERIFY(run.ofKind(QStringLiteral("signal")).isEmpty());
    QVERIFY(run.ofKind(QStringLiteral("openUrl")).isEmpty());

    // One warning of the plugin's in the host's log for each.
    QStringList warnings;
    for (const QString &line : run.log.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String(" warning ")) &&
            line.contains(QLatin1String("/plugins/cloudDiskPlugin/")))
            warnings << line;
    }
    QCOMPARE(warnings.size(), expected.size());
    QVERIFY2(warnings.at(1).endsWith(QLatin1String(": alert {\"disk\":4,\"text\":\"alertSystem("
                                                   "'ppt data error!')\"}")),
             qPrintable(warnings.at(1)));
}

// What real runs write has the kinds and keys, in their order, that the
// page reference shows.
void TestClassroomHost::recordedEventsAsDocumented()
{
    // Maps a kind to the key orders shown for it. It is a list because one kind may be documented
    // in more than one form, and a recorded line has to match one of them.
    QMap<QString, QList<QStringList>> documented;
    for (const QByteArray &line : EventDocs::documentedLines(QStringLiteral(PAGE_REFERENCE)))
        documented[EventDocs::kindOf(line)] << EventDocs::orderedKeys(line);
    // Keeps the test from going on with a reference that could not be read or whose examples are
    // no longer recognised.
    QVERIFY(documented.size() >= 10);

    const HostRun requests = runHost({QStringLiteral("--page-url"), testPage("requests.html"),
                                      QStringLiteral("--auto-close-boxes"),
                                      QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(requests.finished && requests.exitCode == 0, qPrintable(requests.dump()));
    const HostRun failures = runHost({QStringLiteral("--page-url"), testPage("failures.html"),
                                      QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(failures.finished && failures.exitCode == 0, qPrintable(failures.dump()));

    QSet<QString> seen;
    // Works on the lines as written and not on run.events, because parsing into QJsonObject would
    // sort the keys and hide their order.
    for (const QByteArray &line : requests.lines + failures.lines) {
        const QString kind = EventDocs::kindOf(line);
        QVERIFY2(documented.contains(kind), line.constData());
        QVERIFY2(documented.value(kind).contains(EventDocs::orderedKeys(line)), line.constData());
        seen.insert(kind);
    }
    // Without this the loop above would pass on a run that wrote very little. A kind added to the
    // host is not required here until it is listed, but the loop already demands that it is
    // documented if it occurs.
    for (const char *kind : {"plugin", "pageUrl", "panel", "signal", "showImage", "showEdb", "box",
                             "openUrl", "console", "refused", "alert", "quit"})
        QVERIFY2(seen.contains(QLatin1String(kind)), kind);
}

// A server that is away: each failure and each retry in the event log, as an
// integrator's CI would read them. The run waits out the first pause only.
void TestClassroomHost::unreachableServerIsInTheEventLog()
{
    // Listening on port 0 lets the system pick a free port. Once the server is closed nothing
    // listens there, so a connection is refused at once instead of timing out.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Built before close(), since serverPort() returns 0 for a server that is not listening.
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/disk.html").arg(closed.serverPort());
    closed.close();
    const HostRun run = runHost({QStringLiteral("--page-url"), address, QStringLiteral("--timeout"),
                                 QStringLiteral("8000")});
    // Exit code 3 is the expected end: the page cannot load, so the host runs until its 8000 ms
    // are over. That leaves room for the first retry after 2000 ms.
    QVERIFY2(run.finished && run.exitCode == 3, qPrintable(run.dump()));

    // Both tabs' pages failed; only the shown one is retried.
    const QList<QJsonObject> failures = run.ofKind(QStringLiteral("loadFailed"));
    QVERIFY2(failures.size() >= 2, qPrintable(run.dump()));
    for (const QJsonObject &failure : failures) {
        // Just the beginning is compared, as the loaded address may carry a query after it.
        QVERIFY(failure.value(QLatin1String("url")).toString().startsWith(address));
        QCOMPARE(failure.value(QLatin1String("error")).toString(),
                 QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        // -102 is Chromium's number for the refused connection named in the line above, so text
        // and code must agree.
        QCOMPARE(failure.value(QLatin1String("code")).toInt(), -102);
    }
    const QList<QJsonObject> retries = run.ofKind(QStringLiteral("retry"));
    QVERIFY2(!retries.isEmpty(), qPrintable(run.dump()));
    const QJsonObject first = retries.first();
    // The first retry is number 1, not 0, and its pause is written to the log in milliseconds.
    QCOMPARE(first.value(QLatin1String("attempt")).toInt(), 1);
    QCOMPARE(first.value(QLatin1String("delayMs")).toInt(), 2000);
    QVERIFY(first.value(QLatin1String("url")).toString().startsWith(address));
    QVERIFY(run.indexOf(QStringLiteral("retry")) > run.indexOf(QStringLiteral("loadFailed")));
}

// The lines of the recorded run, as the test compares them: the event log
// with the test data folder's address replaced by DATA; of the host's log
// the plugin's request lines and the model's, without the time and source
// file, which other changes move.
QStringList comparedEvents(const QString &text)
{
    QString events = text;
    events.replace(QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR)).toString(),
                   QStringLiteral("file://DATA"));
    static const QRegularExpression time(QStringLiteral(",\"ms\":[0-9]+\\}"));
    events.replace(time, QStringLiteral("}"));
    return events.split(QLatin1Char('\n'));
}

// Reduces the log to the lines worth comparing. For example "TIME info model.cpp:10 void
// Model::add(): x" becomes "info void Model::add(): x": the time and the source position go, the
// level, function and message stay.
QStringList comparedLogLines(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^\\S+ (\\w+) \\S+ (.*)$"));
    QStringList lines;
    for (const QString &logLine : text.split(QLatin1Char('\n'))) {
        // A line is kept if it has the plugin's "@@@@@" mark or a void function of Model. Empty
        // lines have neither, which is why the recorded log is split without empty parts.
        if (!logLine.contains(QLatin1String("@@@@@")) &&
            !logLine.contains(QLatin1String(" void Model::")))
            continue;
        const QRegularExpressionMatch match = line.match(logLine);
        // A line that does not have the usual form is kept whole rather than dropped, so that a
        // change of the format makes the comparison fail.
        lines.append(match.hasMatch() ? match.captured(1) + QLatin1Char(' ') + match.captured(2)
                                      : logLine);
    }
    for (QString &logLine : lines)
        logLine.replace(QStringLiteral(TEST_DATA_DIR), QStringLiteral("DATA"));
    return lines;
}

QString fileText(const QString &fileName)
{
    return QString::fromUtf8(readKeptFile(fileName));
}

// Texts that JSON and the log escape, in every request: the event log and
// the host's log must hold what the host wrote for them before its lines
// were put together without QJsonDocument and QDebug's quoting.
void TestClassroomHost::linesAsTheRecordedRun()
{
    // Uses no ids or prefix, because the recorded files were made from these options; changing
    // them here means recording both files again.
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("formats.html"),
                                 QStringLiteral("--policy"), QStringLiteral("AlwaysStay"),
                                 QStringLiteral("--auto-close-boxes"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump()));
    QVERIFY(run.badLines.isEmpty());
    const QStringList recordedEvents = comparedEvents(
        fileText(QStringLiteral(TEST_DATA_DIR "/formats-events.jsonl")));
    // An empty or missing recording would otherwise compare equal to an empty run.
    QVERIFY(recordedEvents.size() > 20);
    QCOMPARE(comparedEvents(run.eventsText), recordedEvents);
    // Not passed through comparedLogLines: the file already holds the reduced form, without time
    // and source position.
    const QStringList recordedLog = fileText(QStringLiteral(TEST_DATA_DIR "/formats-host.log"))
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(recordedLog.size() > 15);
    QCOMPARE(comparedLogLines(run.log), recordedLog);
}

// The host killed in the middle of a flood: every request the page got an
// answer for is in the event log, whole and in order, and no line is cut.
// The server holds back its answers, so that the page waits after each
// report and the kill finds the host having handled just what was reported:
// a line still held in a buffer would be missing.
void TestClassroomHost::killedInAFloodLosesNoLine()
{
    TestHttp::LocalHttpServer server(QStringLiteral(TEST_DATA_DIR));
    // Long compared with the time the host takes to handle a wave, so the page is held up at each
    // report while the host has time to work off what was sent.
    server.delayMs = 1000;
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    // Started here and not by runHost, which returns after the host has ended and gives no chance
    // to kill it midway. The basic arguments repeat those of runHost and have to be kept in step
    // with them.
    QProcess process;
    process.setProgram(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"));
    process.setArguments({QStringLiteral("--plugins"), QStringLiteral(CLASSROOM_PLUGIN_DIR),
                          QStringLiteral("--events"), eventsFile, QStringLiteral("--log"),
                          dir.filePath(QStringLiteral("host.log")), QStringLiteral("--policy"),
                          QStringLiteral("AlwaysStay"), QStringLiteral("--page-url"),
                          server.url(QStringLiteral("flood.html")).toString(),
                          QStringLiteral("--timeout"), QString::number(kHostTimeoutMs)});
    process.start();
    QVERIFY(process.waitForStarted());
    // A few waves answered, then the kill, while the page is still sending.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsFor(QStringLiteral("answered")).size() >= 4,
                             kHostTimeoutMs);
    process.kill();
    QVERIFY(process.waitForFinished(20000));
    // Shows that the kill ended the host. Had it quit by itself, it could have written out its
    // buffers and the test would prove nothing.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // The highest number reported by the page. Requests count from 0, so a value of 1499 stands
    // for 1500 answered requests.
    int answered = -1;
    for (const QUrl &report : server.requestsFor(QStringLiteral("answered")))
        answered = std::max(answered,
                            QUrlQuery(report).queryItemValue(QStringLiteral("i")).toInt());
    // Makes sure that the flood was large enough to fill buffers before the kill.
    QVERIFY(answered >= 1000);

    // The keeper writes what the host had handed over, after the host has gone.
    const QByteArray text = readKeptFile(eventsFile);
    // A final newline shows that the last record was written to its end.
    QVERIFY(text.endsWith('\n'));
    int next = 0;
    // The last newline is taken off first, so that split() gives no empty piece, which would fail
    // the parse check below.
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    for (const QByteArray &line : lines) {
        QJsonParseError error;
        const QJsonObject event = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError && line.startsWith("{\"event\":"),
                 line.left(300).constData());
        // Page addresses, console lines and other signals stand in the same log and have no place
        // in the count of requests.
        if (event.value(QLatin1String("name")).toString() != QLatin1String("pdfShowRequested"))
            continue;
        // next is the number the following request must have, so a gap, a repetition or a swap
        // fails at the first line concerned.
        const QJsonArray expected{QStringLiteral("flood-%1").arg(next),
                                  QStringLiteral("Book %1.pdf").arg(next),
                                  QStringLiteral("pdf/%1.pdf").arg(next)};
        QCOMPARE(args(event), expected);
        ++next;
    }
    // More requests than answered ones are fine, as the page was still sending, but fewer are not.
    // With 1499 as the highest answer, next must be at least 1500.
    QVERIFY2(
        next > answered,
        qPrintable(QStringLiteral("%1 requests logged, %2 answered").arg(next).arg(answered + 1)));

    // The host's log has the plugin's entry line of each, whole, in order.
    const QByteArray logText = readKeptFile(dir.filePath(QStringLiteral("host.log")));
    QVERIFY(logText.endsWith('\n'));
    int logged = 0;
    for (const QByteArray &line : logText.split('\n')) {
        // Matches the plugin's entry line by its mark and the first argument, whatever time, level
        // and function stand before it. The empty piece after the last newline is skipped here
        // too.
        const int at = line.indexOf("@@@@@ \"flood-");
        if (at < 0)
            continue;
        // Compared from the mark to the end of the line, so a line that was cut or has run into
        // the next one does not pass.
        QCOMPARE(line.mid(at),
                 QStringLiteral("@@@@@ \"flood-%1\" \"Book %1.pdf\" \"pdf/%1.pdf\"")
                     .arg(logged)
                     .toUtf8());
        ++logged;
    }
    // The same bound as for the event log, with a count of its own: both files must hold every
    // answered request, not just one of them.
    QVERIFY2(
        logged > answered,
        qPrintable(QStringLiteral("%1 entry lines, %2 answered").arg(logged).arg(answered + 1)));
}

// Creates the application object whose event loop runHost and the local servers need. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestClassroomHost)
#include "tst_classroomhost.moc"
