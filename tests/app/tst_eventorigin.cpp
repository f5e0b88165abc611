// When and from which tab: every line of the event log carries "ms", the
// milliseconds since the host started, and every line a page caused carries
// "disk", the disk type of its tab, both after the line's other keys.
#include "eventdocs.h"
#include "eventlog.h"
#include "hostprocess.h"
#include "testhttpserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int kHostTimeoutMs = 60000;

struct Run
{
    bool finished = false;
    int exitCode = -1;
    qint64 wallMs = 0;
    QList<QByteArray> lines;
    QString stdErr;
};

// The host with both tabs (a teacher of a school).
Run runHost(const QStringList &arguments)
{
    const HostProcess::Result result = HostProcess::run(
        QStringList{QStringLiteral("--role"), QStringLiteral("1"), QStringLiteral("--school-id"),
                    QStringLiteral("20481")} +
            arguments,
        {}, kHostTimeoutMs);
    Run run;
    run.finished = result.finished;
    run.exitCode = result.exitCode;
    run.wallMs = result.wallMs;
    run.lines = result.eventLines();
    run.stdErr = result.stdErr;
    return run;
}

QString dump(const Run &run)
{
    QStringList lines;
    for (const QByteArray &line : run.lines)
        lines << QString::fromUtf8(line.left(300));
    return QStringLiteral("exit %1\n%2\nstderr: %3")
        .arg(run.exitCode)
        .arg(lines.join(QLatin1Char('\n')), run.stdErr.right(2000));
}

// The kinds a page causes, which say which tab they came from.
bool causedByAPage(const QString &kind)
{
    static const QStringList kinds{"console",        "refused",  "alert",   "loadFailed", "retry",
                                   "resourceFailed", "renderer", "pageUrl", "signal"};
    return kinds.contains(kind);
}

// Checks what every line of a run says of its time and tab, and gives the
// disks seen for each kind.
QHash<QString, QSet<int>> checkedOrigins(const Run &run)
{
    QHash<QString, QSet<int>> disks;
    qint64 before = 0;
    for (const QByteArray &line : run.lines) {
        const QStringList keys = EventDocs::orderedKeys(line);
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QString kind = EventDocs::kindOf(line);
        // "ms" last, a whole number, never going back, within the run.
        if (keys.isEmpty() || keys.last() != QLatin1String("ms") || !event.value("ms").isDouble()) {
            QTest::qFail(line.constData(), __FILE__, __LINE__);
            return {};
        }
        const qint64 ms = qint64(event.value(QStringLiteral("ms")).toDouble());
        if (ms < before || ms > run.wallMs) {
            QTest::qFail(qPrintable(QStringLiteral("%1 after %2, the run took %3 ms: %4")
                                        .arg(ms)
                                        .arg(before)
                                        .arg(run.wallMs)
                                        .arg(QString::fromUtf8(line))),
                         __FILE__, __LINE__);
            return {};
        }
        before = ms;
        // "disk" just before it on the lines a page caused, on no other.
        const bool hasDisk = keys.size() >= 2 && keys.at(keys.size() - 2) == QLatin1String("disk");
        if (hasDisk != causedByAPage(kind) || keys.count(QStringLiteral("disk")) > 1) {
            QTest::qFail(line.constData(), __FILE__, __LINE__);
            return {};
        }
        if (hasDisk)
            disks[kind].insert(event.value(QStringLiteral("disk")).toInt());
    }
    return disks;
}

} // namespace

class TestEventOrigin : public QObject
{
    Q_OBJECT
private slots:
    void timeAndDiskComeLast();
    void everyLineOfARunSaysWhenAndWhence();
    void failedLoadsSayTheirTab();
};

// The host's own members go after the event's, whatever the event held.
void TestEventOrigin::timeAndDiskComeLast()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("events.jsonl"));
    {
        EventLog log;
        QElapsedTimer start;
        start.start();
        log.setStartClock(start);
        QString error;
        QVERIFY2(log.open(fileName, &error), qPrintable(error));
        log.record({{QStringLiteral("event"), QStringLiteral("console")},
                    {QStringLiteral("ms"), 123456789},
                    {QStringLiteral("disk"), 5},
                    {QStringLiteral("a"), 1},
                    {QStringLiteral("z"), 2}});
        log.recordSignal("hideCloudDisk", {});
        const QString id = QStringLiteral("f4");
        log.recordSignal("edtShowRequested", {id}, 4);
    }
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(EventDocs::orderedKeys(lines.at(0)), (QStringList{"event", "a", "z", "disk", "ms"}));
    // A signal no page sent has no disk; one a page sent has its tab's.
    QCOMPARE(EventDocs::orderedKeys(lines.at(1)), (QStringList{"event", "args", "name", "ms"}));
    QCOMPARE(EventDocs::orderedKeys(lines.at(2)),
             (QStringList{"event", "args", "name", "disk", "ms"}));
    QVERIFY2(
        lines.at(2).startsWith(
            "{\"event\":\"signal\",\"args\":[\"f4\"],\"name\":\"edtShowRequested\",\"disk\":4,"),
        lines.at(2).constData());
    // The event's own "ms" is not the time: the log's clock is.
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    QVERIFY(first.value(QStringLiteral("ms")).toDouble() < 60000);
    QCOMPARE(first.value(QStringLiteral("disk")).toInt(), 5);
}

void TestEventOrigin::everyLineOfARunSaysWhenAndWhence()
{
    TestHttp::LocalHttpServer server(QStringLiteral(TEST_DATA_DIR));
    QVERIFY(server.start());
    const Run run = runHost({QStringLiteral("--page-url"), server.url("both-tabs.html").toString(),
                             QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(dump(run)));
    const QHash<QString, QSet<int>> disks = checkedOrigins(run);
    if (QTest::currentTestFailed())
        return;
    // Each tab's page is told apart in every kind it caused.
    for (const char *kind : {"pageUrl", "console", "refused", "alert", "signal"})
        QVERIFY2(disks.value(QLatin1String(kind)) == (QSet<int>{4, 5}),
                 qPrintable(QStringLiteral("%1\n%2").arg(QLatin1String(kind), dump(run))));
    // Each tab's request names its own tab: the page puts its disk into the
    // file's id ("f4", "f5"), and the close policy's hide follows it.
    QStringList requests;
    for (const QByteArray &line : run.lines) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (EventDocs::kindOf(line) != QLatin1String("signal"))
            continue;
        const QString name = event.value(QStringLiteral("name")).toString();
        const int disk = event.value(QStringLiteral("disk")).toInt();
        if (name == QLatin1String("pdfShowRequested")) {
            QCOMPARE(event.value(QStringLiteral("args")).toArray().at(0).toString(),
                     QStringLiteral("f%1").arg(disk));
        }
        requests << QStringLiteral("%1 %2").arg(name).arg(disk);
    }
    requests.sort();
    QCOMPARE(requests,
             (QStringList{"hideCloudDisk 4", "hideCloudDisk 5", "pdfShowRequested 4",
                          "pdfShowRequested 5"}));
    // The host's lines and the requests' lines are there, with a time too.
    for (const char *kind : {"plugin", "panel", "signal", "quit"}) {
        bool seen = false;
        for (const QByteArray &line : run.lines)
            seen = seen || EventDocs::kindOf(line) == QLatin1String(kind);
        QVERIFY2(seen, kind);
    }
}

void TestEventOrigin::failedLoadsSayTheirTab()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QTemporaryDir dir;
    // The screenshot ends the run once both pages have failed.
    const Run run = runHost({QStringLiteral("--page-url"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(port),
                             QStringLiteral("--screenshot"), dir.filePath("away.png")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(dump(run)));
    const QHash<QString, QSet<int>> disks = checkedOrigins(run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(disks.value(QStringLiteral("loadFailed")) == (QSet<int>{4, 5}), qPrintable(dump(run)));
}

QTEST_GUILESS_MAIN(TestEventOrigin)
#include "tst_eventorigin.moc"
