#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "renderprocess.h"
#include "testhttpserver.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// A page brought back in a new renderer, after a crash or after its
// renderer was ended as hung, has the host's bridge again: the bridge
// script ran in its document and the published object is there.

namespace {

const QString kDiskPage = QStringLiteral("slow-disk.html");
const char kEndlessLoop[] = "for (;;) {}";
const int kRestarts = 10;

} // namespace

using namespace CloudDiskObjects;
using namespace CloudDiskPageTest;

class TestBridgeAfterRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void restartedPageHasItsBridge_data();
    void restartedPageHasItsBridge();

private:
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    static bool isLoaded(CloudDiskWidget *page)
    {
        return viewOf(page)->isLoadedFinished() && !viewOf(page)->url().isEmpty();
    }
    // The bridge script ran in the document and published the page's object.
    static bool hasBridge(CloudDiskWidget *page)
    {
        return CloudDiskPageTest::hasBridge(viewOf(page)->page());
    }

    QTemporaryDir m_settingsDir;
    TestHttp::LocalHttpServer m_server{QStringLiteral(TEST_DATA_DIR)};
    QScopedPointer<CloudDiskTabWidget> m_panel;
};

void TestBridgeAfterRestart::initTestCase()
{
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    QVERIFY(m_server.start());
}

void TestBridgeAfterRestart::cleanup()
{
    m_panel.reset();
    flushDeferredDeletes();
}

void TestBridgeAfterRestart::restartedPageHasItsBridge_data()
{
    QTest::addColumn<bool>("hang");
    QTest::newRow("renderer killed") << false;
    QTest::newRow("renderer ended as hung") << true;
}

void TestBridgeAfterRestart::restartedPageHasItsBridge()
{
    QFETCH(bool, hang);

    resetHost(m_server.url(kDiskPage).toString());
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    auto *tabs = m_panel->findChild<QTabWidget *>();
    m_panel->resize(700, 500);
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
    auto *shown = qobject_cast<CloudDiskWidget *>(tabs->widget(0));
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(hasBridge(shown), 10000);
    // The probe and the hang verdict come sooner than the 3 s and 10 s
    // they are given outside the tests.
    shown->findChild<QTimer *>(QStringLiteral("answerTimeOut"))->setInterval(300);
    shown->findChild<QTimer *>(QStringLiteral("loadTimeOut"))->setInterval(1500);

    for (int restart = 1; restart <= kRestarts; ++restart) {
        const qint64 renderer = viewOf(shown)->page()->renderProcessPid();
        QSignalSpy ended(viewOf(shown)->page(), &QWebEnginePage::renderProcessTerminated);
        if (hang) {
            QVERIFY(runOnceBegun(viewOf(shown)->webPage(), QLatin1String(kEndlessLoop)));
            shown->refreshWebpage();
        } else {
            QVERIFY(RenderProcess::kill(viewOf(shown)->page()));
        }
        QVERIFY(ended.wait(20000));
        // After a crash the page is back on its own once; later crashes wait
        // for the user: the tab is chosen again.
        if (!hang && restart > 1) {
            tabs->setCurrentIndex(1);
            tabs->setCurrentIndex(0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown) && viewOf(shown)->page()->renderProcessPid() > 0 &&
                                     viewOf(shown)->page()->renderProcessPid() != renderer,
                                 30000);
        // A document that came up without it is loaded again.
        QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown) && hasBridge(shown), 15000);
    }
}

QTEST_MAIN(TestBridgeAfterRestart)
#include "tst_bridgeafterrestart.moc"
