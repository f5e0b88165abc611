#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "renderprocess.h"
#include "testhttpserver.h"
#include "waitingspinnerwidget.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>


namespace {

const QString kDiskPage = QStringLiteral("slow-disk.html");

// The page requests the server has had for one disk.
int pageRequests(const TestHttp::LocalHttpServer &server, CLOUD_DISK_TYPE type)
{
    int count = 0;
    for (const QUrl &target : server.requestsFor(kDiskPage)) {
        if (QUrlQuery(target).queryItemValue(QStringLiteral("type")).toInt() == int(type))
            ++count;
    }
    return count;
}

} // namespace

using namespace CloudDiskObjects;
using namespace CloudDiskPageTest;

class TestPageRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void crashedRendererComesBack_data();
    void crashedRendererComesBack();
    void secondCrashWaitsForTheUser();
    void hungRendererIsEndedAtNextShow_data();
    void hungRendererIsEndedAtNextShow();
    void slowPageIsLoadedOnce();

private:
    void openPanel();
    CloudDiskWidget *page(int index) const
    {
        return qobject_cast<CloudDiskWidget *>(m_tabs->widget(index));
    }
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    static bool isLoaded(CloudDiskWidget *page)
    {
        return viewOf(page)->isLoadedFinished() && !viewOf(page)->url().isEmpty();
    }
    static bool answers(CloudDiskWidget *page)
    {
        return evaluate(viewOf(page)->page(), QStringLiteral("6 * 7")).toInt() == 42;
    }
    static bool spinnerIdle(CloudDiskWidget *page)
    {
        const WaitingSpinnerWidget *spinner = page->findChild<WaitingSpinnerWidget *>();
        const QTimer *timer = page->findChild<QTimer *>(QStringLiteral("loadTimeOut"));
        return !spinner->isSpinning() && spinner->isHidden() && !timer->isActive();
    }
    static qint64 rendererOf(CloudDiskWidget *page)
    {
        return viewOf(page)->page()->renderProcessPid();
    }
    int pageAddressRequests(CLOUD_DISK_TYPE type) const
    {
        return requestedTypes(*m_addressRequests).count(int(type));
    }

    QTemporaryDir m_settingsDir;
    TestHttp::LocalHttpServer m_server{QStringLiteral(TEST_DATA_DIR)};
    QScopedPointer<CloudDiskTabWidget> m_panel;
    QTabWidget *m_tabs = nullptr;
    QScopedPointer<QSignalSpy> m_addressRequests;
};

void TestPageRecovery::initTestCase()
{
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    QVERIFY(m_server.start());
}

void TestPageRecovery::init()
{
    resetHost(m_server.url(kDiskPage).toString());
    m_server.delayMs = 0;
    m_server.requests.clear();
    m_addressRequests.reset(new QSignalSpy(OruEngine::CoreEngine::instance(),
                                           &OruEngine::CoreEngine::cloudDiskPageUrlRequested));
}

void TestPageRecovery::cleanup()
{
    m_panel.reset();
    m_tabs = nullptr;
    m_addressRequests.reset();
    flushDeferredDeletes();
}

// A panel with both disks, loaded and shown, the company disk in front.
void TestPageRecovery::openPanel()
{
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_tabs = m_panel->findChild<QTabWidget *>();
    QCOMPARE(m_tabs->count(), 2);
    m_panel->resize(700, 500);
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(page(0)) && isLoaded(page(1)), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(rendererOf(page(0)) > 0 && rendererOf(page(1)) > 0, 10000);
    m_addressRequests->clear();
    m_server.requests.clear();
}

void TestPageRecovery::crashedRendererComesBack_data()
{
    QTest::addColumn<bool>("shownTab");
    QTest::addColumn<bool>("duringLoad");
    QTest::newRow("shown tab, after its load") << true << false;
    QTest::newRow("shown tab, during a load") << true << true;
    QTest::newRow("hidden tab, after its load") << false << false;
    QTest::newRow("hidden tab, during a load") << false << true;
}

void TestPageRecovery::crashedRendererComesBack()
{
    QFETCH(bool, shownTab);
    QFETCH(bool, duringLoad);

    openPanel();
    const int target = shownTab ? 0 : 1;
    CloudDiskWidget *crashing = page(target);
    CloudDiskWidget *other = page(1 - target);
    const CLOUD_DISK_TYPE type = target == 0 ? COMPANY_CLOUD_DISK : MY_CLOUD_DISK;
    const qint64 otherRenderer = rendererOf(other);
    QVERIFY(rendererOf(crashing) != otherRenderer);

    if (duringLoad) {
        // A reload that the server keeps waiting, with the spinner running.
        m_server.delayMs = 60000;
        crashing->reloadClouddisk();
        crashing->startLoading();
        QTRY_COMPARE(pageRequests(m_server, type), 1);
        QVERIFY(!isLoaded(crashing));
        m_server.delayMs = 0;
    }
    m_addressRequests->clear();

    QSignalSpy ended(viewOf(crashing)->page(), &QWebEnginePage::renderProcessTerminated);
    QVERIFY(RenderProcess::kill(viewOf(crashing)->page()));
    QVERIFY(ended.wait(10000));
    QVERIFY(!isLoaded(crashing));
    QVERIFY(spinnerIdle(crashing));

    if (shownTab) {
        // Back on its own after a short pause.
        QTRY_VERIFY_WITH_TIMEOUT(pageAddressRequests(type) == 1, 8000);
    } else {
        // A hidden page waits until it is shown.
        QTest::qWait(2500);
        QCOMPARE(pageAddressRequests(type), 0);
        m_tabs->setCurrentIndex(target);
        QCOMPARE(pageAddressRequests(type), 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(crashing), 30000);
    QVERIFY(answers(crashing));
    QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(crashing), 5000);
    QCOMPARE(pageAddressRequests(type), 1);

    // The other tab kept its renderer and its page throughout.
    QCOMPARE(rendererOf(other), otherRenderer);
    QVERIFY(isLoaded(other));
    QVERIFY(answers(other));
    QCOMPARE(pageAddressRequests(type == COMPANY_CLOUD_DISK ? MY_CLOUD_DISK : COMPANY_CLOUD_DISK),
             0);
}

void TestPageRecovery::secondCrashWaitsForTheUser()
{
    openPanel();
    CloudDiskWidget *shown = page(0);
    for (int crash = 1; crash <= 2; ++crash) {
        m_addressRequests->clear();
        QSignalSpy ended(viewOf(shown)->page(), &QWebEnginePage::renderProcessTerminated);
        QVERIFY(RenderProcess::kill(viewOf(shown)->page()));
        QVERIFY(ended.wait(10000));
        if (crash == 1) {
            QTRY_VERIFY_WITH_TIMEOUT(pageAddressRequests(COMPANY_CLOUD_DISK) == 1, 8000);
            QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(rendererOf(shown) > 0, 10000);
        }
    }
    // A renderer that crashes again soon is not restarted behind the user's
    // back; the next tab change brings it back.
    QTest::qWait(2500);
    QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 0);
    QVERIFY(spinnerIdle(shown));
    m_tabs->setCurrentIndex(1);
    m_tabs->setCurrentIndex(0);
    QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 1);
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
    QVERIFY(answers(shown));
}

void TestPageRecovery::hungRendererIsEndedAtNextShow_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::newRow("page in an endless loop") << true;
    QTest::newRow("page that answers") << false;
}

void TestPageRecovery::hungRendererIsEndedAtNextShow()
{
    QFETCH(bool, hangs);

    openPanel();
    CloudDiskWidget *shown = page(0);
    CloudDiskWidget *other = page(1);
    const qint64 renderer = rendererOf(shown);
    const qint64 otherRenderer = rendererOf(other);
    if (hangs) {
        viewOf(shown)->page()->runJavaScript(
            QStringLiteral("setTimeout(function () { for (;;) {} }, 0)"));
    }
    QTest::qWait(300);

    m_panel->hide();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));

    if (hangs) {
        QTRY_VERIFY_WITH_TIMEOUT(pageAddressRequests(COMPANY_CLOUD_DISK) == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
        QVERIFY(answers(shown));
        QVERIFY(rendererOf(shown) != renderer);
        QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(shown), 5000);
    } else {
        // Well past the time it is given to answer.
        QTest::qWait(4500);
        QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 0);
        QCOMPARE(rendererOf(shown), renderer);
        QVERIFY(answers(shown));
    }
    QCOMPARE(rendererOf(other), otherRenderer);
    QVERIFY(answers(other));
    QCOMPARE(pageAddressRequests(MY_CLOUD_DISK), 0);
}

void TestPageRecovery::slowPageIsLoadedOnce()
{
    m_server.delayMs = 3000;
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_tabs = m_panel->findChild<QTabWidget *>();
    m_panel->resize(700, 500);
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));

    // A tab change every second while both pages are still on their way.
    for (int change = 0; change < 5 && !(isLoaded(page(0)) && isLoaded(page(1))); ++change) {
        QTest::qWait(1000);
        m_tabs->setCurrentIndex(1 - m_tabs->currentIndex());
    }
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(page(0)) && isLoaded(page(1)), 30000);
    QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 1);
    QCOMPARE(pageAddressRequests(MY_CLOUD_DISK), 1);
    QCOMPARE(pageRequests(m_server, COMPANY_CLOUD_DISK), 1);
    QCOMPARE(pageRequests(m_server, MY_CLOUD_DISK), 1);
    QVERIFY(spinnerIdle(page(0)));
    QVERIFY(spinnerIdle(page(1)));
}

QTEST_MAIN(TestPageRecovery)
#include "tst_pagerecovery.moc"
