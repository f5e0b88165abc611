#include "clouddiskevents.h"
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
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <functional>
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

// Reads, as a host's receiver would, the disk the plugin's event object tells
// while each of the manager's signals reaches it.
class DiskReader : public QObject
{
    Q_OBJECT
public:
    DiskReader(const QObject *manager, const CloudDiskEvents *events)
        : m_events(events)
    {
        for (const char *signature : CloudDiskSignals::kSignatures) {
            const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signature;
            connect(manager, code.constData(), this, SLOT(read()));
        }
    }

    QList<int> disks;
    // Run once, inside the next signal, after its disk is read.
    std::function<void()> inside;

public slots:
    void read()
    {
        disks << m_events->signalDisk();
        if (inside) {
            const std::function<void()> once = inside;
            inside = nullptr;
            once();
        }
    }

private:
    const CloudDiskEvents *m_events;
};

} // namespace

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
    void requestInsideARequestNamesItsOwnTab_data();
    void requestInsideARequestNamesItsOwnTab();
    void panelDroppedDuringARequest();
    void destroyDropsPanelAtOnce();
    void switchCloudDiskSelectsTab();
    void shutdownDeletesManagerBeforeItsPanel();

private:
    QTemporaryDir m_settingsDir;
    QScopedPointer<ExtensionSystem::PluginManager> m_pluginManager;
    ICloudDiskMgr *m_manager = nullptr;
    CloudDiskEvents *m_events = nullptr;
};

void TestCloudDiskWidgetMgr::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/panel-page.html")).toString());

    m_pluginManager.reset(new ExtensionSystem::PluginManager);
    m_pluginManager->loadPlugins(QStringLiteral(CLASSROOM_PLUGIN_DIR));
    bool found = false;
    for (const ExtensionSystem::PluginSpec &entry : m_pluginManager->plugins())
        found = found || entry.name == QLatin1String("CloudDiskPlugin");
    QVERIFY(found);
    m_pluginManager->initializePlugins();

    m_manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    QVERIFY(m_manager);
    QCOMPARE(m_manager->metaObject()->className(), "CloudDiskWidgetMgr");
    m_events = ExtensionSystem::PluginManager::getObject<CloudDiskEvents>();
    QVERIFY(m_events);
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
    QSignalSpy addresses(OruEngine::CoreEngine::instance(),
                         &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QWidget *panel = m_manager->createCloudDisk(&first);
    // The pages ask for their addresses in the order of their tabs.
    const QList<int> tabDisks = requestedTypes(addresses);
    // A repeated create must not add a second relay, and loads the pages again.
    QCOMPARE(m_manager->createCloudDisk(&second), panel);
    DiskReader reader(m_manager, m_events);

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    int expected = -1;
    for (const QByteArray &signature : kManagerSignals) {
        if (signature == managerSignal)
            expected = int(spies.size());
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signature;
        spies.emplace_back(new QSignalSpy(m_manager, code.constData()));
        QVERIFY(spies.back()->isValid());
    }
    QVERIFY(expected >= 0);

    const QList<QWidget *> pages = pagesOf(panel);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(tabDisks.size(), 2);
    QVERIFY(tabDisks.at(0) != tabDisks.at(1));
    for (int i = 0; i < pages.size(); ++i) {
        for (auto &spy : spies)
            spy->clear();
        reader.disks.clear();
        QVERIFY(emitSignal(pages.at(i), pageSignal, args));
        int total = 0;
        for (auto &spy : spies)
            total += spy->count();
        QCOMPARE(total, 1);
        QCOMPARE(spies[expected]->count(), 1);
        QCOMPARE(spies[expected]->at(0), args);
        // The receiver is told which tab sent it, and only while it is delivered.
        QCOMPARE(reader.disks, QList<int>{tabDisks.at(i)});
        QCOMPARE(m_events->signalDisk(), 0);
    }

    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
}

void TestCloudDiskWidgetMgr::requestInsideARequestNamesItsOwnTab_data()
{
    QTest::addColumn<int>("innerFrom"); // the tab whose page asks, or -1: the close button
    QTest::newRow("the other tab") << 1;
    QTest::newRow("the same tab") << 0;
    QTest::newRow("the close button") << -1;
}

// A host's slot may run an event loop (a dialog) during which another request
// arrives: each names its own tab, and the first one's comes back after it.
void TestCloudDiskWidgetMgr::requestInsideARequestNamesItsOwnTab()
{
    QFETCH(int, innerFrom);
    QWidget host;
    QSignalSpy addresses(OruEngine::CoreEngine::instance(),
                         &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QWidget *panel = m_manager->createCloudDisk(&host);
    const QList<int> tabDisks = requestedTypes(addresses);
    const QList<QWidget *> pages = pagesOf(panel);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(tabDisks.size(), 2);
    auto *closeButton = panel->findChild<QPushButton *>(QStringLiteral("closeBtn"));
    QVERIFY(closeButton);

    DiskReader first(m_manager, m_events);
    DiskReader later(m_manager, m_events);
    const QVariantList pdf{QStringLiteral("f1"), QStringLiteral("p.pdf"),
                           QStringLiteral("http://h/p.pdf")};
    first.inside = [&] {
        if (innerFrom < 0)
            closeButton->click();
        else
            emitSignal(pages.at(innerFrom), "pdfShowRequested(QString,QString,QString)", pdf);
    };
    QVERIFY(emitSignal(pages.at(0), "edtShowRequested(QString)",
                       QVariantList{QStringLiteral("http://h/e.edt")}));
    const int inner = innerFrom < 0 ? 0 : tabDisks.at(innerFrom);
    // The first reader: the outer request, then the inner one it let in.
    QCOMPARE(first.disks, (QList<int>{tabDisks.at(0), inner}));
    // The later one: the inner request (delivered while the outer one was at
    // the first reader), then the outer one again.
    QCOMPARE(later.disks, (QList<int>{inner, tabDisks.at(0)}));
    QCOMPARE(m_events->signalDisk(), 0);

    // On its own the close button names no tab.
    first.disks.clear();
    closeButton->click();
    QCOMPARE(first.disks, QList<int>{0});

    m_manager->destroyCloudDisk();
    flushDeferredDeletes();
}

// The host drops the panel (and with it its tabs) while one of its requests
// is delivered, and makes a fresh one: no request is told with a gone tab's
// disk.
void TestCloudDiskWidgetMgr::panelDroppedDuringARequest()
{
    QWidget host;
    QSignalSpy addresses(OruEngine::CoreEngine::instance(),
                         &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QPointer<QWidget> panel = m_manager->createCloudDisk(&host);
    const QList<int> tabDisks = requestedTypes(addresses);
    QCOMPARE(tabDisks.size(), 2);
    DiskReader first(m_manager, m_events);
    DiskReader later(m_manager, m_events);
    first.inside = [this] {
        m_manager->destroyCloudDisk();
    };
    QVERIFY(emitSignal(pagesOf(panel).at(1), "hideCloudDisk()", QVariantList()));
    QCOMPARE(first.disks, QList<int>{tabDisks.at(1)});
    QCOMPARE(later.disks, QList<int>{tabDisks.at(1)});
    flushDeferredDeletes();
    QVERIFY(panel.isNull());
    QCOMPARE(m_events->signalDisk(), 0);

    addresses.clear();
    QWidget *fresh = m_manager->createCloudDisk(&host);
    QCOMPARE(requestedTypes(addresses), tabDisks);
    first.disks.clear();
    fresh->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
    QVERIFY(emitSignal(pagesOf(fresh).at(0), "hideCloudDisk()", QVariantList()));
    QCOMPARE(first.disks, (QList<int>{0, tabDisks.at(0)}));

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
