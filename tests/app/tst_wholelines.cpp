// A log file that runs out of room (a full disk, here a file size limit)
// keeps only whole lines: the line the system took part of is undone.
#include "wholewrite.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

class TestWholeLines : public QObject
{
    Q_OBJECT
private slots:
    void fullFileKeepsWholeLines_data();
    void fullFileKeepsWholeLines();
};

void TestWholeLines::fullFileKeepsWholeLines_data()
{
    QTest::addColumn<int>("linesPerWrite");
    QTest::newRow("one line a write") << 1;
    QTest::newRow("three lines a write") << 3;
}

void TestWholeLines::fullFileKeepsWholeLines()
{
    QFETCH(int, linesPerWrite);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.jsonl"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const std::string line = "{\"event\":\"signal\",\"args\":[1,2,3]}\n";
    std::string chunk;
    for (int i = 0; i < linesPerWrite; ++i)
        chunk += line;

    // The file may grow to 100 bytes, not a multiple of the line.
    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    int error = 0;
    for (int i = 0; i < 10 && !failed; ++i) {
        if (!writeWholeLines(fd, chunk.data(), chunk.size(), fileOffset(fd))) {
            failed = true;
            error = errno;
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ::close(fd);

    QVERIFY(failed);
    QCOMPARE(error, EFBIG);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(!written.isEmpty());
    QVERIFY(written.endsWith('\n'));
    QCOMPARE(written.size() % int(line.size()), 0);
}

QTEST_GUILESS_MAIN(TestWholeLines)
#include "tst_wholelines.moc"
