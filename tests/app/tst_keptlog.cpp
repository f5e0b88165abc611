// The host's log files through their keeper: every line handed over is in
// the file, whole and in order, however the host ends (its log's end, _exit,
// SIGKILL) and whatever becomes of the keeper; what is no regular file is
// written directly; a failed write is reported, not hidden.
#include "keptfile.h"
#include "keptlog.h"
#include "keptloglines.h"

#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const kKeeper = CLASSROOM_BIN_DIR "/classroom-log-keeper";

QByteArray expectedLines(int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += keptLogLine(i);
    return QByteArray(all.data(), int(all.size()));
}

// The first difference of two texts, for a failure message.
QByteArray firstDifference(const QByteArray &got, const QByteArray &expected)
{
    int at = 0;
    while (at < got.size() && at < expected.size() && got.at(at) == expected.at(at))
        ++at;
    return "sizes " + QByteArray::number(got.size()) + " and " +
        QByteArray::number(expected.size()) + ", first difference at " + QByteArray::number(at) +
        ": " + got.mid(at, 60) + " / " + expected.mid(at, 60);
}

// The keepers this process started, from /proc.
QList<pid_t> ownKeepers()
{
    QList<pid_t> keepers;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(status.readAll());
        if (text.contains(QStringLiteral("Name:\tclassroom-log-k")) &&
            text.contains(QStringLiteral("\nPPid:\t") + self + QLatin1Char('\n')))
            keepers.append(pid_t(entry.toInt()));
    }
    return keepers;
}

int openForWriting(const QString &fileName)
{
    return ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666);
}

} // namespace

class TestKeptLog : public QObject
{
    Q_OBJECT

private slots:
    void everyLineHandedOverIsWritten_data();
    void everyLineHandedOverIsWritten();
    void keeperEndingEarlyLosesNoLine();
    void threadsKeepTheirLinesWhole();
    void otherFilesAreWrittenDirectly();
    void failedWriteIsReported();

private:
    QTemporaryDir m_dir;
};

// The writer hands over its lines and ends without waiting for them (except
// "finish"); the file has every one of them once its keeper has gone.
void TestKeptLog::everyLineHandedOverIsWritten_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");
    QTest::newRow("log's end") << QStringLiteral("finish") << 20000;
    QTest::newRow("_exit") << QStringLiteral("exit") << 20000;
    QTest::newRow("SIGKILL") << QStringLiteral("kill") << 20000;
    QTest::newRow("SIGKILL after a few lines") << QStringLiteral("kill") << 3;
}

void TestKeptLog::everyLineHandedOverIsWritten()
{
    QFETCH(QString, mode);
    QFETCH(int, count);
    const QString fileName = m_dir.filePath(mode + QString::number(count) + QStringLiteral(".log"));
    QProcess writer;
    writer.start(QStringLiteral(KEPTLOG_WRITER),
                 {fileName, QLatin1String(kKeeper), QString::number(count), mode});
    QVERIFY(writer.waitForFinished(60000));
    const QByteArray said = writer.readAllStandardOutput();
    QVERIFY2(said.startsWith("kept 1\n") && !said.contains("lost"), said.constData());
    // Long lines (every 1001st) went through the keeper's buffer as well.
    QVERIFY2(count < 1000 || said.contains("long lines kept 1\n"), said.constData());
    QCOMPARE(writer.exitStatus(),
             mode == QLatin1String("kill") ? QProcess::CrashExit : QProcess::NormalExit);

    const QByteArray text = readKeptFile(fileName);
    const QByteArray expected = expectedLines(count);
    QVERIFY2(text == expected, firstDifference(text, expected).constData());
}

// A keeper killed while the host goes on: the lines it left in the ring and
// every later one are written by the host itself.
void TestKeptLog::keeperEndingEarlyLosesNoLine()
{
    const QString fileName = m_dir.filePath(QStringLiteral("keeper-killed.log"));
    const int fd = openForWriting(fileName);
    QVERIFY(fd >= 0);
    const int count = 30000; // more than the ring holds
    {
        KeptLog log;
        log.start(fd, kKeeper);
        QVERIFY(log.isKept());
        // The keeper bears its own name only once its exec is done, which a
        // busy machine may take a while to get to.
        QList<pid_t> keepers;
        QTRY_VERIFY_WITH_TIMEOUT((keepers = ownKeepers()).size() == 1, 20000);
        for (int i = 0; i < 100; ++i)
            QVERIFY(log.append(keptLogLine(i)));
        QCOMPARE(::kill(keepers.first(), SIGKILL), 0);
        for (int i = 100; i < count; ++i)
            QVERIFY(log.append(keptLogLine(i)));
        QVERIFY(log.flush(10000));
        QVERIFY(!log.isKept());
    }
    ::close(fd);
    QVERIFY(ownKeepers().isEmpty());
    const QByteArray text = readKeptFile(fileName);
    const QByteArray expected = expectedLines(count);
    QVERIFY2(text == expected, firstDifference(text, expected).constData());
}

// Lines from several threads at once stay whole, each thread's in its order.
void TestKeptLog::threadsKeepTheirLinesWhole()
{
    const QString fileName = m_dir.filePath(QStringLiteral("threads.log"));
    const int fd = openForWriting(fileName);
    QVERIFY(fd >= 0);
    const int threads = 4, lines = 5000;
    {
        KeptLog log;
        log.start(fd, kKeeper);
        QVERIFY(log.isKept());
        std::atomic<int> failed{0};
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&log, &failed, t] {
                for (int i = 0; i < lines; ++i) {
                    const std::string line = "thread " + std::to_string(t) + " line " +
                        std::to_string(i) + ' ' + std::string(size_t(i % 300), 'x') + '\n';
                    if (!log.append(line))
                        ++failed;
                }
            });
        }
        for (std::thread &writer : writers)
            writer.join();
        QCOMPARE(failed.load(), 0);
    }
    ::close(fd);
    QList<QByteArray> all = readKeptFile(fileName).split('\n');
    QCOMPARE(all.takeLast(), QByteArray());
    QCOMPARE(all.size(), threads * lines);
    std::vector<int> next(threads, 0);
    for (const QByteArray &line : all) {
        const QList<QByteArray> words = line.split(' ');
        QVERIFY2(words.size() == 5 && words.at(0) == "thread", line.left(80).constData());
        const int t = words.at(1).toInt();
        QVERIFY(t >= 0 && t < threads);
        QCOMPARE(words.at(3).toInt(), next[size_t(t)]);
        QCOMPARE(words.at(4), QByteArray(next[size_t(t)] % 300, 'x'));
        ++next[size_t(t)];
    }
}

// A pipe gets its lines at once, a device and a missing keeper alike
// directly: nothing waits for a keeper that is not there.
void TestKeptLog::otherFilesAreWrittenDirectly()
{
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    {
        KeptLog log;
        log.start(pipeEnds[1], kKeeper);
        QVERIFY(!log.isKept());
        QVERIFY(log.append(keptLogLine(1)));
        const std::string expected = keptLogLine(1);
        std::string got(expected.size(), '\0');
        QCOMPARE(::read(pipeEnds[0], &got[0], got.size()), ssize_t(expected.size()));
        QCOMPARE(got, expected);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        KeptLog log;
        log.start(null, kKeeper);
        QVERIFY(!log.isKept());
        QVERIFY(log.append(keptLogLine(2)));
    }
    ::close(null);

    const QString fileName = m_dir.filePath(QStringLiteral("no-keeper.log"));
    const int fd = openForWriting(fileName);
    {
        KeptLog log;
        log.start(fd, "/no/such/classroom-log-keeper");
        QVERIFY(!log.isKept());
        for (int i = 0; i < 10; ++i)
            QVERIFY(log.append(keptLogLine(i)));
        QCOMPARE(readKeptFile(fileName), expectedLines(10));
    }
    ::close(fd);
}

// A keeper that cannot write (here: past the file size the writer may
// have) makes the host's next lines report the loss, with the reason.
void TestKeptLog::failedWriteIsReported()
{
    const QString fileName = m_dir.filePath(QStringLiteral("limited.log"));
    // Above the ring's own size (a file as well), below the lines' 9 MB.
    const int kLimit = 2 * 1024 * 1024;
    QProcess writer;
    writer.start(QStringLiteral(KEPTLOG_WRITER),
                 {fileName, QLatin1String(kKeeper), QStringLiteral("20000"),
                  QStringLiteral("finish"), QString::number(kLimit)});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitCode(), 0);
    const QByteArray said = writer.readAllStandardOutput();
    QVERIFY2(said.startsWith("kept 1\nlost "), said.constData());
    QCOMPARE(said.split('\n').at(1).split(' ').value(2).toInt(), EFBIG);
    const QByteArray text = readKeptFile(fileName);
    QVERIFY(text.size() <= kLimit);
    // What reached the file is a beginning of the lines, nothing made up.
    QVERIFY(expectedLines(20000).startsWith(text));
}

QTEST_GUILESS_MAIN(TestKeptLog)
#include "tst_keptlog.moc"
