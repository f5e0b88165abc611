// How a host ends when something else ends it or holds what it needs: a
// plugin library that calls exit() while it is loaded or initialised, a
// watchdog whose standard error is a full pipe, a second host given the
// event log of one that runs.
#include "groupedprocess.h"
#include "keptfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the built classroom-host as a child process and judges it from outside, by its exit code,
// its standard error and the files it leaves. Two tests start it through GroupedProcess; the
// watchdog test uses posix_spawn with this environ, because it has to hand over a pipe that is
// already full. The tests share nothing but the constants below, and each works in a temporary
// folder of its own. The exit code tells the endings apart: 6 for a plugin that ends the process,
// 4 for the time limit, 2 for an event log already in use.
extern char **environ;

namespace {

const char kHost[] = CLASSROOM_BIN_DIR "/classroom-host";
// Looked for word for word in the host's message, so it must be spelt as the host spells it.
const char kFaultLibrary[] = START_FAULT_PLUGIN_DIR "/libStartFault.so";
// The runs' own limit; the test waits longer only to see the host end.
const int kHostTimeoutMs = 30000;

} // namespace

class TestHostEnds : public QObject
{
    Q_OBJECT
private slots:
    void pluginEndsTheHost_data();
    void pluginEndsTheHost();
    void watchdogWithFullStderr();
    void secondHostOnOneEventLog();
};

void TestHostEnds::pluginEndsTheHost_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("phase");
    QTest::newRow("exit() while loading") << QStringLiteral("exit") << QStringLiteral("loading");
    // quick_exit() skips the atexit handlers that exit() runs, so a host that notices only the
    // latter fails this row.
    QTest::newRow("quick_exit() while loading")
        << QStringLiteral("quick_exit") << QStringLiteral("loading");
    QTest::newRow("exit() in initialize()")
        << QStringLiteral("exit-in-initialize") << QStringLiteral("initialising");
}

void TestHostEnds::pluginEndsTheHost()
{
    QFETCH(QString, fault);
    QFETCH(QString, phase);

    QTemporaryDir dir;
    GroupedProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CLASSROOM_TEST_START_FAULT"), fault);
    process.setProcessEnvironment(environment);
    const QString log = dir.filePath(QStringLiteral("host.log"));
    process.start(QLatin1String(kHost),
                  {QStringLiteral("--plugins"), QStringLiteral(START_FAULT_PLUGIN_DIR),
                   QStringLiteral("--log"), log, QStringLiteral("--events"),
                   dir.filePath(QStringLiteral("events.jsonl")),
                   QStringLiteral("--exit-when-loaded"), QStringLiteral("--timeout"),
                   QString::number(kHostTimeoutMs)});
    // 50 s in all: a host that hangs can still meet its own 30 s limit and end with another code
    // before this wait gives up.
    QVERIFY(process.waitForFinished(kHostTimeoutMs + 20000));
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    const QString hostLog = QString::fromUtf8(readKeptFile(log));
    const QString line = QStringLiteral("a plugin ended the host while %1: %2")
                             .arg(phase, QLatin1String(kFaultLibrary));
    // The exit code means something only after a normal exit, so this check comes first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 6, qPrintable(QString::number(process.exitCode()) + stdErr));
    QVERIFY2(stdErr.contains(line), qPrintable(stdErr));
    QVERIFY2(hostLog.contains(line), qPrintable(hostLog.right(2000)));
}

// The host logs to standard error, which nobody reads and which is full from
// the start: its first line blocks the main thread, and the watchdog's own
// line could block it too.
void TestHostEnds::watchdogWithFullStderr()
{
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the host; the copy that dup2 makes at descriptor 2
    // does not carry the flag.
    QCOMPARE(::pipe2(pipeFds, O_CLOEXEC), 0);
    // Non-blocking while the pipe is filled: the write that finds it full then fails, where a
    // blocking one would hang the test.
    QVERIFY(::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK) == 0);
    const QByteArray chunk(4096, 'x');
    while (::write(pipeFds[1], chunk.constData(), size_t(chunk.size())) > 0) {
    }
    QCOMPARE(errno, EAGAIN);
    // The flag belongs to the open pipe, which the host's descriptor 2 shares. Left set, the
    // host's writes would fail at once instead of blocking, and the test would prove nothing.
    QVERIFY(::fcntl(pipeFds[1], F_SETFL, 0) == 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QTemporaryDir dir;
    const QByteArray events = QFile::encodeName(dir.filePath(QStringLiteral("events.jsonl")));
    const QByteArray plugins = START_FAULT_PLUGIN_DIR;
    char *const argv[] = {const_cast<char *>(kHost),
                          const_cast<char *>("--plugins"),
                          const_cast<char *>(plugins.constData()),
                          const_cast<char *>("--events"),
                          const_cast<char *>(events.constData()),
                          const_cast<char *>("--timeout"),
                          const_cast<char *>("2000"),
                          nullptr};
    pid_t pid = -1;
    // Returns the error number itself. Unless it is 0, pid names no child to wait for, hence the
    // check before the loop.
    const int spawned = posix_spawn(&pid, kHost, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    QCOMPARE(spawned, 0);

    int status = 0;
    pid_t ended = 0;
    QElapsedTimer clock;
    clock.start();
    // waitpid gives 0 while the host runs. The read end stays open until the loop is over, since
    // closing it would make the blocked write fail and so free the host.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && clock.elapsed() < 30000)
        QTest::qWait(100);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeFds[0]);
    QVERIFY2(ended == pid, "the host still ran 30 s after its 2 s limit");
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 4);
}

// A second host refuses the event log that the first one still writes; the
// first one's lines stay whole.
void TestHostEnds::secondHostOnOneEventLog()
{
    QTemporaryDir dir;
    const QString events = dir.filePath(QStringLiteral("events.jsonl"));
    const QStringList arguments{
        QStringLiteral("--events"),  events,
        QStringLiteral("--log"),     dir.filePath(QStringLiteral("first.log")),
        QStringLiteral("--timeout"), QStringLiteral("6000")};
    GroupedProcess first;
    first.start(QLatin1String(kHost), arguments);
    QVERIFY(first.waitForStarted());
    // A file with content shows that the first host holds the log; a second one started earlier
    // might get it instead.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(events).size() > 0, 20000);

    GroupedProcess second;
    second.start(QLatin1String(kHost),
                 {QStringLiteral("--events"), events, QStringLiteral("--log"),
                  dir.filePath(QStringLiteral("second.log")), QStringLiteral("--timeout"),
                  QStringLiteral("6000")});
    QVERIFY(second.waitForFinished(20000));
    const QString stdErr = QString::fromLocal8Bit(second.readAllStandardError());
    QCOMPARE(second.exitCode(), 2);
    QVERIFY2(stdErr.contains(events), qPrintable(stdErr));

    QVERIFY(first.waitForFinished(kHostTimeoutMs));
    const QList<QByteArray> lines = readKeptFile(events).split('\n');
    QVERIFY(lines.size() > 2);
    QVERIFY(lines.last().isEmpty());
    // Leaves out the last piece, the empty one behind the final newline, which is not JSON.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        QJsonParseError error;
        QJsonDocument::fromJson(lines.at(i), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, lines.at(i).constData());
    }
    QVERIFY(lines.first().startsWith("{\"event\":"));
}

QTEST_GUILESS_MAIN(TestHostEnds)
#include "tst_hostends.moc"
