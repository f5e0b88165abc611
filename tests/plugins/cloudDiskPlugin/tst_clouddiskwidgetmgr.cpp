/*
 * Loads the plugin library once, takes the manager service from the object pool and tests it from
 * outside, through its interface, its meta-object and its signals. Most tests create a panel under
 * a local host widget, act on the manager or emit a signal from one of the panel's pages, and
 * watch the manager's signals or the engine's address requests. The manager is shared by the whole
 * run, while panels are destroyed between tests. Since panels are deleted with a delay, tests
 * flush the deferred deletes before they rely on one being gone.
 */
#include "clouddisksignals.h"
#include "clouddisktesthelpers.h"
#include "coreengine.h"
#include "iclouddiskmgr.h"
#include "orusettings.h"
#include "pluginmanager.h"
#include "testlog.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <vector>

using namespace CloudDiskObjects;

// The manager is tested the way the host meets it: the plugin library is
// loaded by the host's plugin manager and the service is found in the pool by
// its interface. The plugin's own classes are not visible here, only their
// meta-objects.
namespace {

// The manager's signals as the SDK publishes them to hosts
// (tst_clouddisksignals holds that table against the manager's meta-object).
const QList<QByteArray> kManagerSignals = [] {
    // Kept as an indexable list because position carries meaning: entry i is the i-th signal the
    // manager declares, and the data rows below pick their signals by index.
    QList<QByteArray> signatures;
    for (const char *signature : CloudDiskSignals::kSignatures)
        signatures << signature;
    return signatures;
}();

// Returns the pages in tab order. Without a tab widget the loop condition stops before count() is
// called and the list is empty; the panel itself must not be null.
QList<QWidget *> pagesOf(QWidget *panel)
{
    QList<QWidget *> pages;
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        pages << tabs->widget(i);
    return pages;
}

} // namespace

// Qt Test runs the slots in the order declared here. The shutdown test leaves m_manager null, and
// init() dereferences it before each test, so that test has to stay last.
class TestCloudDiskWidgetMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void managerSignalsAsTheHostFindsThem();
    void nothingHappensBeforeAPanel();
    void createTwiceKeepsFirstPanel();
    void pageRequestArrivesOnceUnderManagerName_data();
    void pageRequestArrivesOnceUnderManagerName();
    void destroyDropsPanelAtOnce();
    void switchCloudDiskSelectsTab();
    void shutdownDeletesManagerBeforeItsPanel();

private:
    // Keeps the run away from the user's own settings. Members are destroyed in reverse order, so
    // the directory outlives the plugin manager declared after it.
    QTemporaryDir m_settingsDir;
    QScopedPointer<ExtensionSystem::PluginManager> m_pluginManager;
    // Borrowed from the object pool and never deleted here; the plugin manager's shutdown ends its
    // life.
    ICloudDiskMgr *m_manager = nullptr;
};

void TestCloudDiskWidgetMgr::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    // Settings path and page address are in place before the plugins load, so whatever they read
    // while starting comes from the test's own data.
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/panel-page.html")).toString());

    m_pluginManager.reset(new ExtensionSystem::PluginManager);
    m_pluginManager->loadPlugins(QStringLiteral(CLASSROOM_PLUGIN_DIR));
    // Checked apart from the service lookup, so a library that was not found can be told from one
    // that loaded but offers no service.
    bool found = false;
    for (const ExtensionSystem::PluginSpec &entry : m_pluginManager->plugins())
        found = found || entry.name == QLatin1String("CloudDiskPlugin");
    QVERIFY(found);
    m_pluginManager->initializePlugins();

    m_manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    QVERIFY(m_manager);
    // QCOMPARE compares the text of C strings and not their addresses, so the name may come from
    // another library.
    QCOMPARE(m_manager->metaObject()->className(), "CloudDiskWidgetMgr");
}

void TestCloudDiskWidgetMgr::init()
{
    // Destroying only schedules the deletion; the flush carries it out, so a panel left by a
    // failed test is gone before the next one starts. With no panel the call does nothing.
    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
}

void TestCloudDiskWidgetMgr::cleanupTestCase()
{
    // In a full run the last test has already called shutdown(); this call serves runs in which
    // only some of the tests were selected.
    m_pluginManager->shutdown();
}

void TestCloudDiskWidgetMgr::managerSignalsAsTheHostFindsThem()
{
    const QMetaObject *mo = m_manager->metaObject();
    // methodCount() includes inherited methods, so the interface's count is the index of the first
    // method the manager adds: with a count of n, its signal i sits at n + i.
    const int offset = ICloudDiskMgr::staticMetaObject.methodCount();
    const int count = kManagerSignals.size();
    // Thirteen signals and nothing else of its own.
    QCOMPARE(mo->methodCount() - offset, count);
    for (int i = 0; i < count; ++i) {
        const QMetaMethod method = mo->method(offset + i);
        QCOMPARE(method.methodType(), QMetaMethod::Signal);
        QCOMPARE(method.methodSignature(), kManagerSignals[i]);
        // The lookup by text, which string-based connections use, must lead to the same index, so
        // no other signal may answer to that signature.
        QCOMPARE(mo->indexOfSignal(QMetaObject::normalizedSignature(kManagerSignals[i])),
                 offset + i);
    }
    QCOMPARE(mo->propertyCount(), ICloudDiskMgr::staticMetaObject.propertyCount());
}

void TestCloudDiskWidgetMgr::nothingHappensBeforeAPanel()
{
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QVERIFY(!m_manager->getCloudDisk());
    // With no panel, switching and destroying must be harmless, and switching must not create a
    // panel on its own. The request count of 0 confirms that no page was built.
    m_manager->switchCloudDisk(MY_CLOUD_DISK);
    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
    QVERIFY(!m_manager->getCloudDisk());
    QCOMPARE(requests.count(), 0);
}

void TestCloudDiskWidgetMgr::createTwiceKeepsFirstPanel()
{
    QWidget first;
    QWidget second;
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);

    QWidget *panel = m_manager->createCloudDisk(&first);
    QVERIFY(panel);
    QCOMPARE(panel->metaObject()->className(), "CloudDiskTabWidget");
    QCOMPARE(panel->objectName(), QStringLiteral("CloudDiscWidget"));
    QCOMPARE(panel->parentWidget(), &first);
    QCOMPARE(m_manager->getCloudDisk(), panel);
    // One create sends two requests, type 5 before type 4; the spy has to exist before the call to
    // see them.
    QCOMPARE(requestedTypes(requests), (QList<int>{5, 4}));

    // The repeated create leaves a debug-level trace, which the built plugin
    // drops: nothing reaches the log, even with the category's debug lines on.
    requests.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("classroom.clouddisk.debug=true"));
    TestLog::LogLines trace(QStringLiteral("can not create cloud disk again"),
                            {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg});
    QCOMPARE(m_manager->createCloudDisk(&second), panel);
    // Filter rules apply to the whole process, so they are dropped right after the call, before a
    // failing check could leave them set for later tests.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(trace.lines, QStringList());
    QCOMPARE(panel->parentWidget(), &first);
    QCOMPARE(second.findChildren<QWidget *>().size(), 0);
    // The repeated create is not a no-op: the existing panel asks for both addresses again,
    // although it keeps its first parent and the second one gets no child.
    QCOMPARE(requestedTypes(requests), (QList<int>{5, 4}));

    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
}

void TestCloudDiskWidgetMgr::pageRequestArrivesOnceUnderManagerName_data()
{
    QTest::addColumn<QByteArray>("pageSignal");
    QTest::addColumn<QByteArray>("managerSignal");
    QTest::addColumn<QVariantList>("args");

    const QString id = QStringLiteral("file-17");
    const QString name = QStringLiteral("Lesson \"one\".pptx");
    // The page signals of the first three rows are spelled out because they are not taken from the
    // manager's list. From index 3 on, page and manager share one signature, so the same entry
    // serves both columns. The quotes in the file name show that arguments pass through unaltered.
    QTest::newRow("ppt") << QByteArray("pptShowRequested(QString,QString,QSize,int)")
                         << kManagerSignals[0] << QVariantList{id, name, QSize(640, 360), 12};
    QTest::newRow("h5ppt") << QByteArray("h5PptShowRequested(QString,QString,QSize,int)")
                           << kManagerSignals[1] << QVariantList{id, name, QSize(210, 118), 1};
    QTest::newRow("pptv8") << QByteArray("pptV8ShowRequested(QString,QString,QSize,int)")
                           << kManagerSignals[2] << QVariantList{id, name, QSize(320, 240), 3};
    QTest::newRow("video") << kManagerSignals[3] << kManagerSignals[3]
                           << QVariantList{id, QStringLiteral("v.mp4"),
                                           QStringLiteral("http://h/v.mp4"), QSize(1280, 720)};
    QTest::newRow("audio") << kManagerSignals[4] << kManagerSignals[4]
                           << QVariantList{id, QStringLiteral("a.mp3"),
                                           QStringLiteral("http://h/a.mp3"),
                                           QStringLiteral("Song")};
    QTest::newRow("pdf") << kManagerSignals[5] << kManagerSignals[5]
                         << QVariantList{id, QStringLiteral("p.pdf"),
                                         QStringLiteral("http://h/p.pdf")};
    QTest::newRow("text") << kManagerSignals[6] << kManagerSignals[6]
                          << QVariantList{id, QStringLiteral("t.txt"),
                                          QStringLiteral("http://h/t")};
    QTest::newRow("thirdParty") << kManagerSignals[7] << kManagerSignals[7]
                                << QVariantList{
                                       id, QStringLiteral("x.app"), QStringLiteral("http://app"),
                                       QStringLiteral("http://h/x"), QStringLiteral("800*600")};
    QTest::newRow("edurl") << kManagerSignals[8] << kManagerSignals[8]
                           << QVariantList{id, QStringLiteral("link"), QStringLiteral("{\"a\":1}")};
    QTest::newRow("edbPath") << kManagerSignals[9] << kManagerSignals[9]
                             << QVariantList{QStringLiteral("dest-3"), QString()};
    QTest::newRow("hide") << kManagerSignals[10] << kManagerSignals[10] << QVariantList{};
    QTest::newRow("edt") << kManagerSignals[11] << kManagerSignals[11]
                         << QVariantList{QStringLiteral("http://h/e.edt")};
    QTest::newRow("image") << kManagerSignals[12] << kManagerSignals[12]
                           << QVariantList{QStringLiteral("[{\"url\":\"i.png\"}]")};
}

void TestCloudDiskWidgetMgr::pageRequestArrivesOnceUnderManagerName()
{
    QFETCH(QByteArray, pageSignal);
    QFETCH(QByteArray, managerSignal);
    QFETCH(QVariantList, args);

    QWidget first;
    QWidget second;
    QWidget *panel = m_manager->createCloudDisk(&first);
    // A repeated create must not add a second relay.
    QCOMPARE(m_manager->createCloudDisk(&second), panel);

    // There is one spy per manager signal, so a relay under a wrong name is caught as well as a
    // missing one. They are held by pointer because a QSignalSpy can be neither copied nor moved.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    int expected = -1;
    for (const QByteArray &signature : kManagerSignals) {
        // Read before the new spy is added, the size is the index that spy is about to get.
        if (signature == managerSignal)
            expected = int(spies.size());
        // The string constructor of QSignalSpy expects what SIGNAL() produces, a code digit in
        // front of the signature. The macro works only on literal text, so the digit is added by
        // hand.
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signature;
        spies.emplace_back(new QSignalSpy(m_manager, code.constData()));
        QVERIFY(spies.back()->isValid());
    }
    QVERIFY(expected >= 0);

    const QList<QWidget *> pages = pagesOf(panel);
    QCOMPARE(pages.size(), 2);
    for (QWidget *page : pages) {
        // Cleared for each page, so both pages must relay on their own; otherwise the first page's
        // signal would still count for the second.
        for (auto &spy : spies)
            spy->clear();
        QVERIFY(emitSignal(page, pageSignal, args));
        int total = 0;
        for (auto &spy : spies)
            total += spy->count();
        // A total of 1 together with 1 on the expected spy leaves 0 for the others, and it rules
        // out a doubled relay.
        QCOMPARE(total, 1);
        QCOMPARE(spies[expected]->count(), 1);
        QCOMPARE(spies[expected]->at(0), args);
    }

    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
}

void TestCloudDiskWidgetMgr::destroyDropsPanelAtOnce()
{
    QWidget host;
    QPointer<QWidget> panel = m_manager->createCloudDisk(&host);
    QVERIFY(panel);

    m_manager->destroyCloudDisk();
    QVERIFY(!m_manager->getCloudDisk());
    // The manager has already let go of the panel, but the widget lives until the deferred deletes
    // are processed. Code still running inside the panel can therefore return before it
    // disappears.
    QVERIFY(panel);
    flushDeferredDeletes();
    QVERIFY(panel.isNull());

    // The next create builds a fresh panel, relayed anew.
    QPointer<QWidget> fresh = m_manager->createCloudDisk(&host);
    QVERIFY(fresh);
    QSignalSpy hide(m_manager, SIGNAL(hideCloudDisk()));
    QVERIFY(emitSignal(pagesOf(fresh).first(), "hideCloudDisk()", QVariantList()));
    QCOMPARE(hide.count(), 1);

    // A panel that dies with its parent reads as gone.
    delete fresh.data();
    // The panel was deleted without the manager being told, so the manager has to notice the
    // deletion itself; a plain stored pointer would dangle here.
    QVERIFY(!m_manager->getCloudDisk());
}

void TestCloudDiskWidgetMgr::switchCloudDiskSelectsTab()
{
    QWidget host;
    QWidget *panel = m_manager->createCloudDisk(&host);
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    QVERIFY(tabs);
    // The panel starts on tab 0, so the first switch goes to tab 1: a switch that did nothing
    // would otherwise pass. Switching back then covers the other direction.
    QCOMPARE(tabs->currentIndex(), 0);

    m_manager->switchCloudDisk(MY_CLOUD_DISK);
    QCOMPARE(tabs->currentIndex(), 1);
    m_manager->switchCloudDisk(LIBRARY_CLOUD_DISK);
    QCOMPARE(tabs->currentIndex(), 0);

    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
}

// The host's shutdown takes the manager and with it the panel: the manager
// goes first and hands the panel to deleteLater, so the panel outlives it
// for a moment, while the host's widget lives on.
void TestCloudDiskWidgetMgr::shutdownDeletesManagerBeforeItsPanel()
{
    // Both objects are watched through QPointer, which becomes null on deletion, because the raw
    // manager pointer dangles after shutdown.
    QPointer<ICloudDiskMgr> manager = m_manager;
    QWidget host;
    QPointer<QWidget> panel = m_manager->createCloudDisk(&host);
    QVERIFY(panel);
    QStringList order;
    bool panelOutlivedManager = false;
    // destroyed() is emitted from the QObject destructor, so at that moment the lambda can see
    // whether the panel still exists. The lambdas capture locals of this function by reference and
    // must have fired before it returns.
    connect(manager.data(), &QObject::destroyed, this, [&order, &panel, &panelOutlivedManager] {
        order << QStringLiteral("manager");
        panelOutlivedManager = !panel.isNull();
    });
    connect(panel.data(), &QObject::destroyed, this,
            [&order] { order << QStringLiteral("panel"); });

    m_pluginManager->shutdown();
    m_manager = nullptr;
    QVERIFY(!ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>());
    // Polled because the deletions may need the event loop, which QTRY_VERIFY keeps running while
    // it waits.
    QTRY_VERIFY(manager.isNull());
    QTRY_VERIFY(panel.isNull());
    QCOMPARE(order, QStringList({QStringLiteral("manager"), QStringLiteral("panel")}));
    QVERIFY(panelOutlivedManager);
    // The host widget is still alive and has no child left, so the panel was removed by the
    // manager and not by its parent's destruction.
    QCOMPARE(host.findChildren<QWidget *>().size(), 0);
}

QTEST_MAIN(TestCloudDiskWidgetMgr)
#include "tst_clouddiskwidgetmgr.moc"
