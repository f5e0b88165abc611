// The classroom host's command line, end to end: the options it lists and
// checks, the start errors it reports, the plugin folders it refuses, and how
// the options end or steer a run (time-out, every page loaded, a switch of
// tab, the web profile and its cache).
#include "hostrun.h"
#include "testhttpserver.h"

#include <QRegularExpression>
#include <QSet>

// Each test slot starts the host as a process of its own and judges it by exit code, error text,
// events and log. A slot whose name ends in _data fills the table for the slot of the same name,
// which Qt Test then calls once per row. The slots share no members, so a case can be run alone or
// moved without changing another.
class TestHostCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void helpListsTheOptions();
    void startErrors_data();
    void startErrors();
    void pluginDirectoryWithoutThePlugin();
    void managerWithoutASignal();
    void timeoutEndsTheRun();
    void exitWhenEveryPageHasLoaded();
    void switchAfterCreatingThePanel();
    void pagesFetchedAfresh_data();
    void pagesFetchedAfresh();
    void runLeavesNoScratchFiles_data();
    void runLeavesNoScratchFiles();
};

// Starts the binary directly instead of through runHost, because the text on standard output is
// what counts here and no events are read.
void TestHostCommandLine::helpListsTheOptions()
{
    GroupedProcess process;
    process.start(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), {QStringLiteral("--help")});
    // The exit code and the complete output are there only once the process has ended, so the wait
    // comes first and fails the case after 20 seconds.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The option's own text is the failure message, so a failed check names the entry missing from
    // the help. The placeholder after the name is part of the match: renaming "MS" in the help
    // fails here too.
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
    // The help has to fit a terminal of 80 columns. The split leaves an empty last piece after a
    // final newline, which passes.
    for (const QString &line : help.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));

    // -h is --help.
    GroupedProcess shortForm;
    shortForm.start(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), {QStringLiteral("-h")});
    QVERIFY(shortForm.waitForFinished(20000));
    QCOMPARE(shortForm.exitCode(), 0);
    // The whole text is compared, so the help must not depend on which form was typed, for
    // instance by repeating it in a usage line.
    QCOMPARE(QString::fromLocal8Bit(shortForm.readAllStandardOutput()), help);
}

// Each row holds a command line the host must refuse and a text its one error line must contain.
// The values are streamed in the order of the columns, and a new row needs no other change as long
// as the refusal ends with exit code 2.
void TestHostCommandLine::startErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus")} << QStringLiteral("--bogus");
    QTest::newRow("role not a number")
        << QStringList{QStringLiteral("--role"), QStringLiteral("teacher")}
        << QStringLiteral("--role");
    // 256 is one more than eight bits can hold. Cut down to a byte it would become 0, so the range
    // has to be checked before any narrowing.
    QTest::newRow("role out of range")
        << QStringList{QStringLiteral("--role"), QStringLiteral("256")} << QStringLiteral("--role");
    QTest::newRow("negative school id")
        << QStringList{QStringLiteral("--school-id"), QStringLiteral("-1")}
        << QStringLiteral("--school-id");
    // This is 2 to the power of 64, one above the largest unsigned 64-bit number,
    // 18446744073709551615. A conversion that wrapped round would read it as 0 instead of failing.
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
    // The "=1" must not turn up in the option's name: the wording checked in startErrors wants the
    // colon straight after letters and hyphens, so "--master-classroom=1:" would not match.
    QTest::newRow("flag with a value") << QStringList{QStringLiteral("--master-classroom=1")}
                                       << QStringLiteral("--master-classroom");
    // The one row that meets the second form of the wording, "argument 'teacher': ...", as there
    // is no option to name.
    QTest::newRow("argument that is no option")
        << QStringList{QStringLiteral("teacher")} << QStringLiteral("teacher");
    // The later, valid 1 must not hide the 300 before it. A host that looked only at the last
    // value given would start normally.
    QTest::newRow("bad value given first")
        << QStringList{QStringLiteral("--role"), QStringLiteral("300"), QStringLiteral("--role"),
                       QStringLiteral("1")}
        << QStringLiteral("--role");
    QTest::newRow("policy that is none")
        << QStringList{QStringLiteral("--policy"), QStringLiteral("Sometimes")}
        << QStringLiteral("--policy");
    // The policy names are matched with their capitals: "AlwaysStay" is taken in
    // runLeavesNoScratchFiles, the same letters in lower case are refused.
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
    // The address itself is well formed, so this row passes only if the host looks for the file
    // before it starts.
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
    // Here the folder exists but no file can be created in it, not even by root, so the refusal
    // has to come from opening the log and not from a look at its folder.
    QTest::newRow("log that cannot be made")
        << QStringList{QStringLiteral("--log"), QStringLiteral("/proc/classroom-host.log")}
        << QStringLiteral("--log");
    QTest::newRow("event log in a missing folder")
        << QStringList{QStringLiteral("--events"), QStringLiteral("/nonexistent/events.jsonl")}
        << QStringLiteral("--events");
    // The path exists but is a regular file, so a check for mere existence would let it through.
    QTest::newRow("profile that is a file")
        << QStringList{QStringLiteral("--profile"), QStringLiteral(TEST_DATA_DIR "/ready.html")}
        << QStringLiteral("--profile");
    // The colon belongs to the expected text: it pins the option to its single hyphen and single
    // letter, where a bare "-x" could also match inside a longer word.
    QTest::newRow("single letter other than h")
        << QStringList{QStringLiteral("-x")} << QStringLiteral("option -x:");
}

void TestHostCommandLine::startErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const HostRun run = runHost(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    // Without trimming, the newline at the end would give an empty second piece and the count
    // below would be 2.
    const QStringList lines = run.stdErr.trimmed().split(QLatin1Char('\n'));
    // Exactly one line: a warning printed beside the refusal fails the row as well.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(named), qPrintable(run.stdErr));
    // Every refusal in the same words: "option --NAME: what is wrong", the
    // option as it was typed.
    static const QRegularExpression wording(
        QStringLiteral("^classroom-host: (option --?[a-z-]+|argument '[^']*'): \\S.*$"));
    // The \S after the colon asks for a reason that is not empty, and the anchors leave no room
    // for text around the message.
    QVERIFY2(wording.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    // A refused command line ends before the first event, so not even a "quit" line is expected.
    QVERIFY(run.events.isEmpty());
}

// The folder exists, so unlike the missing one in startErrors it gets past the first check. The
// host then has to try the file in it, report it as rejected and still end with exit code 2.
void TestHostCommandLine::pluginDirectoryWithoutThePlugin()
{
    QTemporaryDir dir;
    QFile notAPlugin(dir.filePath(QStringLiteral("libNotAPlugin.so")));
    QVERIFY(notAPlugin.open(QIODevice::WriteOnly));
    notAPlugin.write("this is no library");
    // Closing writes out the buffered text, so the host process finds the full content.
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
    // Only the end of the path is compared, which leaves open how the host writes the folder.
    QVERIFY(rejected.first()
                .value(QLatin1String("file"))
                .toString()
                .endsWith(QLatin1String("libNotAPlugin.so")));
    // The reason must be given, but its wording is left open.
    QVERIFY(!rejected.first().value(QLatin1String("reason")).toString().isEmpty());
    QVERIFY(run.ofKind(QStringLiteral("panel")).isEmpty());
}

// The plugin in this folder loads, but its manager lacks a signal the host needs. The host must
// notice that before it builds the panel and name the signature that is missing.
void TestHostCommandLine::managerWithoutASignal()
{
    const HostRun run = runHost({}, QStringLiteral(INCOMPLETE_PLUGIN_DIR));
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.stdErr.contains(QLatin1String("imageShowRequested(QString)")),
             qPrintable(run.stdErr));
    // One "plugin" event shows that loading succeeded, so the exit code 2 comes from the check of
    // the manager and not from a rejected file.
    QCOMPARE(run.ofKind(QStringLiteral("plugin")).size(), 1);
    QVERIFY(run.ofKind(QStringLiteral("panel")).isEmpty());
}

void TestHostCommandLine::timeoutEndsTheRun()
{
    // The page never shows the awaited title. The time-out counts from the
    // start, and a busy machine may not have the panel up by then: the start's
    // watchdog then ends the run (exit 4) before the run's own time-out can.
    // Such a run is made again with a longer time-out, until one gets past
    // its start; that run is checked in full.
    HostRun run;
    // The tries take 1500, 4500, 13500, 40500 ms and so on. The limit is tested after a run, so
    // the last possible try is the first one above kHostTimeoutMs.
    for (int timeoutMs = 1500;; timeoutMs *= 3) {
        run = runHost({QStringLiteral("--page-url"), testPage("ready.html"),
                       QStringLiteral("--exit-on-title"), QStringLiteral("never"),
                       QStringLiteral("--timeout"), QString::number(timeoutMs)});
        // Both signs are needed: exit code 4 with a panel already up is no slow start, so it
        // leaves the loop and fails the check for 3 below.
        const bool endedAtStart = run.exitCode == 4 &&
            run.ofKind(QStringLiteral("panel")).isEmpty();
        if (!endedAtStart || timeoutMs > kHostTimeoutMs)
            break;
    }
    QVERIFY2(run.finished, qPrintable(run.dump()));
    QCOMPARE(run.exitCode, 3);
    // Whole objects are compared, so an additional key in the event fails as well as a wrong
    // reason.
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("timeout")}}));
    QCOMPARE(run.ofKind(QStringLiteral("panel")).size(), 1);

    // Every line of the host's log: time, level, file:line, function, message.
    const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* "
                       "(debug|info|warning|critical) \\S+:\\d+ .+: .*$"));
    // Empty pieces are dropped because the one after the final newline could not match the
    // pattern.
    const QStringList lines = run.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With no lines at all the loop below would pass without having checked anything.
    QVERIFY(!lines.isEmpty());
    for (const QString &text : lines)
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    // The host's and the plugin's own lines come with their source context.
    QVERIFY2(!lines
                  .filter(QRegularExpression(QStringLiteral(
                      " info \\S*pluginmanager\\.cpp:\\d+ .*loadPlugin.*: loaded \"")))
                  .isEmpty(),
             qPrintable(run.log));
    // Narrowed down first, so that a failure prints just these lines. One of them must come from
    // setCloudDiskType; the others may come from elsewhere.
    const QStringList pageLines = lines.filter(QStringLiteral("---classroom clouddisk print:"));
    QVERIFY2(!pageLines
                  .filter(QRegularExpression(
                      QStringLiteral(" info \\S*clouddiskwidget\\.cpp:\\d+ .*setCloudDiskType.*: "
                                     "---classroom clouddisk print:")))
                  .isEmpty(),
             qPrintable(pageLines.join(QLatin1Char('\n'))));
}

void TestHostCommandLine::exitWhenEveryPageHasLoaded()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("ready.html"),
                                 QStringLiteral("--exit-when-loaded")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump()));
    // A set, because a page may report its address more than once. The first argument of the event
    // is the disk type of the tab.
    QSet<int> pages;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("pageUrl")))
        pages.insert(args(event).at(0).toInt());
    // Both tabs must have reported by the time the run ends; stopping after the first page would
    // leave only 4 or only 5.
    QCOMPARE(pages, (QSet<int>{4, 5}));
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("loaded")}}));
}

void TestHostCommandLine::switchAfterCreatingThePanel()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("ready.html"),
                                 QStringLiteral("--switch"), QStringLiteral("4"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("ready")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    const QList<QJsonObject> tabs = run.ofKind(QStringLiteral("tab"));
    QVERIFY2(!tabs.isEmpty(), qPrintable(run.dump()));
    // The switch acts on a panel that exists, so its event has to come later than the panel's.
    QVERIFY(run.indexOf(QStringLiteral("tab")) > run.indexOf(QStringLiteral("panel")));
    // The last "tab" event counts, since it tells where the panel ended up; disk type 4 goes with
    // this title.
    QCOMPARE(tabs.last().value(QLatin1String("title")).toString(), QStringLiteral("My CloudDisk"));
}

// The rows are built before the test has a folder, so they carry the placeholder "<profile>",
// which pagesFetchedAfresh replaces. The last row combines both options and expects --no-cache to
// win over the named profile.
void TestHostCommandLine::pagesFetchedAfresh_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secondRunFetches");

    // The profile folder's place; each row gets a fresh one.
    const QString profile = QStringLiteral("<profile>");
    QTest::newRow("scripted run") << QStringList() << true;
    QTest::newRow("named profile keeps its cache")
        << QStringList{QStringLiteral("--profile"), profile} << false;
    QTest::newRow("no cache") << QStringList{QStringLiteral("--no-cache")} << true;
    QTest::newRow("named profile without cache")
        << QStringList{QStringLiteral("--profile"), profile, QStringLiteral("--no-cache")} << true;
}

// The page and its script may be cached for an hour; a second run fetches
// them again unless it was given a profile that keeps its cache.
void TestHostCommandLine::pagesFetchedAfresh()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secondRunFetches);

    QTemporaryDir profileDir;
    // QFETCH gave this call its own copy of the list, so the row's data stays as it was. Rows
    // without the placeholder pass through unchanged.
    arguments.replaceInStrings(QStringLiteral("<profile>"), profileDir.path());
    TestHttp::LocalHttpServer server(QStringLiteral(TEST_DATA_DIR));
    // The lifetime of one hour far exceeds the two runs, so the cached copies cannot expire
    // between them and a repeated fetch is the host's own doing.
    server.cacheSeconds = 3600;
    QVERIFY(server.start());
    // Both runs get the same list and so the same profile folder, which is how the second can find
    // what the first one cached.
    const QStringList runArguments =
        QStringList{QStringLiteral("--page-url"),
                    server.url(QStringLiteral("cached.html")).toString(),
                    QStringLiteral("--exit-when-loaded")} +
        arguments;

    const HostRun first = runHost(runArguments);
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.dump()));
    // The server counts over both runs, so these numbers are kept and taken off later: 4 page
    // requests in total less the first 2 leave 2 for the second run.
    const int pagesFirst = server.requestsFor(QStringLiteral("cached.html")).size();
    const int scriptsFirst = server.requestsFor(QStringLiteral("cached.js")).size();
    // Both disks' pages, and the script at least once.
    QCOMPARE(pagesFirst, 2);
    // No exact number, because the second tab may take the script from the cache or fetch it
    // again.
    QVERIFY(scriptsFirst >= 1);

    const HostRun second = runHost(runArguments);
    QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.dump()));
    const int pagesSecond = server.requestsFor(QStringLiteral("cached.html")).size() - pagesFirst;
    const int scriptsSecond = server.requestsFor(QStringLiteral("cached.js")).size() - scriptsFirst;
    if (secondRunFetches) {
        QCOMPARE(pagesSecond, pagesFirst);
        QVERIFY(scriptsSecond >= 1);
    } else {
        // Only the script is judged when the cache is kept; the number of page requests is left
        // open.
        QCOMPARE(scriptsSecond, 0);
    }
}

// The rows cover different ways for a run to end: all pages loaded, an awaited title, and a failed
// start with exit code 2. Each names its plugin folder, since the last one needs the incomplete
// plugin.
void TestHostCommandLine::runLeavesNoScratchFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pluginDir");
    QTest::addColumn<int>("exitCode");

    const QString plugins = QStringLiteral(CLASSROOM_PLUGIN_DIR);
    QTest::newRow("every page loaded")
        << QStringList{QStringLiteral("--page-url"), testPage("ready.html"),
                       QStringLiteral("--exit-when-loaded")}
        << plugins << 0;
    QTest::newRow("stored policy")
        << QStringList{QStringLiteral("--page-url"), testPage("ready.html"),
                       QStringLiteral("--policy"), QStringLiteral("AlwaysStay"),
                       QStringLiteral("--exit-when-loaded")}
        << plugins << 0;
    QTest::newRow("page title") << QStringList{QStringLiteral("--page-url"),
                                               testPage("failures.html"),
                                               QStringLiteral("--exit-on-title"),
                                               QStringLiteral("done")}
                                << plugins << 0;
    // A bad start after the settings were written.
    QTest::newRow("no usable manager")
        << QStringList() << QStringLiteral(INCOMPLETE_PLUGIN_DIR) << 2;
}

// A run that ends by itself leaves nothing in TMPDIR: its scratch settings
// folder goes, and no write at exit makes it again.
void TestHostCommandLine::runLeavesNoScratchFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pluginDir);
    QFETCH(int, exitCode);
    const HostRun run = runHost(arguments, pluginDir);
    QVERIFY2(run.finished, qPrintable(run.dump()));
    // The exit code is checked before the leftovers, so a run that ended in some other way is not
    // mistaken for one that tidied up.
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.leftInTmp.isEmpty(), qPrintable(run.leftInTmp.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestHostCommandLine)
#include "tst_hostcommandline.moc"
