// What the classroom host's logs guarantee, end to end: a burst written whole
// before the run quits, the plugin's refusals, alerts and load failures in
// the event log and the host's log, the kinds and keys the page reference
// documents, texts written as the recorded run has them, and no line lost
// when the host is killed in a flood.
#include "eventdocs.h"
#include "hostrun.h"
#include "testhttpserver.h"

#include <QHostAddress>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QUrlQuery>

class TestHostLogs : public QObject
{
    Q_OBJECT

private slots:
    void burstIsLoggedWholeBeforeTheRunQuits();
    void failuresInTheLogs();
    void recordedEventsAsDocumented();
    void unreachableServerIsInTheEventLog();
    void linesAsTheRecordedRun();
    void killedInAFloodLosesNoLine();
    void consoleControlsAreEscaped();
};

// The host's window shows events in batches; the event log still has every
// one of a burst, in order, before the quit record.
void TestHostLogs::burstIsLoggedWholeBeforeTheRunQuits()
{
    const int burst = 1500;
    const HostRun run = runHost({QStringLiteral("--page-url"),
                                 testPage("burst.html") + QStringLiteral("?count=%1").arg(burst),
                                 QStringLiteral("--policy"), QStringLiteral("AlwaysStay"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump().right(3000)));
    QVERIFY(run.badLines.isEmpty());
    const QList<QJsonObject> requests = run.signalsNamed(QStringLiteral("pdfShowRequested"));
    QCOMPARE(requests.size(), burst);
    for (int i = 0; i < burst; ++i) {
        const QJsonArray expected{QStringLiteral("burst-%1").arg(i),
                                  QStringLiteral("Book %1.pdf").arg(i),
                                  QStringLiteral("pdf/%1.pdf").arg(i)};
        QCOMPARE(args(requests.at(i)), expected);
    }
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("title")}}));
}

// Requests the plugin turns down and the alert it sends the page reach the
// event log in the order they happened, and the host's log as warnings.
void TestHostLogs::failuresInTheLogs()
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
void TestHostLogs::recordedEventsAsDocumented()
{
    QMap<QString, QList<QStringList>> documented;
    for (const QByteArray &line : EventDocs::documentedLines(QStringLiteral(PAGE_REFERENCE)))
        documented[EventDocs::kindOf(line)] << EventDocs::orderedKeys(line);
    QVERIFY(documented.size() >= 10);

    const HostRun requests = runHost({QStringLiteral("--page-url"), testPage("requests.html"),
                                      QStringLiteral("--auto-close-boxes"),
                                      QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(requests.finished && requests.exitCode == 0, qPrintable(requests.dump()));
    const HostRun failures = runHost({QStringLiteral("--page-url"), testPage("failures.html"),
                                      QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(failures.finished && failures.exitCode == 0, qPrintable(failures.dump()));

    QSet<QString> seen;
    for (const QByteArray &line : requests.lines + failures.lines) {
        const QString kind = EventDocs::kindOf(line);
        QVERIFY2(documented.contains(kind), line.constData());
        QVERIFY2(documented.value(kind).contains(EventDocs::orderedKeys(line)), line.constData());
        seen.insert(kind);
    }
    for (const char *kind : {"plugin", "pageUrl", "panel", "signal", "showImage", "showEdb", "box",
                             "openUrl", "console", "refused", "alert", "quit"})
        QVERIFY2(seen.contains(QLatin1String(kind)), kind);
}

// A server that is away: each failure and each retry in the event log, as an
// integrator's CI would read them. The run waits out the first pause only.
void TestHostLogs::unreachableServerIsInTheEventLog()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/disk.html").arg(closed.serverPort());
    closed.close();
    // The first retry comes 2 s after the first failure; a busy machine may
    // not get there within the time-out, so such a run is made again with a
    // longer one (the last run is checked in full).
    HostRun run;
    for (int timeoutMs = 8000;; timeoutMs *= 2) {
        run = runHost({QStringLiteral("--page-url"), address, QStringLiteral("--timeout"),
                       QString::number(timeoutMs)});
        if (!run.ofKind(QStringLiteral("retry")).isEmpty() || timeoutMs * 2 > kHostTimeoutMs)
            break;
    }
    QVERIFY2(run.finished && run.exitCode == 3, qPrintable(run.dump()));

    // Both tabs' pages failed; only the shown one is retried.
    const QList<QJsonObject> failures = run.ofKind(QStringLiteral("loadFailed"));
    QVERIFY2(failures.size() >= 2, qPrintable(run.dump()));
    for (const QJsonObject &failure : failures) {
        QVERIFY(failure.value(QLatin1String("url")).toString().startsWith(address));
        QCOMPARE(failure.value(QLatin1String("error")).toString(),
                 QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        QCOMPARE(failure.value(QLatin1String("code")).toInt(), -102);
    }
    const QList<QJsonObject> retries = run.ofKind(QStringLiteral("retry"));
    QVERIFY2(!retries.isEmpty(), qPrintable(run.dump()));
    const QJsonObject first = retries.first();
    QCOMPARE(first.value(QLatin1String("attempt")).toInt(), 1);
    QCOMPARE(first.value(QLatin1String("delayMs")).toInt(), 2000);
    QVERIFY(first.value(QLatin1String("url")).toString().startsWith(address));
    QVERIFY(run.indexOf(QStringLiteral("retry")) > run.indexOf(QStringLiteral("loadFailed")));
}

namespace {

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

QStringList comparedLogLines(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^\\S+ (\\w+) \\S+ (.*)$"));
    QStringList lines;
    for (const QString &logLine : text.split(QLatin1Char('\n'))) {
        if (!logLine.contains(QLatin1String("@@@@@")) &&
            !logLine.contains(QLatin1String(" void Model::")))
            continue;
        const QRegularExpressionMatch match = line.match(logLine);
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

} // namespace

// Texts that JSON and the log escape, in every request: the event log and
// the host's log must hold what the host wrote for them before its lines
// were put together without QJsonDocument and QDebug's quoting.
void TestHostLogs::linesAsTheRecordedRun()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("formats.html"),
                                 QStringLiteral("--policy"), QStringLiteral("AlwaysStay"),
                                 QStringLiteral("--auto-close-boxes"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump()));
    QVERIFY(run.badLines.isEmpty());
    const QStringList recordedEvents = comparedEvents(
        fileText(QStringLiteral(TEST_DATA_DIR "/formats-events.jsonl")));
    QVERIFY(recordedEvents.size() > 20);
    QCOMPARE(comparedEvents(run.eventsText), recordedEvents);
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
void TestHostLogs::killedInAFloodLosesNoLine()
{
    TestHttp::LocalHttpServer server(QStringLiteral(TEST_DATA_DIR));
    server.delayMs = 1000;
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    GroupedProcess process;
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
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    int answered = -1;
    for (const QUrl &report : server.requestsFor(QStringLiteral("answered")))
        answered = std::max(answered,
                            QUrlQuery(report).queryItemValue(QStringLiteral("i")).toInt());
    QVERIFY(answered >= 1000);

    // The keeper writes what the host had handed over, after the host has gone.
    const QByteArray text = readKeptFile(eventsFile);
    QVERIFY(text.endsWith('\n'));
    int next = 0;
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    for (const QByteArray &line : lines) {
        QJsonParseError error;
        const QJsonObject event = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError && line.startsWith("{\"event\":"),
                 line.left(300).constData());
        if (event.value(QLatin1String("name")).toString() != QLatin1String("pdfShowRequested"))
            continue;
        const QJsonArray expected{QStringLiteral("flood-%1").arg(next),
                                  QStringLiteral("Book %1.pdf").arg(next),
                                  QStringLiteral("pdf/%1.pdf").arg(next)};
        QCOMPARE(args(event), expected);
        ++next;
    }
    QVERIFY2(
        next > answered,
        qPrintable(QStringLiteral("%1 requests logged, %2 answered").arg(next).arg(answered + 1)));

    // The host's log has the plugin's entry line of each, whole, in order.
    const QByteArray logText = readKeptFile(dir.filePath(QStringLiteral("host.log")));
    QVERIFY(logText.endsWith('\n'));
    int logged = 0;
    for (const QByteArray &line : logText.split('\n')) {
        const int at = line.indexOf("@@@@@ \"flood-");
        if (at < 0)
            continue;
        QCOMPARE(line.mid(at),
                 QStringLiteral("@@@@@ \"flood-%1\" \"Book %1.pdf\" \"pdf/%1.pdf\"")
                     .arg(logged)
                     .toUtf8());
        ++logged;
    }
    QVERIFY2(
        logged > answered,
        qPrintable(QStringLiteral("%1 entry lines, %2 answered").arg(logged).arg(answered + 1)));
}

// A page's console messages reach the event log with their C0, C1 and bidi
// controls escaped, and every line stays one JSON object.
void TestHostLogs::consoleControlsAreEscaped()
{
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("console-controls.html"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.dump()));
    QVERIFY(run.badLines.isEmpty());
    QSet<QString> messages;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("console")))
        messages << event.value(QLatin1String("message")).toString();
    for (const QString &expected :
         {QStringLiteral("csi \\u009b31m red"), QStringLiteral("override \\u202egnp.exe"),
          QStringLiteral("bell \\u0007 isolate \\u2066x\\u2069 mark \\u200f end")})
        QVERIFY2(messages.contains(expected), qPrintable(run.dump()));
    // Not one of them raw in the file either.
    for (const QByteArray &line : run.lines)
        QVERIFY2(!line.contains("\xc2\x9b") && !line.contains("\xe2\x80\xae"), line.constData());
}

QTEST_MAIN(TestHostLogs)
#include "tst_hostlogs.moc"
