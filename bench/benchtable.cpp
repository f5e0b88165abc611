// Side-by-side figures of the classroom host against the bare web engine,
// printed as one table. Every round runs each measurement on both sides,
// after a warm-up round, ours first in one round and the baseline first in
// the next (the start twice a round, once in each order); each ratio is the
// median of the rounds' own ratios (ours over the baseline of the same
// round), so that drift of the machine hits both sides of a ratio alike.
// Every process gets fresh profile, cache and configuration folders. Exits
// non-zero only when something could not be measured; a figure above its
// target is reported, not failed.
#include "processstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <map>
#include <vector>

namespace {

const int kRunTimeoutMs = 180000;
// Every measured run begins a second after the one before it ended, so that
// what that one left behind (its renderers' exit, the kernel taking its
// memory back) falls into neither side.
const unsigned long kSettleMs = 1000;

struct Run
{
    bool ok = false;
    double pageMs = 0; // what the page timed
    double markMs = 0; // from the start until the marker line on standard output
    double peakKiB = 0; // the process's own largest resident set
    std::map<qint64, double> keeperPeakKiB; // the host's log keepers', by process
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

// The host's log keepers are processes of their own, started by its main
// thread; their memory is the host's too.
void watchKeepers(qint64 pid, std::map<qint64, double> *peaks)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &child : children.readAll().split(' ')) {
        const qint64 childPid = child.trimmed().toLongLong();
        QFile comm(QStringLiteral("/proc/%1/comm").arg(childPid));
        if (childPid > 0 && comm.open(QIODevice::ReadOnly) &&
            comm.readAll().startsWith("classroom-log-k"))
            (*peaks)[childPid] = peakOf(childPid, (*peaks)[childPid]);
    }
}

double keepersMiB(const Run &run)
{
    double kib = 0;
    for (const auto &keeper : run.keeperPeakKiB)
        kib += keeper.second;
    return kib / 1024;
}

// A process of its own in every respect the web engine keeps on disk: the
// persistent profile, its cache and the configuration live in folders made
// for this run, so that no run meets another's (or a person's) profile.
QProcessEnvironment freshEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    return environment;
}

// Runs a program to its end, watching the high-water mark of its resident
// set (the renderers are processes of their own and are not counted) and
// the time its standard output first holds marker.
Run runProcess(const QString &program, const QStringList &arguments, QByteArray *out,
               const QByteArray &marker = QByteArray())
{
    Run run;
    QTemporaryDir home;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(freshEnvironment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted()) {
        run.error = program + QLatin1String(": ") + process.errorString();
        return run;
    }
    const qint64 pid = process.processId();
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(5);
        out->append(process.readAllStandardOutput());
        if (!marker.isEmpty() && run.markMs == 0 && out->contains(marker))
            run.markMs = double(timer.nsecsElapsed()) / 1e6;
        run.peakKiB = peakOf(pid, run.peakKiB);
        watchKeepers(pid, &run.keeperPeakKiB);
        if (timer.elapsed() > kRunTimeoutMs) {
            process.kill();
            process.waitForFinished();
            run.error = program + QLatin1String(": no end in time");
            return run;
        }
    }
    out->append(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.error =
            QStringLiteral("%1 ended with exit code %2").arg(program).arg(process.exitCode());
        return run;
    }
    if (!marker.isEmpty() && run.markMs == 0) {
        run.error = program + QLatin1String(": no ") + QLatin1String(marker);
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

QList<QJsonObject> eventsIn(const QByteArray &text)
{
    QList<QJsonObject> events;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            events.append(QJsonDocument::fromJson(line).object());
    }
    return events;
}

// The real host, scripted: events to a file (to standard output for a start,
// where their "quit" marks the pages' load), window shown, the stored policy
// "AlwaysStay", log to a file.
Run runHost(const QString &query, bool exitWhenLoaded)
{
    QThread::msleep(kSettleMs);
    QTemporaryDir dir;
    const QString eventsFile = exitWhenLoaded ? QStringLiteral("-")
                                              : dir.filePath(QStringLiteral("events.jsonl"));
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
    Run run = runProcess(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), arguments, &out,
                         exitWhenLoaded ? QByteArray(R"({"event":"quit","reason":"loaded"})")
                                        : QByteArray());
    if (exitWhenLoaded) {
        run.events = eventsIn(out);
    } else {
        QFile file(eventsFile);
        if (file.open(QIODevice::ReadOnly))
            run.events = eventsIn(file.readAll());
    }
    for (const QJsonObject &event : run.events) {
        const QString message = event.value(QLatin1String("message")).toString();
        bool found = false;
        const double ms = resultIn(message.toUtf8(), &found);
        if (event.value(QLatin1String("event")).toString() == QLatin1String("console") && found)
            run.pageMs = ms;
    }
    if (run.ok && !exitWhenLoaded && run.pageMs <= 0) {
        run.ok = false;
        run.error = QStringLiteral("the host's page reported no time");
    }
    return run;
}

Run runBaseline(const QString &query, int views, bool exitWhenLoaded)
{
    QThread::msleep(kSettleMs);
    QStringList arguments{pageUrl(query), QString::number(views)};
    if (exitWhenLoaded)
        arguments << QStringLiteral("exit-when-loaded");
    QByteArray out;
    Run run = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-baseline"), arguments, &out,
                         exitWhenLoaded ? QByteArray("bench-loaded") : QByteArray());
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

// The machine's load when the table is printed (other builds share it).
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One figure of both sides, round by round.
struct Paired
{
    std::vector<double> ours;
    std::vector<double> baseline;

    void add(double oursValue, double baselineValue)
    {
        ours.push_back(oursValue);
        baseline.push_back(baselineValue);
    }

    double ratio() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (baseline.at(i) > 0)
                ratios.push_back(ours.at(i) / baseline.at(i));
        }
        return median(ratios);
    }
};

// Each target's verdict, for the closing line.
QStringList g_verdicts;

void verdict(const QString &name, bool met)
{
    g_verdicts.append(name + (met ? QStringLiteral(" met") : QStringLiteral(" NOT met")));
}

void ratioRow(const QString &name, const QString &shortName, double ours, double baseline,
              double ratio, const QString &unit, double target, int decimals = 1)
{
    const bool met = ratio <= target;
    printRow({name, number(ours, decimals) + QLatin1Char(' ') + unit,
              number(baseline, decimals) + QLatin1Char(' ') + unit, number(ratio, 2),
              QStringLiteral("≤ %1").arg(target, 0, 'f', 2),
              met ? QStringLiteral("met") : QStringLiteral("above target")});
    verdict(shortName, met);
}

void pairedRow(const QString &name, const QString &shortName, const Paired &paired,
               const QString &unit, double target, int decimals = 1)
{
    ratioRow(name, shortName, median(paired.ours), median(paired.baseline), paired.ratio(), unit,
             target, decimals);
}

// One row of cumulative in-process figures under their headings, from
// bench-inprocess's "<name>_<part>_<unit>" lines.
void printParts(const QStringList &headings, const std::map<QString, double> &values,
                const QString &name, const QString &unit)
{
    static const char *const parts[] = {"plugin", "logline", "eventlog", "window", "files"};
    QStringList alignments, cells;
    for (int i = 0; i < headings.size(); ++i) {
        alignments.append(QStringLiteral("---:"));
        const auto it = values.find(name + QLatin1Char('_') + QLatin1String(parts[i]) +
                                    QLatin1Char('_') + unit);
        cells.append(number(it != values.end() ? it->second : 0, 2));
    }
    printRow(headings);
    printRow(alignments);
    printRow(cells);
}

// A measurement of the page's own timing: a query for the page, and how many
// calls the host must have received.
struct PageRun
{
    QString key;
    QString query;
    QString signalName;
    int calls;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Single pairs of a road or payload run on this kind of machine range
    // from 0.8 to 1.8 (software GL's first frames, fresh page-cache pages):
    // nine rounds keep the median's own spread well below the targets'
    // margins.
    const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS")
        ? std::max(3, qEnvironmentVariableIntValue("BENCH_ROUNDS"))
        : 9;
    const int roadCalls[] = {2000, 20000};
    struct Payload
    {
        int calls;
        int mb;
    };
    const Payload payloads[] = {{20, 4}, {10, 8}};
    std::vector<PageRun> pageRuns;
    for (int calls : roadCalls)
        pageRuns.push_back({QStringLiteral("road%1").arg(calls),
                            QStringLiteral("run=road&n=%1").arg(calls),
                            QStringLiteral("pdfShowRequested"), calls});
    // The same road begun while the pages still load: the start's tail (the
    // panel's loading spinner, the engine's first frames) falls into it.
    const int loadingRoadCalls = roadCalls[1];
    pageRuns.push_back({QStringLiteral("road-loading"),
                        QStringLiteral("run=road&n=%1&start=bridge").arg(loadingRoadCalls),
                        QStringLiteral("pdfShowRequested"), loadingRoadCalls});
    for (const Payload &payload : payloads)
        pageRuns.push_back(
            {QStringLiteral("payload%1").arg(payload.mb),
             QStringLiteral("run=payload&n=%1&mb=%2").arg(payload.calls).arg(payload.mb),
             QStringLiteral("imageShowRequested"), payload.calls});
    const QString load = QStringLiteral("run=load");

    std::map<QString, Paired> figures;
    std::map<QString, std::vector<double>> keeperMiB;
    int pages = 0;
    QStringList errors;
    const auto keep = [&](const QString &key, const Run &ours, double oursValue, const Run &base,
                          double baseValue) {
        if (!ours.ok)
            errors.append(key + QLatin1String(": ") + ours.error);
        else if (!base.ok)
            errors.append(key + QLatin1String(" (baseline): ") + base.error);
        else
            figures[key].add(oursValue, baseValue);
    };
    std::fprintf(stderr, "bench-table: %d rounds after a warm-up\n", rounds);
    for (int round = 0; round <= rounds && errors.isEmpty(); ++round) {
        std::fprintf(stderr, "bench-table: round %d of %d\n", round, rounds);
        const bool warmUp = round == 0;
        // The order alternates from round to round, so that neither side
        // always runs right after the other's larger run.
        const bool oursFirst = round % 2 == 0;
        for (const PageRun &pageRun : pageRuns) {
            const auto runOurs = [&pageRun] {
                Run run = runHost(pageRun.query, false);
                if (run.ok &&
                    run.count(QStringLiteral("signal"), pageRun.signalName) != pageRun.calls) {
                    run.ok = false;
                    run.error = QStringLiteral("the host did not receive every request");
                }
                return run;
            };
            Run host, bare;
            if (oursFirst) {
                host = runOurs();
                bare = runBaseline(pageRun.query, 2, false);
            } else {
                bare = runBaseline(pageRun.query, 2, false);
                host = runOurs();
            }
            if (warmUp) {
                if (!host.ok || !bare.ok)
                    errors.append(QStringLiteral("warm-up: ") + host.error + bare.error);
                continue;
            }
            keep(pageRun.key, host, host.pageMs, bare, bare.pageMs);
            keep(pageRun.key + QLatin1String("-memory"), host, host.peakKiB / 1024, bare,
                 bare.peakKiB / 1024);
            if (host.ok)
                keeperMiB[pageRun.key].push_back(keepersMiB(host));
        }
        // Two starts a round, one in each order: right after a large
        // payload run, the side launched first was the slower for it (the
        // ratio 1.19 with ours first, 1.11 with the baseline first; 1.11 and
        // 1.13 after a pause of a second).
        const auto startOurs = [&] {
            const Run run = runHost(load, true);
            if (run.ok && pages == 0)
                pages = panelTabs(run);
            return run;
        };
        const auto startBaseline = [&] {
            return runBaseline(load, std::max(pages, 1), true);
        };
        for (int pair = 0; pair < (warmUp ? 1 : 2); ++pair) {
            Run hostStart, bareStart;
            if (pair == 0) {
                hostStart = startOurs();
                bareStart = startBaseline();
            } else {
                bareStart = startBaseline();
                hostStart = startOurs();
            }
            if (warmUp) {
                if (!hostStart.ok || !bareStart.ok)
                    errors.append(QStringLiteral("warm-up: ") + hostStart.error + bareStart.error);
                continue;
            }
            keep(QStringLiteral("start"), hostStart, hostStart.markMs, bareStart, bareStart.markMs);
            keep(QStringLiteral("memory"), hostStart, hostStart.peakKiB / 1024, bareStart,
                 bareStart.peakKiB / 1024);
        }
    }

    QByteArray relayOut, churnOut, requestOut, payloadOut;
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
    const Run payload = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-inprocess"),
                                   {QStringLiteral("payload")}, &payloadOut);
    if (!payload.ok)
        errors.append(QStringLiteral("payload: ") + payload.error);

    if (!errors.isEmpty()) {
        for (const QString &error : errors)
            std::fprintf(stderr, "bench-table: could not measure: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("Side by side with the bare web engine (Qt %s): %d rounds after a warm-up, each "
                "ratio the median of the rounds' own ratios; %d cores, load %s\n\n",
                qVersion(), rounds, QThread::idealThreadCount(), qPrintable(loadAverage()));
    printRow({QStringLiteral("Measurement"), QStringLiteral("Ours (median)"),
              QStringLiteral("Baseline (median)"), QStringLiteral("Ratio"),
              QStringLiteral("Target"), QStringLiteral("Verdict")});
    printRow({QStringLiteral("---"), QStringLiteral("---:"), QStringLiteral("---:"),
              QStringLiteral("---:"), QStringLiteral("---"), QStringLiteral("---")});
    for (int calls : roadCalls) {
        pairedRow(QStringLiteral("Request road (%1 getPdfFile)").arg(calls),
                  QStringLiteral("road %1").arg(calls),
                  figures[QStringLiteral("road%1").arg(calls)], QStringLiteral("ms"), 1.20);
    }
    {
        const Paired &loadingRoad = figures[QStringLiteral("road-loading")];
        printRow({QStringLiteral("Request road while the pages load (%1 getPdfFile)")
                      .arg(loadingRoadCalls),
                  number(median(loadingRoad.ours)) + QStringLiteral(" ms"),
                  number(median(loadingRoad.baseline)) + QStringLiteral(" ms"),
                  number(loadingRoad.ratio(), 2), QStringLiteral("—"), QStringLiteral("reported")});
    }
    for (const Payload &payload : payloads) {
        pairedRow(QStringLiteral("Large payload (%1 × %2 MB openImgViewer)")
                      .arg(payload.calls)
                      .arg(payload.mb),
                  QStringLiteral("payload %1 MB").arg(payload.mb),
                  figures[QStringLiteral("payload%1").arg(payload.mb)], QStringLiteral("ms"), 1.30);
    }
    pairedRow(QStringLiteral("Start to content (%1 pages loaded)").arg(pages),
              QStringLiteral("start"), figures[QStringLiteral("start")], QStringLiteral("ms"), 1.10,
              0);
    pairedRow(QStringLiteral("Peak memory (main process, start)"), QStringLiteral("memory"),
              figures[QStringLiteral("memory")], QStringLiteral("MiB"), 1.10);
    const Payload &largest = payloads[1];
    pairedRow(
        QStringLiteral("Peak memory (main process, %1 × %2 MB)").arg(largest.calls).arg(largest.mb),
        QStringLiteral("memory under payload"),
        figures[QStringLiteral("payload%1-memory").arg(largest.mb)], QStringLiteral("MiB"), 1.20);
    // Not in the row above: the bare engine has no such processes.
    printRow({QStringLiteral("Peak memory of the host's log keepers (both, %1 × %2 MB)")
                  .arg(largest.calls)
                  .arg(largest.mb),
              number(median(keeperMiB[QStringLiteral("payload%1").arg(largest.mb)])) +
                  QStringLiteral(" MiB"),
              QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—"),
              QStringLiteral("reported")});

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
    verdict(QStringLiteral("churn"), churnMet);

    std::map<QString, double> r = keyValues(relayOut);
    const double relayNs = r[QStringLiteral("relay_ns")];
    const double relayBaseNs = r[QStringLiteral("relay_baseline_ns")];
    ratioRow(QStringLiteral("Relay (widget signal to manager signal)"), QStringLiteral("relay"),
             relayNs, relayBaseNs, relayBaseNs > 0 ? relayNs / relayBaseNs : 0,
             QStringLiteral("ns"), 4);

    // What the road's difference is made of: one request in process, the
    // host's parts added one by one.
    const Paired &road = figures[QStringLiteral("road%1").arg(roadCalls[1])];
    const double roadExtraUs = (median(road.ours) - median(road.baseline)) * 1000 / roadCalls[1];
    std::printf("\nOne getPdfFile request in process, from the bridge's slot on (µs, cumulative); "
                "on the road of %d calls the host takes %.1f µs a call more than the bare "
                "engine\n\n",
                roadCalls[1], roadExtraUs);
    printParts({QStringLiteral("Plugin alone (log line dropped)"),
                QStringLiteral("+ its log line written"), QStringLiteral("+ event log"),
                QStringLiteral("+ host window")},
               keyValues(requestOut), QStringLiteral("request"), QStringLiteral("us"));

    // The same for the payload: building the lines, then writing them.
    const std::map<QString, double> p = keyValues(payloadOut);
    const int payloadMb = int(
        p.count(QStringLiteral("payload_mb")) ? p.at(QStringLiteral("payload_mb")) : 0);
    const Payload *same = std::find_if(
        std::begin(payloads), std::end(payloads),
        [payloadMb](const Payload &run) { return run.mb == payloadMb; });
    if (same != std::end(payloads)) {
        const Paired &large = figures[QStringLiteral("payload%1").arg(same->mb)];
        const double largeExtraMs = (median(large.ours) - median(large.baseline)) / same->calls;
        std::printf("\nOne %d MB openImgViewer request in process (ms, cumulative); on the "
                    "payload of %d calls the host takes %.1f ms a call more than the bare "
                    "engine\n\n",
                    same->mb, same->calls, largeExtraMs);
    }
    printParts({QStringLiteral("Plugin alone (log line dropped)"),
                QStringLiteral("+ its log line built"), QStringLiteral("+ event log line built"),
                QStringLiteral("+ host window"), QStringLiteral("both logs written to files")},
               p, QStringLiteral("payload"), QStringLiteral("ms"));
    std::printf("\nTargets: %s\n", qPrintable(g_verdicts.join(QStringLiteral(", "))));
    return 0;
}
