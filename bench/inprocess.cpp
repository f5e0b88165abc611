// In-process figures of the cloud disk panel, printed as "name value" lines:
//   bench-inprocess relay   a page widget's request until the manager's signal,
//                           against one bare signal-to-slot hop (ns per hop)
//   bench-inprocess churn   createCloudDisk/destroyCloudDisk cycles: resident
//                           memory, renderer processes, time per cycle
//   bench-inprocess request one request from the bridge's slot on, with the
//                           host's parts added one by one (µs per request)
//   bench-inprocess payload the same for a 4 MB openImgViewer, the logs first
//                           to /dev/null (building the lines), then to files
//                           (ms per request)
//   bench-inprocess hidden  a shown panel hidden: CPU a minute and renderer
//                           memory while hidden, before and after the panel
//                           gives its pages back, and the time until the
//                           shown page is back once the panel is shown again
//                           (the ten minutes shortened, see hiddenPanel())
// Results only; nothing here passes or fails.
#include "barechannelobject.h"

#include "eventlog.h"
#include "hostrecording.h"
#include "processstatus.h"
#include "renderprocess.h"
#include "hostwindow.h"
#include "managersignals.h"
#include "messagelog.h"
#include "uilanguage.h"

#include "clouddiskwidget.h"
#include "cloudwebbridge.h"
#include "clouddiskwidgetmgr.h"
#include "coreengine.h"
#include "orusettings.h"
#include "oruwebview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest/QTest>

#include <algorithm>
#include <unistd.h>
#include <cstdio>
#include <vector>

namespace {

const int kRelayCalls = 200000;
const int kRelayRounds = 20;
const int kChurnCycles = 200;
const int kLoadWaitMs = 10000;
const int kRequestCalls = 20000;
const int kRequestRounds = 5;
const int kPayloadBytes = 4 << 20;
const int kPayloadCalls = 10;
const int kPayloadRounds = 5;

void dropInfo(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtInfoMsg && type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

// The last minute's load of the machine.
QByteArray loadNow()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0) : QByteArray("?");
}

// Chromium's renderer processes that descend from this process.
int rendererCount()
{
    return int(RenderProcess::ourRenderers().size());
}

bool pagesLoaded(QWidget *panel)
{
    const QList<OruWebView *> views = panel->findChildren<OruWebView *>();
    return !views.isEmpty() && std::all_of(views.begin(), views.end(), [](const OruWebView *view) {
        return view->isLoadedFinished();
    });
}

bool waitForPages(QWidget *panel)
{
    QElapsedTimer waited;
    waited.start();
    while (!pagesLoaded(panel) && waited.elapsed() < kLoadWaitMs)
        QTest::qWait(5);
    return pagesLoaded(panel);
}

int relay()
{
    CloudDiskWidgetMgr manager;
    QWidget *panel = manager.createCloudDisk(nullptr);
    CloudDiskWidget *widget = panel->findChild<CloudDiskWidget *>();
    if (!widget)
        return 1;
    int received = 0;
    QObject::connect(&manager, &CloudDiskWidgetMgr::pdfShowRequested,
                     [&received](QString, QString, QString) { ++received; });
    BareChannelObject bare;
    QObject::connect(
        &bare, &BareChannelObject::pdfRequested,
        [&received](const QString &, const QString &, const QString &) { ++received; });
    const QString id = QStringLiteral("p1"), name = QStringLiteral("Book.pdf"),
                  url = QStringLiteral("pdf/p1.pdf");
    std::vector<double> ours, baseline, ratios;
    const QByteArray loadBefore = loadNow();
    QElapsedTimer timer;
    // Alternating rounds after a warm-up one, so that drift hits both alike.
    for (int round = 0; round <= kRelayRounds; ++round) {
        timer.start();
        for (int i = 0; i < kRelayCalls; ++i)
            emit widget->pdfShowRequested(id, name, url);
        const double oursNs = double(timer.nsecsElapsed()) / kRelayCalls;
        timer.start();
        for (int i = 0; i < kRelayCalls; ++i)
            emit bare.pdfRequested(id, name, url);
        const double bareNs = double(timer.nsecsElapsed()) / kRelayCalls;
        if (round > 0) {
            ours.push_back(oursNs);
            baseline.push_back(bareNs);
            ratios.push_back(bareNs > 0 ? oursNs / bareNs : 0);
        }
    }
    if (received != 2 * kRelayCalls * (kRelayRounds + 1))
        return 1;
    std::sort(ratios.begin(), ratios.end());
    std::printf("relay_ns %.1f\nrelay_baseline_ns %.1f\nrelay_rounds %d\nrelay_ratio %.3f\n"
                "relay_ratio_q1 %.3f\nrelay_ratio_q3 %.3f\nrelay_load_start %s\n"
                "relay_load_end %s\n",
                median(ours), median(baseline), kRelayRounds, median(ratios),
                ratios.at(ratios.size() / 4), ratios.at(ratios.size() * 3 / 4),
                loadBefore.constData(), loadNow().constData());
    manager.destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// CPU seconds used so far by a process (user and system), from /proc.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The command may hold blanks: the fields are counted after its ')'.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Usage
{
    double hostCpu = 0;
    double rendererCpu = 0;
    double rendererKiB = 0;
    int renderers = 0;
};

Usage usageNow()
{
    Usage usage;
    usage.hostCpu = cpuSeconds(QCoreApplication::applicationPid());
    for (qint64 pid : RenderProcess::ourRenderers()) {
        usage.rendererCpu += cpuSeconds(pid);
        usage.rendererKiB += std::max<qint64>(
            0, ProcessStatus::fieldKiB("VmRSS", QString::number(pid)));
        ++usage.renderers;
    }
    return usage;
}

// CPU seconds a minute of the host and of its renderers over the next
// windowMs of an idle event loop, and the renderers' memory at its end.
void printHiddenWindow(const char *name, int windowMs)
{
    const Usage before = usageNow();
    QTest::qWait(windowMs);
    const Usage after = usageNow();
    const double perMinute = 60000.0 / windowMs;
    std::printf("hidden_%s_host_cpu_s_min %.3f\nhidden_%s_renderer_cpu_s_min %.3f\n"
                "hidden_%s_renderer_mib %.1f\nhidden_%s_renderers %d\n",
                name, (after.hostCpu - before.hostCpu) * perMinute, name,
                std::max(0.0, after.rendererCpu - before.rendererCpu) * perMinute, name,
                after.rendererKiB / 1024, name, after.renderers);
}

// The panel gives its pages back after ten minutes hidden; waiting that long
// would tell nothing more than waiting the shortened time that
// CLOUDDISK_HIDDEN_DISCARD_MS sets here (BENCH_HIDDEN_DISCARD_MS, 25 s by
// default). Each window of measurement lasts BENCH_HIDDEN_WINDOW_MS (20 s).
int hiddenPanel()
{
    const int discardMs = qEnvironmentVariableIsSet("BENCH_HIDDEN_DISCARD_MS")
        ? qEnvironmentVariableIntValue("BENCH_HIDDEN_DISCARD_MS")
        : 25000;
    const int windowMs = qEnvironmentVariableIsSet("BENCH_HIDDEN_WINDOW_MS")
        ? qEnvironmentVariableIntValue("BENCH_HIDDEN_WINDOW_MS")
        : 20000;
    qputenv("CLOUDDISK_HIDDEN_DISCARD_MS", QByteArray::number(discardMs));
    CloudDiskWidgetMgr manager;
    QWidget *panel = manager.createCloudDisk(nullptr);
    panel->resize(600, 400);
    panel->show();
    if (!waitForPages(panel)) {
        std::fprintf(stderr, "hidden: the pages did not load\n");
        return 1;
    }
    QTest::qWait(1000);
    printHiddenWindow("shown", std::min(windowMs, 10000));
    panel->hide();
    QElapsedTimer hidden;
    hidden.start();
    // A second for the engine to throttle the hidden pages.
    QTest::qWait(1000);
    printHiddenWindow("before", std::min(windowMs, std::max(1000, discardMs - 2000)));
    while (hidden.elapsed() < discardMs + 500)
        QTest::qWait(50);
    // The renderers end on their own schedule once their pages are gone.
    QElapsedTimer settle;
    settle.start();
    while (rendererCount() > 0 && settle.elapsed() < 10000)
        QTest::qWait(50);
    printHiddenWindow("after", windowMs);
    std::printf("hidden_discard_s %.1f\n", discardMs / 1000.0);

    QElapsedTimer back;
    back.start();
    panel->show();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    OruWebView *shown = tabs ? tabs->currentWidget()->findChild<OruWebView *>() : nullptr;
    while (shown && !shown->isLoadedFinished() && back.elapsed() < kLoadWaitMs)
        QTest::qWait(1);
    if (shown && !shown->isLoadedFinished())
        std::fprintf(stderr, "hidden: not back, state %d url %s\n",
                     int(shown->page()->lifecycleState()), qPrintable(shown->url().toString()));
    std::printf("hidden_back_ms %.1f\n",
                shown && shown->isLoadedFinished() ? double(back.nsecsElapsed()) / 1e6 : -1.0);
    manager.destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

int churn()
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    CloudDiskWidgetMgr manager;
    const int renderersBefore = rendererCount();
    qint64 afterTen = 0;
    QElapsedTimer timer;
    timer.start();
    for (int cycle = 1; cycle <= kChurnCycles; ++cycle) {
        QWidget *panel = manager.createCloudDisk(&host);
        panel->show();
        if (!waitForPages(panel)) {
            std::fprintf(stderr, "churn: the pages of cycle %d did not load\n", cycle);
            return 1;
        }
        manager.destroyCloudDisk();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(5);
        if (cycle == 10)
            afterTen = ProcessStatus::residentKiB();
    }
    const double msPerCycle = double(timer.elapsed()) / kChurnCycles;
    const qint64 afterAll = ProcessStatus::residentKiB();
    // Renderers end on their own schedule once their pages are gone.
    QElapsedTimer settle;
    settle.start();
    while (rendererCount() > renderersBefore && settle.elapsed() < 10000)
        QTest::qWait(50);
    std::printf("churn_rss10_kib %lld\nchurn_rss200_kib %lld\nchurn_renderers_before %d\n"
                "churn_renderers_after %d\nchurn_ms_per_cycle %.1f\n",
                afterTen, afterAll, renderersBefore, rendererCount(), msPerCycle);
    return 0;
}

// The median cost of one getPdfFile request through the bridge, the page
// widget and the manager, with whatever is connected to the manager so far.
// The window's queued lines are added (and painted) inside the timing.
double requestMicroseconds(CloudWebBridge *bridge)
{
    const QString id = QStringLiteral("p1"), name = QStringLiteral("Book.pdf"),
                  url = QStringLiteral("pdf/p1.pdf");
    std::vector<double> rounds;
    QElapsedTimer timer;
    for (int round = 0; round <= kRequestRounds; ++round) {
        timer.start();
        for (int i = 0; i < kRequestCalls; ++i) {
            bridge->getPdfFile(id, name, url);
            if (i % 500 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        if (round > 0)
            rounds.push_back(double(timer.nsecsElapsed()) / 1000 / kRequestCalls);
    }
    return median(rounds);
}

// The median cost of one openImgViewer request with a text of
// kPayloadBytes, measured as requestMicroseconds() does.
double payloadMilliseconds(CloudWebBridge *bridge)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    const QString text = prefix + QString(kPayloadBytes - prefix.size(), QLatin1Char('A'));
    std::vector<double> rounds;
    QElapsedTimer timer;
    for (int round = 0; round <= kPayloadRounds; ++round) {
        timer.start();
        for (int i = 0; i < kPayloadCalls; ++i)
            bridge->openImgViewer(text);
        QCoreApplication::processEvents();
        if (round > 0)
            rounds.push_back(double(timer.nsecsElapsed()) / 1e6 / kPayloadCalls);
    }
    return median(rounds);
}

// One request's cost (measure, printed as "<name>_<part>_<unit>") with the
// host's parts added one by one: the plugin alone (its log lines composed but
// dropped), the host's log line, the event log line, the window's line. The
// logs go to files; with nowhere given, first there (building the lines
// alone), then to files.
int hostParts(const char *name, const char *unit, double (*measure)(CloudWebBridge *),
              const QString &nowhere = QString())
{
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("host.log"));
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysStay"));
    CloudDiskWidgetMgr manager;
    QWidget *panel = manager.createCloudDisk(nullptr);
    CloudWebBridge *bridge = panel->findChild<CloudWebBridge *>();
    if (!bridge)
        return 1;
    const auto print = [&](const char *part) {
        std::printf("%s_%s_%s %.2f\n", name, part, unit, measure(bridge));
    };
    print("plugin");
    QString error;
    // Both logs kept as the host keeps them.
    const std::string keeper = CLASSROOM_BIN_DIR "/classroom-log-keeper";
    if (!MessageLog::install(nowhere.isEmpty() ? logFile : nowhere, &error, keeper))
        return 1;
    print("logline");
    EventLog events;
    ManagerSignals managerSignals;
    if (!events.open(nowhere.isEmpty() ? eventsFile : nowhere, &error, keeper) ||
        !managerSignals.connectTo(&manager, &error))
        return 1;
    HostRecording::recordManagerSignals(&managerSignals, &events);
    print("eventlog");
    UiLanguage language;
    HostWindow window(&language);
    window.show();
    QObject::connect(&events, &EventLog::summarized, &window, &HostWindow::addSummary);
    QObject::connect(&events, &EventLog::signalShown, &window, &HostWindow::addSignal);
    print("window");
    EventLog fileEvents;
    if (!nowhere.isEmpty()) {
        // The same lines written to files, as the host writes them.
        if (!MessageLog::install(logFile, &error, keeper) ||
            !fileEvents.open(eventsFile, &error, keeper))
            return 1;
        HostRecording::recordManagerSignals(&managerSignals, &fileEvents);
        QObject::connect(&fileEvents, &EventLog::summarized, &window, &HostWindow::addSummary);
        QObject::connect(&fileEvents, &EventLog::signalShown, &window, &HostWindow::addSignal);
        print("files");
    }
    qInstallMessageHandler(dropInfo);
    manager.destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    QTemporaryDir dir;
    OruSettings::setFilePath(dir.filePath(QStringLiteral("settings.ini")));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(BENCH_DATA_DIR "/road-page.html")).toString());
    qInstallMessageHandler(dropInfo);
    if (mode == QLatin1String("relay"))
        return relay();
    if (mode == QLatin1String("churn"))
        return churn();
    if (mode == QLatin1String("hidden"))
        return hiddenPanel();
    if (mode == QLatin1String("request"))
        return hostParts("request", "us", requestMicroseconds);
    if (mode == QLatin1String("payload")) {
        std::printf("payload_mb %d\n", kPayloadBytes >> 20);
        return hostParts("payload", "ms", payloadMilliseconds, QStringLiteral("/dev/null"));
    }
    std::fprintf(stderr, "usage: bench-inprocess relay|churn|request|payload|hidden\n");
    return 2;
}
