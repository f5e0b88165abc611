/*
 * Checks plugin loading, the life cycle and the object pool against fixture plugins in
 * FIXTURE_PLUGIN_DIR and plain Qt objects. The fixtures leave a trace of their calls in the
 * application's fixtureCalls property, which is emptied before each test and compared as an
 * ordered list. A manager loads, initializes and shuts down its plugins in that order, with the
 * destructor covering a shutdown that was not asked for. No manager may outlive its test, because
 * instance() is shared by the whole process.
 */
#include "iplugin.h"
#include "pluginmanager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using ExtensionSystem::IPlugin;
using ExtensionSystem::PluginManager;

namespace {

// A property that was never set converts to an empty list, so "nothing recorded" needs no special
// case.
QStringList recordedCalls()
{
    return qApp->property("fixtureCalls").toStringList();
}

// Drops the directory, which depends on the build, and keeps the order of the entries so that
// callers can compare it too.
QStringList fileNames(const QList<ExtensionSystem::RejectedPlugin> &rejected)
{
    QStringList names;
    for (const auto &entry : rejected)
        names << QFileInfo(entry.fileName).fileName();
    return names;
}

// The first match wins. A file that was not rejected gives a null string, which fails the callers'
// prefix and equality checks.
QString reasonFor(const QList<ExtensionSystem::RejectedPlugin> &rejected, const QString &fileName)
{
    for (const auto &entry : rejected) {
        if (QFileInfo(entry.fileName).fileName() == fileName)
            return entry.reason;
    }
    return QString();
}

// Only the defaults of the base class.
class MinimalPlugin : public IPlugin
{
public:
    bool initialize(const QStringList &, QString *) override { return true; }
    void extensionsInitialized() override { }
};

} // namespace

class TestPluginManager : public QObject
{
    Q_OBJECT

private slots:
    // The application object outlives every test, and managers destroyed at the end of a test
    // still record their shutdown calls, so leftovers have to be cleared here.
    void init() { qApp->setProperty("fixtureCalls", QStringList()); }

    void pluginBaseDefaults();
    void acceptsHostPluginsAndRejectsTheRest();
    void runsTheLifeCycleInOrder();
    void failedInitializeIsLoggedAndSkipped();
    void pluginServiceIsInThePool();
    void poolIgnoresDoubleAddAndAbsentRemove();
    void instanceIsTheLiveManager();
};

void TestPluginManager::pluginBaseDefaults()
{
    MinimalPlugin plugin;
    QCOMPARE(plugin.delayedInitialize(), false);
    QCOMPARE(plugin.aboutToShutdown(), IPlugin::SynchronousShutdown);
    QCOMPARE(plugin.remoteCommand({QStringLiteral("-x")}, QStringLiteral("/"), {}), nullptr);
}

void TestPluginManager::acceptsHostPluginsAndRejectsTheRest()
{
    PluginManager manager;
    // Rejections are signalled during loadPlugins, so the spy has to be connected before that
    // call.
    QSignalSpy rejectedSpy(&manager, &PluginManager::pluginRejected);
    // Expected messages must be registered before they are logged, and one that never arrives
    // fails the test. These three therefore also prove that each rejection is logged.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "rejected libnometadatafixture\\.so - missing MetaData$")));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("rejected libnotaplugin\\.so - load error: .+")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "rejected libwrongiidfixture\\.so - wrong IID .*SomeOtherApp")));

    // The result counts accepted plugins only; the three rejected files are not part of it.
    QCOMPARE(manager.loadPlugins(QStringLiteral(FIXTURE_PLUGIN_DIR)), 2);

    const QList<ExtensionSystem::PluginSpec> plugins = manager.plugins();
    QCOMPARE(plugins.size(), 2);
    // The position is part of the check: other tests rely on Alpha at 0 and Beta at 1.
    QCOMPARE(plugins.at(0).name, QStringLiteral("Alpha"));
    QCOMPARE(plugins.at(0).version, QStringLiteral("1.0.0"));
    QCOMPARE(plugins.at(1).name, QStringLiteral("Beta"));
    QVERIFY(plugins.at(1).plugin);
    QCOMPARE(QFileInfo(plugins.at(1).fileName).fileName(), QStringLiteral("libbetafixture.so"));

    const QList<ExtensionSystem::RejectedPlugin> rejected = manager.rejectedPlugins();
    QCOMPARE(
        fileNames(rejected),
        QStringList({QStringLiteral("libnometadatafixture.so"), QStringLiteral("libnotaplugin.so"),
                     QStringLiteral("libwrongiidfixture.so")}));
    QVERIFY(reasonFor(rejected, QStringLiteral("libnotaplugin.so"))
                .startsWith(QLatin1String("load error: ")));
    QVERIFY(reasonFor(rejected, QStringLiteral("libwrongiidfixture.so"))
                .startsWith(QLatin1String("wrong IID")));
    QCOMPARE(reasonFor(rejected, QStringLiteral("libnometadatafixture.so")),
             QStringLiteral("missing MetaData"));
    QCOMPARE(rejectedSpy.count(), 3);
    // Signal and list run in the same order: the second emission, argument 1, carries the reason
    // of the second entry, libnotaplugin.so.
    QCOMPARE(rejectedSpy.at(1).at(1).toString(), rejected.at(1).reason);

    // Loading alone runs nothing of the plugins but their constructors.
    QVERIFY(recordedCalls().isEmpty());
}

void TestPluginManager::runsTheLifeCycleInOrder()
{
    {
        // The inner block ends the manager's life before the last comparison, which needs the
        // destructor's calls.
        PluginManager manager;
        manager.loadPlugins(QStringLiteral(FIXTURE_PLUGIN_DIR));
        manager.initializePlugins();
        // Each phase runs through all plugins before the next begins, so both are initialized
        // before either sees extensionsInitialized. The delayed phase is already recorded here,
        // with no event loop run in between.
        QCOMPARE(recordedCalls(),
                 QStringList({"alpha:initialize", "beta:initialize", "alpha:extensionsInitialized",
                              "beta:extensionsInitialized", "alpha:delayedInitialize",
                              "beta:delayedInitialize"}));
        // Start-up entries are dropped so that the comparison after the block sees the shutdown
        // alone, which runs in reverse: beta before alpha.
        qApp->setProperty("fixtureCalls", QStringList());
        // The destructor shuts down what was not shut down yet.
    }
    // The service that alpha handed to deleteLater goes before the plugins,
    // although no event loop runs.
    QCOMPARE(recordedCalls(),
             QStringList({"beta:aboutToShutdown", "alpha:aboutToShutdown", "alpha:serviceDeleted",
                          "beta:destroyed", "alpha:destroyed"}));
}

void TestPluginManager::failedInitializeIsLoggedAndSkipped()
{
    PluginManager manager;
    // The arguments passed at load time reach beta in initializePlugins. Rejection warnings are
    // merely printed here, since a warning nobody registered does not fail the test.
    manager.loadPlugins(QStringLiteral(FIXTURE_PLUGIN_DIR), {QStringLiteral("--fail-beta")});
    // A plain string has to match the whole message, unlike the patterns used elsewhere, which may
    // match a part.
    QTest::ignoreMessage(QtWarningMsg, "Beta failed to initialize: beta was told to fail");
    manager.initializePlugins();
    // A plugin that failed stays in the list with its flag unset, so the index of Beta is still 1.
    // Alpha goes on through its later phases regardless.
    QVERIFY(manager.plugins().at(0).initialized);
    QVERIFY(!manager.plugins().at(1).initialized);
    QVERIFY(recordedCalls().contains(QStringLiteral("alpha:delayedInitialize")));
    QVERIFY(!recordedCalls().contains(QStringLiteral("beta:extensionsInitialized")));
    manager.shutdown();
}

void TestPluginManager::pluginServiceIsInThePool()
{
    PluginManager manager;
    QSignalSpy added(&manager, &PluginManager::objectAdded);
    QSignalSpy removed(&manager, &PluginManager::aboutToRemoveObject);
    manager.loadPlugins(QStringLiteral(FIXTURE_PLUGIN_DIR));
    manager.initializePlugins();

    // The lookup goes by type: the buffer is found without a name, while asking for a QTimer gives
    // null.
    auto *service = PluginManager::getObject<QBuffer>();
    QVERIFY(service);
    QCOMPARE(service->objectName(), QStringLiteral("alphaService"));
    QCOMPARE(PluginManager::getObject<QTimer>(), nullptr);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<QObject *>(), service);

    // Called explicitly so that the manager and its spies are still alive for the checks below.
    // The service may be deleted by then, so its pointer is not used again.
    manager.shutdown();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(PluginManager::getObject<QBuffer>(), nullptr);
    QVERIFY(PluginManager::allObjects().isEmpty());
}

void TestPluginManager::poolIgnoresDoubleAddAndAbsentRemove()
{
    PluginManager manager;
    QSignalSpy added(&manager, &PluginManager::objectAdded);
    QSignalSpy removed(&manager, &PluginManager::aboutToRemoveObject);
    // Both objects live on the stack and are destroyed before the manager declared above them, so
    // each has to leave the pool before the test ends.
    QTimer timer;
    QBuffer buffer;

    PluginManager::addObject(&timer);
    PluginManager::addObject(&buffer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("already in the pool")));
    PluginManager::addObject(&timer);
    // The pool keeps the order of adding and holds an object once: three calls, two entries, two
    // signals.
    QCOMPARE(PluginManager::allObjects(), QList<QObject *>({&timer, &buffer}));
    QCOMPARE(PluginManager::getObject<QTimer>(), &timer);
    QCOMPARE(added.count(), 2);

    PluginManager::removeObject(&timer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not in the pool")));
    PluginManager::removeObject(&timer);
    // Two calls but one signal, because removing an absent object only logs a warning.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(PluginManager::allObjects(), QList<QObject *>({&buffer}));
    PluginManager::removeObject(&buffer);
    QVERIFY(PluginManager::allObjects().isEmpty());
}

void TestPluginManager::instanceIsTheLiveManager()
{
    // Holds only if earlier tests destroyed their managers, as all of them run in one process.
    QCOMPARE(PluginManager::instance(), nullptr);
    auto *first = new PluginManager;
    QCOMPARE(PluginManager::instance(), first);
    {
        // The newest manager takes over instance() although the first is still alive. With both
        // gone it is null again.
        PluginManager second;
        QCOMPARE(PluginManager::instance(), &second);
    }
    delete first;
    QCOMPARE(PluginManager::instance(), nullptr);
}

QTEST_MAIN(TestPluginManager)
#include "tst_pluginmanager.moc"
