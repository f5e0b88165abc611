// Side-by-side figures of the classroom host against the bare web engine,
// printed as one table, for `make bench`. Every round runs each measurement
// on both sides, after a warm-up round, ours first in one round and the
// baseline first in the next (the start twice a round, once in each order);
// each ratio is the median of the rounds' own ratios (ours over the
// baseline of the same round), so that drift of the machine hits both sides
// of a ratio alike, printed with the ratios' inter-quartile range and the
// machine's load when the row's first measurement began and its last ended.
// The road and payload clocks run from the page's first call until the host
// has its last line in its log files and painted in its window's list (the
// bare engine: until its page's title says it is done). Every process gets
// fresh profile, cache and configuration folders, and both sides a fresh web
// profile in memory. Exits non-zero only when something could not be
// measured; a figure above its target is reported, not failed.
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
    double pageMs = 0; // from the page's first call until the end clock
    double endClockMs = 0; // "end-clock" on standard output, ms since the epoch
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
    // The host prints when its work on a page's requests is done.
    environment.insert(QStringLiteral("CLASSROOM_END_CLOCK"), QStringLiteral("1"));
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

// The number after the last "<key> " in text, and the one after that.
bool valuesAfter(const QByteArray &text, const QByteArray &key, double *first,
                 double *second = nullptr)
{
    const int at = text.lastIndexOf(key + ' ');
    if (at < 0)
        return false;
    const QList<QByteArray> values =
        text.mid(at + key.size() + 1).split('\n').first().trimmed().split(' ');
    *first = values.value(0).toDouble();
    if (second)
        *second = values.value(1).toDouble();
    return true;
}

// From the page's first call (its "bench-result" line holds its start on
// the epoch's clock) until the program's "end-clock".
bool clockFrom(const QByteArray &result, const QByteArray &out, Run *run)
{
    double pageMs = 0, startMs = 0;
    if (!valuesAfter(result, "bench-result", &pageMs, &startMs) || startMs <= 0 ||
        !valuesAfter(out, "end-clock", &run->endClockMs))
        return false;
    run->pageMs = run->endClockMs - startMs;
    return run->pageMs > 0;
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
    // The record's fields after its reason (its "ms") are left open.
    Run run = runProcess(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"), arguments, &out,
                         exitWhenLoaded ? QByteArray(R"({"event":"quit","reason":"loaded")")
                                        : QByteArray());
    if (exitWhenLoaded) {
        run.events = eventsIn(out);
    } else {
        QFile file(eventsFile);
        if (file.open(QIODevice::ReadOnly))
            run.events = eventsIn(file.readAll());
    }
    QByteArray result;
    for (const QJsonObject &event : run.events) {
        const QString message = event.value(QLatin1String("message")).toString();
        if (event.value(QLatin1String("event")).toString() == QLatin1String("console") &&
            message.startsWith(QLatin1String("bench-result ")))
            result = message.toUtf8();
    }
    if (run.ok && !exitWhenLoaded && !clockFrom(result, out, &run)) {
        run.ok = false;
        run.error = QStringLiteral("the host's page or the host reported no time");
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
    if (run.ok && !exitWhenLoaded && !clockFrom(out, out, &run)) {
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

// The value below which the fraction q of values lie, interpolated.
double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t below = size_t(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values.at(below) + (values.at(above) - values.at(below)) * (at - double(below));
}

double median(const std::vector<double> &values)
{
    return quantile(values, 0.5);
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

// The machine's load averages (1, 5 and 15 minutes; other builds share it).
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The last minute's load alone, for a row's start and end.
QString loadNow()
{
    return loadAverage().section(QLatin1Char(' '), 0, 0);
}

// One figure of both sides, round by round, with the machine's load before
// the first pair and after the last.
struct Paired
{
    std::vector<double> ours;
    std::vector<double> baseline;
    QString loadAtStart;
    QString loadAtEnd;

    void add(double oursValue, double baselineValue, const QString &loadBefore,
             const QString &loadAfter)
    {
        if (ours.empty())
            loadAtStart = loadBefore;
        loadAtEnd = loadAfter;
        ours.push_back(oursValue);
        baseline.push_back(baselineValue);
    }

    std::vector<double> ratios() const
    {
        std::vector<double> each;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (baseline.at(i) > 0)
                each.push_back(ours.at(i) / baseline.at(i));
        }
        return each;
    }

    double ratio() const { return median(ratios()); }

    QString spread() const
    {
        const std::vector<double> each = ratios();
        return QStringLiteral("%1–%2").arg(number(quantile(each, 0.25), 2),
                                           number(quantile(each, 0.75), 2));
    }

    QString load() const { return loadAtStart + QStringLiteral(" → ") + loadAtEnd; }
};

// Each target's verdict, for the closing line.
QStringList g_verdicts;

void verdict(const QString &name, bool met)
{
    g_verdicts.append(name + (met ? QStringLiteral(" met") : QStringLiteral(" NOT met")));
}

const QString kNone = QStringLiteral("—");

// A row without a baseline of its own: the figure, the target and whether
// it was met (an empty target reports only).
void plainRow(const QString &name, const QString &ours, const QString &ratio, const QString &target,
              const QString &shortName = QString(), bool met = true)
{
    const QString outcome = target.isEmpty()
        ? QStringLiteral("reported")
        : (met ? QStringLiteral("met") : QStringLiteral("above target"));
    printRow({name, ours, kNone, ratio, kNone, kNone, target.isEmpty() ? kNone : target, outcome});
    if (!target.isEmpty())
        verdict(shortName, met);
}

// target 0: reported only.
void pairedRow(const QString &name, const QString &shortName, const Paired &paired,
               const QString &unit, double target, int decimals = 1)
{
    const double ratio = paired.ratio();
    const bool met = ratio <= target;
    printRow({name, number(median(paired.ours), decimals) + QLatin1Char(' ') + unit,
              number(median(paired.baseline), decimals) + QLatin1Char(' ') + unit, number(ratio, 2),
              paired.spread(), paired.load(),
              target > 0 ? QStringLiteral("≤ %1").arg(target, 0, 'f', 2) : kNone,
              target > 0 ? (met ? QStringLiteral("met") : QStringLiteral("above target"))
                         : QStringLiteral("reported")});
    if (target > 0)
        verdict(shortName, met);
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

struct Payload
{
    int calls;
    int mb;
};

const int kRoadCalls[] = {2000, 20000};
// The same road begun while the pages still load: the start's tail (the
// panel's loading spinner, the engine's first frames) falls into it.
const int kLoadingRoadCalls = 20000;
const Payload kPayloads[] = {{20, 4}, {10, 8}};
const Payload &kLargestPayload = kPayloads[1];
// At least this many rounds: fewer give no spread worth printing.
const int kDefaultRounds = 20;

// What the rounds gathered.
struct Table
{
    int rounds = kDefaultRounds;
    std::vector<PageRun> pageRuns;
    std::map<QString, Paired> figures;
    std::map<QString, std::vector<double>> keeperMiB;
    int pages = 0;
    QStringList errors;
    // The in-process programs' "name value" lines, by mode.
    std::map<QString, QByteArray> inProcess;

    void keep(const QString &key, const Run &ours, double oursValue, const Run &base,
              double baseValue, const QString &loadBefore)
    {
        if (!ours.ok)
            errors.append(key + QLatin1String(": ") + ours.error);
        else if (!base.ok)
            errors.append(key + QLatin1String(" (baseline): ") + base.error);
        else
            figures[key].add(oursValue, baseValue, loadBefore, loadNow());
    }
};

// BENCH_ROUNDS sets another number (at least 3, for a quick look; the
// figures in the docs come from the default).
int roundsWanted()
{
    return qEnvironmentVariableIsSet("BENCH_ROUNDS")
        ? std::max(3, qEnvironmentVariableIntValue("BENCH_ROUNDS"))
        : kDefaultRounds;
}

std::vector<PageRun> pageRuns()
{
    std::vector<PageRun> runs;
    for (int calls : kRoadCalls)
        runs.push_back({QStringLiteral("road%1").arg(calls),
                        QStringLiteral("run=road&n=%1").arg(calls),
                        QStringLiteral("pdfShowRequested"), calls});
    runs.push_back({QStringLiteral("road-loading"),
                    QStringLiteral("run=road&n=%1&start=bridge").arg(kLoadingRoadCalls),
                    QStringLiteral("pdfShowRequested"), kLoadingRoadCalls});
    for (const Payload &payload : kPayloads)
        runs.push_back({QStringLiteral("payload%1").arg(payload.mb),
                        QStringLiteral("run=payload&n=%1&mb=%2").arg(payload.calls).arg(payload.mb),
                        QStringLiteral("imageShowRequested"), payload.calls});
    return runs;
}

// One page measurement on both sides, in the round's order.
void measurePageRun(Table *table, const PageRun &pageRun, bool oursFirst, bool warmUp)
{
    const auto runOurs = [&pageRun] {
        Run run = runHost(pageRun.query, false);
        if (run.ok && run.count(QStringLiteral("signal"), pageRun.signalName) != pageRun.calls) {
            run.ok = false;
            run.error = QStringLiteral("the host did not receive every request");
        }
        return run;
    };
    const QString loadBefore = loadNow();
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
            table->errors.append(QStringLiteral("warm-up: ") + host.error + bare.error);
        return;
    }
    table->keep(pageRun.key, host, host.pageMs, bare, bare.pageMs, loadBefore);
    table->keep(pageRun.key + QLatin1String("-memory"), host, host.peakKiB / 1024, bare,
                bare.peakKiB / 1024, loadBefore);
    if (host.ok)
        table->keeperMiB[pageRun.key].push_back(keepersMiB(host));
}

// Two starts a round, one in each order: right after a large payload run,
// the side launched first was the slower for it (the ratio 1.19 with ours
// first, 1.11 with the baseline first; 1.11 and 1.13 after a pause of a
// second).
void measureStarts(Table *table, bool warmUp)
{
    const QString load = QStringLiteral("run=load");
    for (int pair = 0; pair < (warmUp ? 1 : 2); ++pair) {
        const QString loadBefore = loadNow();
        Run hostStart, bareStart;
        const auto startOurs = [&] {
            hostStart = runHost(load, true);
            if (hostStart.ok && table->pages == 0)
                table->pages = panelTabs(hostStart);
        };
        const auto startBaseline = [&] {
            bareStart = runBaseline(load, std::max(table->pages, 1), true);
        };
        if (pair == 0) {
            startOurs();
            startBaseline();
        } else {
            startBaseline();
            startOurs();
        }
        if (warmUp) {
            if (!hostStart.ok || !bareStart.ok)
                table->errors.append(QStringLiteral("warm-up: ") + hostStart.error +
                                     bareStart.error);
            continue;
        }
        table->keep(QStringLiteral("start"), hostStart, hostStart.markMs, bareStart,
                    bareStart.markMs, loadBefore);
        table->keep(QStringLiteral("memory"), hostStart, hostStart.peakKiB / 1024, bareStart,
                    bareStart.peakKiB / 1024, loadBefore);
    }
}

void measureRounds(Table *table)
{
    std::fprintf(stderr, "bench-table: %d rounds after a warm-up\n", table->rounds);
    for (int round = 0; round <= table->rounds && table->errors.isEmpty(); ++round) {
        std::fprintf(stderr, "bench-table: round %d of %d (load %s)\n", round, table->rounds,
                     qPrintable(loadNow()));
        // The order alternates from round to round, so that neither side
        // always runs right after the other's larger run.
        const bool oursFirst = round % 2 == 0;
        for (const PageRun &pageRun : table->pageRuns)
            measurePageRun(table, pageRun, oursFirst, round == 0);
        measureStarts(table, round == 0);
    }
}

void measureInProcess(Table *table)
{
    for (const char *mode : {"relay", "churn", "request", "payload", "hidden"}) {
        std::fprintf(stderr, "bench-table: in process, %s\n", mode);
        QByteArray out;
        const Run run = runProcess(QStringLiteral(BENCH_BIN_DIR "/bench-inprocess"),
                                   {QLatin1String(mode)}, &out);
        if (!run.ok)
            table->errors.append(QLatin1String(mode) + QLatin1String(": ") + run.error);
        table->inProcess[QLatin1String(mode)] = out;
    }
}

void printHeader(const Table &table)
{
    std::printf("Side by side with the bare web engine (Qt %s): %d rounds after a warm-up, each "
                "ratio the median of the rounds' own ratios, with their inter-quartile range "
                "and the 1-minute load when the row began and ended; %d cores, load %s\n\n",
                qVersion(), table.rounds, QThread::idealThreadCount(), qPrintable(loadAverage()));
    printRow({QStringLiteral("Measurement"), QStringLiteral("Ours (median)"),
              QStringLiteral("Baseline (median)"), QStringLiteral("Ratio"), QStringLiteral("IQR"),
              QStringLiteral("Load"), QStringLiteral("Target"), QStringLiteral("Verdict")});
    printRow({QStringLiteral("---"), QStringLiteral("---:"), QStringLiteral("---:"),
              QStringLiteral("---:"), QStringLiteral("---:"), QStringLiteral("---"),
              QStringLiteral("---"), QStringLiteral("---")});
}

void printRoadRows(Table &table)
{
    for (int calls : kRoadCalls) {
        pairedRow(QStringLiteral("Request road (%1 getPdfFile)").arg(calls),
                  QStringLiteral("road %1").arg(calls),
                  table.figures[QStringLiteral("road%1").arg(calls)], QStringLiteral("ms"), 1.10);
    }
    pairedRow(
        QStringLiteral("Request road while the pages load (%1 getPdfFile)").arg(kLoadingRoadCalls),
        QString(), table.figures[QStringLiteral("road-loading")], QStringLiteral("ms"), 0);
}

void printPayloadRows(Table &table)
{
    for (const Payload &payload : kPayloads) {
        pairedRow(QStringLiteral("Large payload (%1 × %2 MB openImgViewer)")
                      .arg(payload.calls)
                      .arg(payload.mb),
                  QStringLiteral("payload %1 MB").arg(payload.mb),
                  table.figures[QStringLiteral("payload%1").arg(payload.mb)], QStringLiteral("ms"),
                  1.10);
    }
}

void printStartRow(Table &table)
{
    pairedRow(QStringLiteral("Start to content (%1 pages loaded)").arg(table.pages),
              QStringLiteral("start"), table.figures[QStringLiteral("start")], QStringLiteral("ms"),
              1.00, 0);
}

void printMemoryRows(Table &table)
{
    pairedRow(QStringLiteral("Peak memory (main process, start)"), QStringLiteral("memory"),
              table.figures[QStringLiteral("memory")], QStringLiteral("MiB"), 1.05);
    pairedRow(QStringLiteral("Peak memory (main process, %1 × %2 MB)")
                  .arg(kLargestPayload.calls)
                  .arg(kLargestPayload.mb),
              QStringLiteral("memory under payload"),
              table.figures[QStringLiteral("payload%1-memory").arg(kLargestPayload.mb)],
              QStringLiteral("MiB"), 1.15);
    // Not in the row above: the bare engine has no such processes.
    plainRow(QStringLiteral("Peak memory of the host's log keepers (both, %1 × %2 MB)")
                 .arg(kLargestPayload.calls)
                 .arg(kLargestPayload.mb),
             number(median(table.keeperMiB[QStringLiteral("payload%1").arg(kLargestPayload.mb)])) +
                 QStringLiteral(" MiB"),
             kNone, QString());
}

void printChurnRow(const Table &table)
{
    std::map<QString, double> c = keyValues(table.inProcess.at(QStringLiteral("churn")));
    const double growth = c[QStringLiteral("churn_rss10_kib")] > 0
        ? c[QStringLiteral("churn_rss200_kib")] / c[QStringLiteral("churn_rss10_kib")] - 1
        : 0;
    const int renderersBefore = int(c[QStringLiteral("churn_renderers_before")]);
    const int renderersAfter = int(c[QStringLiteral("churn_renderers_after")]);
    plainRow(QStringLiteral("Panel churn (200 cycles)"),
             QStringLiteral("RSS %1 → %2 MiB, renderers %3 → %4, %5 ms/cycle")
                 .arg(number(c[QStringLiteral("churn_rss10_kib")] / 1024),
                      number(c[QStringLiteral("churn_rss200_kib")] / 1024))
                 .arg(renderersBefore)
                 .arg(renderersAfter)
                 .arg(number(c[QStringLiteral("churn_ms_per_cycle")])),
             QStringLiteral("%1 %").arg(growth * 100, 0, 'f', 1),
             QStringLiteral("growth ≤ 5 %, renderers equal"), QStringLiteral("churn"),
             growth <= 0.05 && renderersBefore == renderersAfter);
}

void printRelayRow(const Table &table)
{
    std::map<QString, double> r = keyValues(table.inProcess.at(QStringLiteral("relay")));
    const double relayNs = r[QStringLiteral("relay_ns")];
    const double relayBaseNs = r[QStringLiteral("relay_baseline_ns")];
    // The median of the rounds' own ratios, as for the rows above.
    const double ratio = r[QStringLiteral("relay_ratio")];
    printRow({QStringLiteral("Relay (widget signal to manager signal, %1 rounds)")
                  .arg(int(r[QStringLiteral("relay_rounds")])),
              number(relayNs) + QStringLiteral(" ns"), number(relayBaseNs) + QStringLiteral(" ns"),
              number(ratio, 2),
              QStringLiteral("%1–%2").arg(number(r[QStringLiteral("relay_ratio_q1")], 2),
                                          number(r[QStringLiteral("relay_ratio_q3")], 2)),
              QStringLiteral("%1 → %2").arg(number(r[QStringLiteral("relay_load_start")], 2),
                                            number(r[QStringLiteral("relay_load_end")], 2)),
              QStringLiteral("≤ 4.00"),
              ratio <= 4 ? QStringLiteral("met") : QStringLiteral("above target")});
    verdict(QStringLiteral("relay"), ratio <= 4);
}

// The panel hidden: what it costs while hidden, before and after it gives
// its pages back (after a shortened wait, see bench-inprocess hidden), and
// how long the shown page takes to come back.
void printHiddenRow(const Table &table)
{
    std::map<QString, double> h = keyValues(table.inProcess.at(QStringLiteral("hidden")));
    const auto cpu = [&h](const char *phase) {
        return QStringLiteral("host %1 s, renderers %2 s")
            .arg(number(h[QStringLiteral("hidden_%1_host_cpu_s_min").arg(QLatin1String(phase))], 2),
                 number(h[QStringLiteral("hidden_%1_renderer_cpu_s_min").arg(QLatin1String(phase))],
                        2));
    };
    const auto memory = [&h](const char *phase) {
        return QStringLiteral("%1 renderer(s), %2 MiB")
            .arg(int(h[QStringLiteral("hidden_%1_renderers").arg(QLatin1String(phase))]))
            .arg(number(h[QStringLiteral("hidden_%1_renderer_mib").arg(QLatin1String(phase))]));
    };
    const double backMs = h[QStringLiteral("hidden_back_ms")];
    const int renderersAfter = int(h[QStringLiteral("hidden_after_renderers")]);
    plainRow(QStringLiteral("Hidden panel, CPU a minute (shown / hidden / after %1 s hidden)")
                 .arg(number(h[QStringLiteral("hidden_discard_s")], 0)),
             cpu("shown") + QStringLiteral(" / ") + cpu("before") + QStringLiteral(" / ") +
                 cpu("after"),
             kNone, QString());
    plainRow(QStringLiteral("Hidden panel, renderers (hidden / after %1 s hidden)")
                 .arg(number(h[QStringLiteral("hidden_discard_s")], 0)),
             memory("before") + QStringLiteral(" / ") + memory("after"), kNone,
             QStringLiteral("none left"), QStringLiteral("hidden renderers"), renderersAfter == 0);
    plainRow(QStringLiteral("Hidden panel, shown again until its page is back"),
             backMs >= 0 ? number(backMs, 0) + QStringLiteral(" ms") : QStringLiteral("not back"),
             kNone, QStringLiteral("≤ 3000 ms"), QStringLiteral("back on show"),
             backMs >= 0 && backMs <= 3000);
}

// What the road's difference is made of: one request in process, the
// host's parts added one by one.
void printRequestParts(Table &table)
{
    const Paired &road = table.figures[QStringLiteral("road%1").arg(kRoadCalls[1])];
    const double roadExtraUs = (median(road.ours) - median(road.baseline)) * 1000 / kRoadCalls[1];
    std::printf("\nOne getPdfFile request in process, from the bridge's slot on (µs, cumulative); "
                "on the road of %d calls the host takes %.1f µs a call more than the bare "
                "engine\n\n",
                kRoadCalls[1], roadExtraUs);
    printParts({QStringLiteral("Plugin alone (log line dropped)"),
                QStringLiteral("+ its log line written"), QStringLiteral("+ event log"),
                QStringLiteral("+ host window")},
               keyValues(table.inProcess.at(QStringLiteral("request"))), QStringLiteral("request"),
               QStringLiteral("us"));
}

// The same for the payload: building the lines, then writing them.
void printPayloadParts(Table &table)
{
    const std::map<QString, double> p = keyValues(table.inProcess.at(QStringLiteral("payload")));
    const int payloadMb = int(
        p.count(QStringLiteral("payload_mb")) ? p.at(QStringLiteral("payload_mb")) : 0);
    const Payload *same = std::find_if(
        std::begin(kPayloads), std::end(kPayloads),
        [payloadMb](const Payload &run) { return run.mb == payloadMb; });
    if (same != std::end(kPayloads)) {
        const Paired &large = table.figures[QStringLiteral("payload%1").arg(same->mb)];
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
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Table table;
    table.rounds = roundsWanted();
    table.pageRuns = pageRuns();
    measureRounds(&table);
    if (table.errors.isEmpty())
        measureInProcess(&table);
    if (!table.errors.isEmpty()) {
        for (const QString &error : table.errors)
            std::fprintf(stderr, "bench-table: could not measure: %s\n", qPrintable(error));
        return 1;
    }

    printHeader(table);
    printRoadRows(table);
    printPayloadRows(table);
    printStartRow(table);
    printMemoryRows(table);
    printChurnRow(table);
    printRelayRow(table);
    printHiddenRow(table);
    printRequestParts(table);
    printPayloadParts(table);
    std::printf("\nTargets: %s\n", qPrintable(g_verdicts.join(QStringLiteral(", "))));
    return 0;
}
