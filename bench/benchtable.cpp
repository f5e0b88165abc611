// Side-by-side figures of the classroom host against the bare web engine,
// printed as one table. Each ratio is the median of alternating rounds (ours,
// baseline, ours, …) after a warm-up round, all in this one run, so that drift
// of the machine hits both sides alike. Exits non-zero only when something
// could not be measured; a figure above its target is reported, not failed.
#include "processstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

const int kRoadCalls = 2000;
const int kPayloadCalls = 20;
const int kPayloadMb = 4;
const int kRunTimeoutMs = 180000;

struct Run
{
    bool ok = false;
    double pageMs = 0; // what the page timed
    double wallMs = 0; // the whole process
    double peakKiB = 0; // the process's own largest resident set
    QList<QJsonObject> events;
    QString error;

    int count(const QString &kind, const QString &name = QString()) const
    {
        int n = 0;
        for (const QJsonObject &event : events) {
            if (event.value(QLatin1String("event")).toString() == kind &&
                (name.isEmpty() || event.value(QLatin1String("name")).toString() == name))
                ++n;
        }
        return n;
    }
};

double peakOf(qint64 pid, double known)
{
    const qint64 peak = ProcessStatus::fieldKiB("VmHWM", QString::number(pid));
    return peak < 0 ? known : std::max(known, double(peak));
}

// Runs a program to its end, watching the high-water mark of its resident
// set (the renderers are processes of their own and are not counted).
Run runProcess(const QString &program, const QStringList &arguments, QByteArray *out)
{
    Run run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted()) {
        run.error = program + QLatin1String(": ") + process.errorString();
        return run;
    }
    const qint64 pid = process.processId();
    while (!process.waitForFinished(10)) {
        run.peakKiB = peakOf(pid, run.peakKiB);
        if (timer.elapsed() > kRunTimeoutMs) {
            process.kill();
            process.waitForFinished();
            run.error = program + QLatin1String(": no end in time");
            return run;
        }
    }
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.error =
            QStringLiteral("%1 ended with exit code %2").arg(program).arg(process.exitCode());
        return run;
    }
    run.ok = true;
    return run;
}

double resultIn(const QByteArray &text, bool *found)
{
    const int at = text.lastIndexOf("bench-result ");
    *found = at >= 0;
    return *found ? text.mid(at + 13).split('\n').first().trimmed().toDouble() : 0;
}

QString pageUrl(const QString &query)
{
    QUrl url = QUrl::fromLocalFile(QStringLiteral(BENCH_DATA_DIR "/road-page.html"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// The real host, scripted: events to a file, window shown, the stored policy
// "AlwaysStay", log to a file.
Run runHost(const QString &query, bool exitWhenLoaded)
{
    QTemporaryDir dir;
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    QStringList arguments{QStringLiteral("--plugins"),
                          QStringLiteral(CLASSROOM_PLUGIN_DIR),
                          QStringLiteral("--events"),
                          eventsFile,
                          QStringLiteral("--log"),
                          dir.filePath(QStringLiteral("host.log")),
                          QStringLiteral("--policy"),
                          QStringLiteral("AlwaysStay"),
                          QStringLiteral("--auto-close-boxes"),
                          QStringLiteral("--page-url"),
                          pageUrl(query),
                          QStringLiteral("--timeout"),
                          QString::number(kRunTimeoutMs - 10000)};
    if (exitWhenLoaded)
        arguments << QStringLiteral("--exit-when-loaded");
    else
        arguments << QStringLiteral("--exit-on-title") << QStringLiteral("bench-done");
    QByteArray out;
    Run run = runProcess(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), arguments, &out);
    QFile file(eventsFile);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            run.events.append(event);
            const QString message = event.value(QLatin1String("message")).toString();
            bool found = false;
            const double ms = resultIn(message.toUtf8(), &found);
            if (event.value(QLatin1String("event")).toString() == QLatin1String("console") && found)
                run.pageMs = ms;
        }
    }
    if (run.ok && !exitWhenLoaded && run.pageMs <= 0) {
        run.ok = false;
        run.error = QStringLiteral("the host's page reported no time");
    }
    return run;
}

Run runBaseline(const QString &query, int views, bool exitWhenLoaded)
{
    QStringList arguments{pageUrl(query), QString::number(views)};
    if (exitWhenLoaded)
        arguments << QStringLiteral("exit-when-loaded");
    QByteArray out;
    Run run = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-baseline"), arguments, &out);
    bool found = false;
    run.pageMs = resultIn(out, &found);
    if (run.ok && !exitWhenLoaded && !found) {
        run.ok = false;
        run.error = QStringLiteral("the baseline's page reported no time");
    }
    return run;
}

int panelTabs(const Run &run)
{
    for (const QJsonObject &event : run.events) {
        if (event.value(QLatin1String("event")).toString() == QLatin1String("panel"))
            return event.value(QLatin1String("tabs")).toArray().size();
    }
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

std::map<QString, double> keyValues(const QByteArray &text)
{
    std::map<QString, double> values;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            values[QString::fromLatin1(parts.at(0))] = parts.at(1).toDouble();
    }
    return values;
}

QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

void printRow(const QStringList &cells)
{
    std::printf("| %s |\n", qPrintable(cells.join(QStringLiteral(" | "))));
}

void ratioRow(const QString &name, double ours, double baseline, const QString &unit, double target,
              int decimals = 1)
{
    const double ratio = baseline > 0 ? ours / baseline : 0;
    printRow({name, number(ours, decimals) + QLatin1Char(' ') + unit,
              number(baseline, decimals) + QLatin1Char(' ') + unit, number(ratio, 2),
              QStringLiteral("≤ %1").arg(target, 0, 'f', 2),
              ratio <= target ? QStringLiteral("met") : QStringLiteral("above target")});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(5, qEnvironmentVariableIntValue("BENCH_ROUNDS"));
    const QString road = QStringLiteral("run=road&n=%1").arg(kRoadCalls);
    const QString payload =
        QStringLiteral("run=payload&n=%1&mb=%2").arg(kPayloadCalls).arg(kPayloadMb);
    const QString load = QStringLiteral("run=load");

    std::map<QString, std::vector<double>> figures;
    int pages = 0;
    QStringList errors;
    const auto keep = [&](const QString &key, const Run &run, double value) {
        if (!run.ok)
            errors.append(key + QLatin1String(": ") + run.error);
        else
            figures[key].push_back(value);
    };
    std::fprintf(stderr, "bench-table: %d rounds after a warm-up\n", rounds);
    for (int round = 0; round <= rounds && errors.isEmpty(); ++round) {
        std::fprintf(stderr, "bench-table: round %d of %d\n", round, rounds);
        const bool warmUp = round == 0;
        Run host = runHost(road, false);
        if (host.ok &&
            host.count(QStringLiteral("signal"), QStringLiteral("pdfShowRequested")) !=
                kRoadCalls) {
            host.ok = false;
            host.error = QStringLiteral("the host did not receive every request");
        }
        Run bare = runBaseline(road, 1, false);
        Run hostPayload = runHost(payload, false);
        Run barePayload = runBaseline(payload, 1, false);
        Run hostStart = runHost(load, true);
        if (hostStart.ok && pages == 0)
            pages = panelTabs(hostStart);
        Run bareStart = runBaseline(load, std::max(pages, 1), true);
        if (warmUp) {
            for (const Run *run :
                 {&host, &bare, &hostPayload, &barePayload, &hostStart, &bareStart}) {
                if (!run->ok)
                    errors.append(QStringLiteral("warm-up: ") + run->error);
            }
            continue;
        }
        keep(QStringLiteral("road"), host, host.pageMs);
        keep(QStringLiteral("road-base"), bare, bare.pageMs);
        keep(QStringLiteral("payload"), hostPayload, hostPayload.pageMs);
        keep(QStringLiteral("payload-base"), barePayload, barePayload.pageMs);
        keep(QStringLiteral("start"), hostStart, hostStart.wallMs);
        keep(QStringLiteral("start-base"), bareStart, bareStart.wallMs);
        keep(QStringLiteral("memory"), hostStart, hostStart.peakKiB / 1024);
        keep(QStringLiteral("memory-base"), bareStart, bareStart.peakKiB / 1024);
    }

    QByteArray relayOut, churnOut, requestOut;
    const Run relay = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-inprocess"),
                                 {QStringLiteral("relay")}, &relayOut);
    if (!relay.ok)
        errors.append(QStringLiteral("relay: ") + relay.error);
    const Run churn = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-inprocess"),
                                 {QStringLiteral("churn")}, &churnOut);
    if (!churn.ok)
        errors.append(QStringLiteral("churn: ") + churn.error);
    const Run request = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-inprocess"),
                                   {QStringLiteral("request")}, &requestOut);
    if (!request.ok)
        errors.append(QStringLiteral("request: ") + request.error);

    if (!errors.isEmpty()) {
        for (const QString &error : errors)
            std::fprintf(stderr, "bench-table: could not measure: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("Side by side with the bare web engine: medians of %d alternating rounds after a "
                "warm-up, %d cores\n\n",
                rounds, QThread::idealThreadCount());
    printRow({QStringLiteral("Measurement"), QStringLiteral("Ours (median)"),
              QStringLiteral("Baseline (median)"), QStringLiteral("Ratio"),
              QStringLiteral("Target"), QStringLiteral("Verdict")});
    printRow({QStringLiteral("---"), QStringLiteral("---:"), QStringLiteral("---:"),
              QStringLiteral("---:"), QStringLiteral("---"), QStringLiteral("---")});
    ratioRow(QStringLiteral("Request road (%1 getPdfFile)").arg(kRoadCalls),
             median(figures[QStringLiteral("road")]), median(figures[QStringLiteral("road-base")]),
             QStringLiteral("ms"), 1.15);
    ratioRow(QStringLiteral("Large payload (%1 × %2 MB openImgViewer)")
                 .arg(kPayloadCalls)
                 .arg(kPayloadMb),
             median(figures[QStringLiteral("payload")]),
             median(figures[QStringLiteral("payload-base")]), QStringLiteral("ms"), 1.5);
    ratioRow(QStringLiteral("Start to content (%1 pages)").arg(pages),
             median(figures[QStringLiteral("start")]),
             median(figures[QStringLiteral("start-base")]), QStringLiteral("ms"), 1.10, 0);
    ratioRow(QStringLiteral("Peak memory (main process)"),
             median(figures[QStringLiteral("memory")]),
             median(figures[QStringLiteral("memory-base")]), QStringLiteral("MiB"), 1.10);

    std::map<QString, double> c = keyValues(churnOut);
    const double growth = c[QStringLiteral("churn_rss10_kib")] > 0
        ? c[QStringLiteral("churn_rss200_kib")] / c[QStringLiteral("churn_rss10_kib")] - 1
        : 0;
    const int renderersBefore = int(c[QStringLiteral("churn_renderers_before")]);
    const int renderersAfter = int(c[QStringLiteral("churn_renderers_after")]);
    const bool churnMet = growth <= 0.05 && renderersBefore == renderersAfter;
    printRow({QStringLiteral("Panel churn (200 cycles)"),
              QStringLiteral("RSS %1 → %2 MiB, renderers %3 → %4, %5 ms/cycle")
                  .arg(number(c[QStringLiteral("churn_rss10_kib")] / 1024),
                       number(c[QStringLiteral("churn_rss200_kib")] / 1024))
                  .arg(renderersBefore)
                  .arg(renderersAfter)
                  .arg(number(c[QStringLiteral("churn_ms_per_cycle")])),
              QStringLiteral("—"), QStringLiteral("%1 %").arg(growth * 100, 0, 'f', 1),
              QStringLiteral("growth ≤ 5 %, renderers equal"),
              churnMet ? QStringLiteral("met") : QStringLiteral("above target")});

    std::map<QString, double> r = keyValues(relayOut);
    ratioRow(QStringLiteral("Relay (widget signal to manager signal)"),
             r[QStringLiteral("relay_ns")], r[QStringLiteral("relay_baseline_ns")],
             QStringLiteral("ns"), 4);

    // What the road's difference is made of: one request in process, the
    // host's parts added one by one.
    std::map<QString, double> q = keyValues(requestOut);
    const double roadExtraUs = (median(figures[QStringLiteral("road")]) -
                                median(figures[QStringLiteral("road-base")])) *
        1000 / kRoadCalls;
    std::printf("\nOne getPdfFile request in process, from the bridge's slot on (µs, cumulative); "
                "on the road the host takes %.1f µs a call more than the bare engine\n\n",
                roadExtraUs);
    printRow({QStringLiteral("Plugin alone (log line dropped)"),
              QStringLiteral("+ its log line written"), QStringLiteral("+ event log"),
              QStringLiteral("+ host window")});
    printRow({QStringLiteral("---:"), QStringLiteral("---:"), QStringLiteral("---:"),
              QStringLiteral("---:")});
    printRow({number(q[QStringLiteral("request_plugin_us")], 2),
              number(q[QStringLiteral("request_logline_us")], 2),
              number(q[QStringLiteral("request_eventlog_us")], 2),
              number(q[QStringLiteral("request_window_us")], 2)});
    return 0;
}
