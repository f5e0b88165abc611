// The host's start and its logs against what can go wrong around it: a
// plugin library whose initialiser crashes, aborts or blocks, a settings
// "file" that is a FIFO or far too large, an event log that cannot be
// written, a page that floods its console. Each run names what went wrong,
// ends in time and says so in its exit code.
#include "groupedprocess.h"
#include "keptfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// The runs' own limit; the test waits longer only to see the host end.
const int kHostTimeoutMs = 30000;
// The limit of the runs that are to hang.
const int kHangTimeoutMs = 3000;

// What is left of one run once its process and directory are gone. The defaults describe a run
// that did not end properly.
struct Run
{
    bool finished = false;
    bool crashed = false;
    // Stays -1 for a crash too, a value no normal exit gives, as Unix exit codes run from 0 to
    // 255.
    int exitCode = -1;
    QString stdErr;
    QString log;
    QByteArray events;
};

Run runHost(const QStringList &arguments, const QString &pluginDir,
            const QString &fault = QString())
{
    Run run;
    QTemporaryDir dir;
    GroupedProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!fault.isEmpty())
        environment.insert(QStringLiteral("CLASSROOM_TEST_START_FAULT"), fault);
    // The crash is what is looked at: AddressSanitizer (make sanitize) would
    // catch it and exit with a code of its own instead.
    if (fault == QLatin1String("crash")) {
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           options + QLatin1String(options.isEmpty() ? "" : ":") +
                               QLatin1String("handle_segv=0"));
    }
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"));
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    QStringList all{QStringLiteral("--plugins"), pluginDir, QStringLiteral("--log"),
                    dir.filePath(QStringLiteral("host.log"))};
    if (!arguments.contains(QStringLiteral("--events")))
        all << QStringLiteral("--events") << eventsFile;
    if (!arguments.contains(QStringLiteral("--timeout")))
        all << QStringLiteral("--timeout") << QString::number(kHostTimeoutMs);
    process.setArguments(all + arguments);
    process.start();
    run.finished = process.waitForFinished(kHostTimeoutMs + 20000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    run.log = QString::fromUtf8(readKeptFile(dir.filePath(QStringLiteral("host.log"))));
    run.events = readKeptFile(eventsFile);
    return run;
}

QString dump(const Run &run)
{
    // Only the last 2000 characters of each text, where the end of the run shows. Both go in with
    // one arg() call, so a %4 inside the error output is not taken for a placeholder.
    return QStringLiteral("exit %1%2\nstderr: %3\nlog: %4")
        .arg(run.exitCode)
        .arg(run.crashed ? QStringLiteral(" (crashed)") : QString())
        .arg(run.stdErr.right(2000), run.log.right(2000));
}

} // namespace

// Each test starts a real host through runHost and judges it from outside: by exit code, error
// output, log, events and the settings file it leaves.
class TestHostStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void faultyPluginInitialiser_data();
    void faultyPluginInitialiser();
    void settingsNotToRead_data();
    void settingsNotToRead();
    void storedChoicesReachTheSettingsFile_data();
    void storedChoicesReachTheSettingsFile();
    void eventLogCannotBeWritten();
    void consoleFloodIsCut();

private:
    // Holds the settings files. Unlike the directory of a run it outlives the host, so a test can
    // look at the file afterwards.
    QTemporaryDir m_dir;
};

void TestHostStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestHostStart::faultyPluginInitialiser_data()
{
    QTest::addColumn<QString>("fault");
    // True where the initialiser takes the process down with it, false where the host's watchdog
    // has to end the run.
    QTest::addColumn<bool>("crashes");
    QTest::newRow("crashing") << QStringLiteral("crash") << true;
    QTest::newRow("aborting") << QStringLiteral("abort") << true;
    QTest::newRow("blocking") << QStringLiteral("block") << false;
}

void TestHostStart::faultyPluginInitialiser()
{
    QFETCH(QString, fault);
    QFETCH(bool, crashes);

    const QString library = QStringLiteral(START_FAULT_PLUGIN_DIR "/libStartFault.so");
    // Without the library there would be no fault to meet, so a missing build product fails here
    // and not as a puzzling result later.
    QVERIFY(QFile::exists(library));
    QElapsedTimer clock;
    clock.start();
    // The 3000 ms given here keep runHost from adding its 30000, so the blocking run ends soon.
    const Run run = runHost({QStringLiteral("--exit-when-loaded"), QStringLiteral("--timeout"),
                             QString::number(kHangTimeoutMs)},
                            QStringLiteral(START_FAULT_PLUGIN_DIR), fault);
    QVERIFY2(run.finished, qPrintable(dump(run)));
    // The log names the file, whatever became of the host.
    QVERIFY2(run.log.contains(QStringLiteral("loading ") + library), qPrintable(dump(run)));
    // Death by a signal, abort included, counts as a crash for QProcess. There is no exit code or
    // timeout message to check then, so the test ends here.
    if (crashes) {
        QVERIFY2(run.crashed, qPrintable(dump(run)));
        return;
    }
    // A hang ends at the limit, with the watchdog's own code and a word on where.
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(
        run.stdErr.contains(
            QStringLiteral("timed out after %1 ms while loading the plugins").arg(kHangTimeoutMs)),
        qPrintable(dump(run)));
    // 13 seconds for the whole run, far below the 50 that runHost would wait: a host that ends,
    // but late, fails too.
    QVERIFY2(clock.elapsed() < kHangTimeoutMs + 10000,
             qPrintable(QString::number(clock.elapsed())));
}

void TestHostStart::settingsNotToRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("no regular file");
    // The limit is 1048576 bytes; the value written below has 2097152 characters, twice that.
    QTest::newRow("two megabytes") << QStringLiteral("huge") << QStringLiteral("more than 1048576");
}

void TestHostStart::settingsNotToRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = m_dir.filePath(kind + QStringLiteral(".ini"));
    // mkfifo fails on a path that exists already.
    QFile::remove(path);
    if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this FIFO. A plain open for reading would block until a writer
        // came, and the host would hang at its start.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // The file object ends with this block, which closes it, so all the bytes are on disk
        // before the host starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A proper section and key with one very long value: the size alone is the reason to
        // refuse it.
        file.write("[Courseware]\nClouddiskPolicy=");
        file.write(QByteArray(2 * 1024 * 1024, 'x'));
        file.write("\n");
    }
    const Run run = runHost(
        {QStringLiteral("--settings"), path, QStringLiteral("--exit-when-loaded")},
        QStringLiteral(CLASSROOM_PLUGIN_DIR));
    QVERIFY2(run.finished, qPrintable(dump(run)));
    // Settings that cannot be read are no failure: the host still loads and ends with 0.
    QVERIFY2(run.exitCode == 0, qPrintable(dump(run)));
    // One warning, and the run goes on with the defaults.
    QCOMPARE(run.log.count(QStringLiteral("not reading the settings file")), 1);
    QVERIFY2(run.log.contains(reason), qPrintable(dump(run)));
    // The file stays as it was.
    QCOMPARE(QFileInfo(path).isFile(), kind != QLatin1String("fifo"));
}

// What a run is told to store (the close policy, the UI language) is in the
// settings file it names once it has ended, beside what the file held.
void TestHostStart::storedChoicesReachTheSettingsFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("language");
    QTest::newRow("policy and language")
        << QStringList{QStringLiteral("--policy"), QStringLiteral("AlwaysStay"),
                       QStringLiteral("--lang"), QStringLiteral("zh_CN")}
        << QStringLiteral("AlwaysStay") << QStringLiteral("zh_CN");
    // An option that is not given must leave its stored value alone, so this row expects the
    // seeded en_US and the next the seeded HoldAltToClose.
    QTest::newRow("policy only") << QStringList{QStringLiteral("--policy"),
                                                QStringLiteral("AlwaysStay")}
                                 << QStringLiteral("AlwaysStay") << QStringLiteral("en_US");
    QTest::newRow("language only") << QStringList{QStringLiteral("--lang"), QStringLiteral("zh_CN")}
                                   << QStringLiteral("HoldAltToClose") << QStringLiteral("zh_CN");
}

void TestHostStart::storedChoicesReachTheSettingsFile()
{
    QFETCH(QStringList, options);
    QFETCH(QString, policy);
    QFETCH(QString, language);

    const QString path = m_dir.filePath(QStringLiteral("stored.ini"));
    // The rows share one file name; without this a row could find what the one before it stored.
    QFile::remove(path);
    {
        // QSettings writes its changes at the latest when destroyed, so the block ends before the
        // host starts and reads the file.
        QSettings seed(path, QSettings::IniFormat);
        seed.setValue(QStringLiteral("Courseware/ClouddiskPolicy"),
                      QStringLiteral("HoldAltToClose"));
        seed.setValue(QStringLiteral("General/UiLanguage"), QStringLiteral("en_US"));
        // No option touches this key. It shows that storing a choice does not replace the whole
        // file.
        seed.setValue(QStringLiteral("Other/Kept"), 7);
    }
    const Run run = runHost(QStringList{QStringLiteral("--settings"), path} + options +
                                QStringList{QStringLiteral("--exit-when-loaded")},
                            QStringLiteral(CLASSROOM_PLUGIN_DIR));
    QVERIFY2(run.finished, qPrintable(dump(run)));
    QVERIFY2(run.exitCode == 0, qPrintable(dump(run)));
    // Opened only after the host has ended, so it reads what the run left behind.
    const QSettings stored(path, QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Courseware/ClouddiskPolicy")).toString(), policy);
    QCOMPARE(stored.value(QStringLiteral("General/UiLanguage")).toString(), language);
    QCOMPARE(stored.value(QStringLiteral("Other/Kept")).toInt(), 7);
}

void TestHostStart::eventLogCannotBeWritten()
{
    // On Linux this device can be opened, but each write fails as if the disk were full. Systems
    // without it skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const Run run = runHost({QStringLiteral("--events"), QStringLiteral("/dev/full"),
                             QStringLiteral("--exit-when-loaded")},
                            QStringLiteral(CLASSROOM_PLUGIN_DIR));
    QVERIFY2(run.finished, qPrintable(dump(run)));
    // 5 tells this failure from the watchdog's 4 and from a good run's 0.
    QVERIFY2(run.exitCode == 5, qPrintable(dump(run)));
    // Exactly one complaint, however many events could not be written.
    QCOMPARE(run.stdErr.count(QStringLiteral("cannot write the event log")), 1);
}

void TestHostStart::consoleFloodIsCut()
{
    const QString page =
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/console-flood.html")).toString();
    const Run run = runHost({QStringLiteral("--page-url"), page, QStringLiteral("--exit-on-title"),
                             QStringLiteral("done")},
                            QStringLiteral(CLASSROOM_PLUGIN_DIR));
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(dump(run)));
    int flooded = 0;
    // The piece after the last line end is empty. It parses to an empty object, has no event name
    // and is passed over like the other kinds.
    for (const QByteArray &line : run.events.split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QLatin1String("event")).toString() != QLatin1String("console"))
            continue;
        const QString message = event.value(QLatin1String("message")).toString();
        // Other console messages are left out; only the long ones count.
        if (!message.startsWith(QLatin1String("xxxx")))
            continue;
        ++flooded;
        // The text is cut to 4096 characters while length still tells the full size, 1048576.
        QCOMPARE(message.size(), 4096);
        QCOMPARE(event.value(QLatin1String("length")).toInt(), 1024 * 1024);
    }
    // Both tabs load the page.
    QVERIFY2(flooded >= 20, qPrintable(QString::number(flooded)));
    // Less than a single uncut message would take. Twenty cut ones need about 80 kilobytes, so
    // there is room for the other events.
    QVERIFY2(run.events.size() < 1024 * 1024, qPrintable(QString::number(run.events.size())));
}

QTEST_MAIN(TestHostStart)
#include "tst_hoststart.moc"
