// Bursts of hand-offs to the desktop's browser from both tabs of the panel at
// once, through the bridge's openBrowser or the home document's own moves to
// another origin: all views share one spacing of one a second, and without
// a user's click in the panel only three go in a minute.
#include "clouddiskpagetest.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidgetmgr.h"
#include "orudesktophandoffs.h"
#include "orusettings.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "testdesktop.h"
#include "testhttpserver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace CloudDiskPageTest;

namespace {
const int kLoadTimeoutMs = 20000;
// A burst lasts less than the spacing; the next one starts after it.
const int kWaveMs = OruDesktopHandOffs::spacingMs + 200;
const int kWaves = 4;
} // namespace

class TestDesktopHandOffs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void burstsFromTwoTabs_data();
    void burstsFromTwoTabs();

private:
    QTemporaryDir m_dir;
    TestHttp::LocalHttpServer *m_home = nullptr;
    CloudDiskWidgetMgr *m_manager = nullptr;
    QPointer<QWidget> m_panel;
};

void TestDesktopHandOffs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    m_home = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), this);
    QVERIFY(m_home->start());
}

void TestDesktopHandOffs::init()
{
    OruDesktopHandOffs::forApplication()->forget();
    m_manager = new CloudDiskWidgetMgr;
}

void TestDesktopHandOffs::cleanup()
{
    delete m_panel.data();
    delete m_manager;
    m_manager = nullptr;
    CloudDiskObjects::flushDeferredDeletes();
}

void TestDesktopHandOffs::burstsFromTwoTabs_data()
{
    QTest::addColumn<QString>("burst");
    QTest::addColumn<bool>("click");
    // After clicks every wave gets its launch, and late moves of a wave may
    // get one more a second later; unasked, three go in all.
    QTest::addColumn<int>("launches");

    // Each burst asks for fifteen addresses elsewhere, within well under a second.
    const QString openBrowser = QStringLiteral(
        "for (var i = 0; i < 15; ++i) myCloudDiskWindow.openBrowser('https://web.example/' + i)");
    const QString moves = QStringLiteral(
        "var n = 0; var t = setInterval(function () { location.href = 'https://web.example/?n=' "
        "+ n; n += 1; if (n === 15) clearInterval(t); }, 40)");
    QTest::newRow("openBrowser, unasked") << openBrowser << false << 3;
    QTest::newRow("openBrowser, after clicks") << openBrowser << true << kWaves;
    QTest::newRow("own moves elsewhere, unasked") << moves << false << 3;
    QTest::newRow("own moves elsewhere, after clicks") << moves << true << kWaves;
}

void TestDesktopHandOffs::burstsFromTwoTabs()
{
    QFETCH(QString, burst);
    QFETCH(bool, click);
    QFETCH(int, launches);

    TestDesktop::LinkCatcher desktop({QStringLiteral("http"), QStringLiteral("https")});
    QElapsedTimer clock;
    clock.start();
    QList<qint64> launchedAt;
    connect(&desktop, &TestDesktop::LinkCatcher::opened, this,
            [&] { launchedAt << clock.elapsed(); });
    resetHost(m_home->url(QStringLiteral("page-plain.html")).toString());
    m_panel = m_manager->createCloudDisk(nullptr);
    QVERIFY(m_panel);
    m_panel->resize(640, 480);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    auto *tabs = m_panel->findChild<QTabWidget *>();
    QVERIFY(tabs && tabs->count() == 2);
    QList<OruWebView *> views;
    for (int tab = 0; tab < 2; ++tab) {
        views << tabs->widget(tab)->findChild<OruWebView *>();
        QVERIFY(views.last());
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(views.last()->page(), QStringLiteral("typeof myCloudDiskWindow")),
            QVariant(QStringLiteral("object")), kLoadTimeoutMs);
    }

    for (int wave = 0; wave < kWaves; ++wave) {
        // A wave starts once the spacing since the last launch is over, so
        // that only the shared limits decide what it gets.
        QTRY_VERIFY_WITH_TIMEOUT(launchedAt.isEmpty() ||
                                     clock.elapsed() - launchedAt.last() >
                                         OruDesktopHandOffs::spacingMs + 100,
                                 kLoadTimeoutMs);
        // The user, if at all, clicks in the tab shown for this wave.
        tabs->setCurrentIndex(wave % 2);
        if (click) {
            QWidget *target = views.at(wave % 2)->focusProxy();
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        }
        const int before = launchedAt.size();
        for (OruWebView *view : views)
            view->page()->runJavaScript(burst);
        if (click)
            QTRY_VERIFY_WITH_TIMEOUT(launchedAt.size() > before, kLoadTimeoutMs);
        else
            QTest::qWait(kWaveMs);
    }
    QTest::qWait(OruDesktopHandOffs::spacingMs);
    if (click)
        QVERIFY2(desktop.links.size() >= launches, qPrintable(QString::number(launchedAt.size())));
    else
        QCOMPARE(desktop.links.size(), launches);
    // Never two within the spacing, from whichever tab.
    for (int i = 1; i < launchedAt.size(); ++i) {
        // (A few ms given for the two clocks' rounding.)
        QVERIFY2(launchedAt.at(i) - launchedAt.at(i - 1) >= OruDesktopHandOffs::spacingMs - 5,
                 qPrintable(QStringLiteral("%1 ms").arg(launchedAt.at(i) - launchedAt.at(i - 1))));
    }
}

QTEST_MAIN(TestDesktopHandOffs)
#include "tst_desktophandoffs.moc"
