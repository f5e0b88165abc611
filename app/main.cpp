// The classroom host: loads the plugins, finds the cloud disk manager in the
// object pool, connects to its signals by name and shows its panel.
#include "desktoplinks.h"
#include "eventlog.h"
#include "hostdisplay.h"
#include "hostoptions.h"
#include "hostpaths.h"
#include "hostrecording.h"
#include "hostwindow.h"
#include "managersignals.h"
#include "messagelog.h"
#include "panelhost.h"
#include "pluginevents.h"
#include "scriptedrun.h"
#include "pluginexitguard.h"
#include "startwatchdog.h"
#include "uilanguage.h"
#include "webprofile.h"

#include "classroomhost_version.h"
#include "coreengine.h"
#include "iclouddiskmgr.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "pluginmanager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QUrlQuery>

#include <csignal>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const int kStartErrorExitCode = 2;
// A run that went as asked but could not write its event log or host log.
const int kLogWriteExitCode = 5;
const char kDefaultPage[] = "qrc:/clouddisk-page/index.html";

int startError(const QString &message)
{
    std::fprintf(stderr, "classroom-host: %s\n", qPrintable(message));
    return kStartErrorExitCode;
}

// The base address of every cloud disk page. The built-in page learns from
// its own query whether the company disk is to look empty.
QString pageBaseUrl(const HostOptions &options)
{
    // A plain file path is taken as a local page.
    QUrl url = HostOptions::pageAddress(options.pageUrl.isEmpty() ? QLatin1String(kDefaultPage)
                                                                  : options.pageUrl);
    if (options.companyEmpty) {
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("companyEmpty"), QStringLiteral("1"));
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

// Relative file addresses of a page are read against the page's own folder.
QString defaultUrlPrefix(const QString &pageUrl)
{
    QUrl folder = QUrl(pageUrl).resolved(QUrl(QStringLiteral(".")));
    folder.setQuery(QString());
    return folder.toString(QUrl::FullyEncoded);
}

void setUpClassroom(const HostOptions &options)
{
    Model *model = Model::getInstance();
    model->setLocalRole(MessageProcessor::eIdentity(options.role));
    model->setSchoolId(options.schoolId);
    model->setCourseId(options.courseId);
    model->setClassroomId(options.classroomId);
    model->setClassroomType(options.classroomType);
    model->setMasterClassroom(options.masterClassroom);

    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    const QString base = pageBaseUrl(options);
    engine->setCloudDiskPageBaseUrl(base);
    engine->setCloudDiskUrlPrefix(options.hasPrefix ? options.prefix : defaultUrlPrefix(base));
}

void recordPlugins(const ExtensionSystem::PluginManager &manager, EventLog *log)
{
    const QList<ExtensionSystem::PluginSpec> plugins = manager.plugins();
    for (const ExtensionSystem::PluginSpec &entry : plugins) {
        log->record({{QStringLiteral("event"), QStringLiteral("plugin")},
                     {QStringLiteral("name"), entry.name},
                     {QStringLiteral("version"), entry.version}});
    }
    const QList<ExtensionSystem::RejectedPlugin> rejectedPlugins = manager.rejectedPlugins();
    for (const ExtensionSystem::RejectedPlugin &rejected : rejectedPlugins) {
        log->record({{QStringLiteral("event"), QStringLiteral("rejected")},
                     {QStringLiteral("file"), rejected.fileName},
                     {QStringLiteral("reason"), rejected.reason}});
    }
}

QStringList rawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A page may hand over texts of several megabytes (images as data
// addresses); each passes through the web channel, the plugin, the event log
// and the window, in buffers of that size. With glibc's defaults every such
// buffer is mapped afresh and its pages faulted in one by one, which cost more
// than the work on the text. Buffers up to 32 MB come from the heap, and the
// heap is not given back to the system before 512 MB of it are free: one
// 8 MB call frees well over 64 MB in pieces, and giving those back made the
// next call fault them in again (on Qt 6 half the time of such a call).
void keepLargeBuffersForReuse()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

// A run whose logs lost lines has not succeeded, whatever else happened.
int withLogFailures(int exitCode, EventLog &events)
{
    if (!events.writeFailed() && !MessageLog::writeFailed())
        return exitCode;
    std::fputs("classroom-host: the run's logs are incomplete\n", stderr);
    return exitCode != 0 ? exitCode : kLogWriteExitCode;
}

// The settings reach their file while its folder is there, on every way out
// of main(): a scripted run's scratch folder goes when main() returns, the
// settings only at exit, and a write then would make the folder again.
struct SettingsWrittenOnReturn
{
    ~SettingsWrittenOnReturn() { OruSettings::instance()->sync(); }
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    keepLargeBuffersForReuse();
    // A closed pipe for a log is a failed write to report, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    // Options first, so that --help and bad options need no display.
    HostOptions options;
    QString error;
    if (!HostOptions::parse(rawArguments(argc, argv), &options, &error))
        return startError(error);
    if (options.help) {
        std::fputs(qPrintable(HostOptions::helpText(UiLanguage::available())), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("classroom-host " CLASSROOMHOST_VERSION_STR);
        return 0;
    }
    if (!options.check(UiLanguage::available(), &error))
        return startError(error);
    if (!HostDisplay::available(argc, argv, &error)) {
        std::fprintf(stderr, "classroom-host: %s\n", qPrintable(error));
        return HostDisplay::MissingExitCode;
    }
    StartWatchdog watchdog;
    if (options.timeoutMs > 0)
        watchdog.start(options.timeoutMs);
    watchdog.setPhase(QStringLiteral("opening the display and the logs"));
    // The log first, so that it holds the application's own start-up lines.
    const std::string logKeeper = HostPaths::logKeeper();
    if (!MessageLog::install(options.logFile, &error, logKeeper))
        return startError(error);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // @2x images on dense screens; Qt 6 always draws them and dropped the flag.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("classroom-host"));
    QApplication::setOrganizationName(QStringLiteral("classroom"));

    EventLog events;
    events.setStartClock(sinceStart);
    if (!events.open(options.eventsFile, &error, logKeeper))
        return startError(error);
    QWebEngineProfile *const webProfile = WebProfile::setUp(options, &app);

    // A scripted run starts from clean settings unless it names its own.
    watchdog.setPhase(
        options.settingsFile.isEmpty()
            ? QStringLiteral("reading the settings")
            : QStringLiteral("reading the settings file %1").arg(options.settingsFile));
    QTemporaryDir settingsDir;
    const SettingsWrittenOnReturn settingsWritten;
    if (!options.settingsFile.isEmpty())
        OruSettings::setFilePath(options.settingsFile);
    else if (options.isScripted())
        OruSettings::setFilePath(settingsDir.filePath(QStringLiteral("classroom-host.ini")));
    UiLanguage language;
    if (!options.lang.isEmpty())
        language.apply(options.lang);
    else
        language.apply(OruSettings::instance()->getUiLocaleLang().name());
    // The language stored above and the policy reach the file in one write,
    // before the pages begin; a write of its own for each would leave the
    // second to the first turn of the event loop, while the pages load.
    if (options.hasPolicy) {
        OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                            options.policy);
        OruSettings::instance()->sync();
    }

    setUpClassroom(options);
    HostRecording::recordHostCalls(&events);
    OruMessageBox::setAutoClose(options.autoCloseBoxes);
    DesktopLinks desktopLinks(&events, !options.isScripted());

    ExtensionSystem::PluginManager pluginManager;
    PluginExitGuard::install(options.logFile.isEmpty());
    QObject::connect(&pluginManager, &ExtensionSystem::PluginManager::pluginCodeRunning,
                     &PluginExitGuard::setRunning);
    const QString pluginDir = options.pluginDir.isEmpty() ? HostPaths::pluginDir()
                                                          : options.pluginDir;
    watchdog.setPhase(
        QStringLiteral("loading the plugins of %1 (the log names the file)").arg(pluginDir));
    pluginManager.loadPlugins(pluginDir);
    recordPlugins(pluginManager, &events);
    watchdog.setPhase(QStringLiteral("initialising the plugins"));
    pluginManager.initializePlugins();
    // The plugin's failures and recovery steps, from its pool object.
    PluginEvents::fileInto(&events);
    watchdog.setPhase(QStringLiteral("opening the cloud disk panel"));

    auto *manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    if (!manager) {
        pluginManager.shutdown();
        return startError(QStringLiteral("option --plugins: no plugin in '%1' provides the cloud "
                                         "disk manager (ICloudDiskMgr)")
                              .arg(pluginDir));
    }
    ManagerSignals managerSignals;
    if (!managerSignals.connectTo(manager, &error)) {
        pluginManager.shutdown();
        return startError(QStringLiteral("option --plugins: ") + error);
    }

    HostWindow window(&language);
    QObject::connect(&events, &EventLog::summarized, &window, &HostWindow::addSummary);
    QObject::connect(&events, &EventLog::signalShown, &window, &HostWindow::addSignal);
    PanelHost panelHost(manager, &window, &events);
    window.setPanelHost(&panelHost);
    HostRecording::recordManagerSignals(&managerSignals, &events);
    QObject::connect(&managerSignals, &ManagerSignals::hideRequested, &panelHost, &PanelHost::hide);

    ScriptedRun run(&panelHost, &events);
    run.setHostWindow(&window);
    if (options.hasExitTitle)
        run.setExitTitle(options.exitOnTitle);
    if (options.exitWhenLoaded)
        run.setExitWhenLoaded();
    // The time limit counts from the start.
    if (options.timeoutMs > 0)
        run.setTimeout(int(qMax<qint64>(1, options.timeoutMs - sinceStart.elapsed())),
                       options.timeoutMs);
    if (!options.screenshotFile.isEmpty())
        run.setScreenshotFile(options.screenshotFile);

    window.move(40, 40);
    window.show();
    panelHost.open();
    if (options.switchType != 0)
        panelHost.switchTo(CLOUD_DISK_TYPE(options.switchType));

    QObject::connect(&app, &QApplication::lastWindowClosed, &run,
                     [&run] { run.finish(QStringLiteral("closed"), 0); });
    watchdog.setRunning();
    const int exitCode = app.exec();

    // The panel and its pages go before the plugin is unloaded.
    watchdog.setPhase(QStringLiteral("shutting down"));
    manager->destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After its pages, before the web engine goes with the application.
    delete webProfile;
    pluginManager.shutdown();
    return withLogFailures(exitCode, events);
}
