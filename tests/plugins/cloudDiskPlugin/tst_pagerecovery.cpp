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
#include "testlog.h"
#include "waitingspinnerwidget.h"

#include <QApplication>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>


namespace {

const QString kDiskPage = QStringLiteral("slow-disk.html");
const QString kHungPage = QStringLiteral("hung-disk.html");
const char kEndlessLoop[] = "for (;;) {}";

// The renderer event lines logged, as "action why"; with a disk type, only
// those of that disk's page.
QStringList rendererSteps(const TestLog::LogLines &events, int disk = 0)
{
    QStringList steps;
    for (const QString &line : events.lines) {
        const QJsonObject fields =
            QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char('{'))).toUtf8()).object();
        if (disk != 0 && fields.value(QStringLiteral("disk")).toInt() != disk)
            continue;
        steps << fields.value(QStringLiteral("action")).toString() + QLatin1Char(' ') +
                fields.value(QStringLiteral("why")).toString();
    }
    return steps;
}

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
    void hungPageIsRecovered_data();
    void hungPageIsRecovered();
    void busyPageIsRecovered();
    void busyPageIsNotEnded();
    void pageWaitingOnItsBoxIsNotEnded();
    void youngLoadShowsTheWait();
    void hungHiddenPage();
    void hiddenPageHungInHead_data();
    void hiddenPageHungInHead();

private:
    void startPanel();
    void showPanelAgain()
    {
        m_panel->hide();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
    }
    // Keeps the page's renderer busy for ms milliseconds from now on.
    static void keepBusy(CloudDiskWidget *page, int ms)
    {
        QVERIFY(runOnceBegun(
            viewOf(page)->webPage(),
            QStringLiteral("var end = Date.now() + %1; while (Date.now() < end) {}").arg(ms)));
    }
    void openPanel();
    // Each disk's page address was asked for once and its page served once.
    bool eachPageLoadedOnce() const
    {
        return pageAddressRequests(COMPANY_CLOUD_DISK) == 1 &&
            pageAddressRequests(MY_CLOUD_DISK) == 1 &&
            pageRequests(m_server, COMPANY_CLOUD_DISK) == 1 &&
            pageRequests(m_server, MY_CLOUD_DISK) == 1;
    }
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
    static bool spinnerBusy(CloudDiskWidget *page)
    {
        const WaitingSpinnerWidget *spinner = page->findChild<WaitingSpinnerWidget *>();
        return spinner->isSpinning() && !spinner->isHidden();
    }
    // Shortens the times a page is given to answer before the spinner goes
    // up and before its renderer is ended (3 s and 10 s outside the tests).
    static void shortenRecovery(CloudDiskWidget *page, int spinnerMs, int hungMs)
    {
        if (QTimer *answer = page->findChild<QTimer *>(QStringLiteral("answerTimeOut")))
            answer->setInterval(spinnerMs);
        if (QTimer *load = page->findChild<QTimer *>(QStringLiteral("loadTimeOut")))
            load->setInterval(hungMs);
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

// A panel with both disks, its pages on their way, shown.
void TestPageRecovery::startPanel()
{
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_tabs = m_panel->findChild<QTabWidget *>();
    QCOMPARE(m_tabs->count(), 2);
    m_panel->resize(700, 500);
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
}

// A panel with both disks, loaded and shown, the company disk in front.
void TestPageRecovery::openPanel()
{
    startPanel();
    // Loaded, with the bridge, and still loaded once the document answered:
    // the widget's own look at the bridge, asked at the load's end, has had
    // its answer by then, and a page it loads again for want of a bridge is
    // waited for too. Before, a busy machine could let that look come after
    // a test had changed the pages' address, and the other tab loaded the
    // test's hung page.
    const auto settled = [](CloudDiskWidget *page) {
        return isLoaded(page) && hasBridge(viewOf(page)->page()) && isLoaded(page);
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(page(0)) && settled(page(1)), 30000);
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
    if (hangs)
        QVERIFY(runOnceBegun(viewOf(shown)->webPage(), QLatin1String(kEndlessLoop)));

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
    startPanel();

    // A tab change every second while both pages are still on their way.
    for (int change = 0; change < 5 && !(isLoaded(page(0)) && isLoaded(page(1))); ++change) {
        QTest::qWait(1000);
        m_tabs->setCurrentIndex(1 - m_tabs->currentIndex());
    }
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(page(0)) && isLoaded(page(1)), 30000);
    QVERIFY(eachPageLoadedOnce());
    QVERIFY(spinnerIdle(page(0)));
    QVERIFY(spinnerIdle(page(1)));
}

void TestPageRecovery::hungPageIsRecovered_data()
{
    QTest::addColumn<bool>("inHead");
    QTest::addColumn<QString>("trigger");
    const char *const triggers[] = {"time-out", "Reload", "refresh", "show"};
    for (const bool inHead : {true, false}) {
        for (const char *trigger : triggers) {
            QTest::addRow("hung %s, %s", inHead ? "in <head>" : "after load", trigger)
                << inHead << QString::fromLatin1(trigger);
        }
    }
}

void TestPageRecovery::hungPageIsRecovered()
{
    QFETCH(bool, inHead);
    QFETCH(QString, trigger);

    openPanel();
    CloudDiskWidget *shown = page(0);
    CloudDiskWidget *other = page(1);
    shortenRecovery(shown, 1000, 4000);
    const qint64 renderer = rendererOf(shown);
    const qint64 otherRenderer = rendererOf(other);
    TestLog::LogLines events(QStringLiteral("renderer {"), {QtWarningMsg});

    if (inHead) {
        // A load that its renderer never finishes; the next one is fine.
        QUrl hung = m_server.url(kHungPage);
        hung.setQuery(QStringLiteral("hang=head"));
        resetHost(hung.toString());
        QSignalSpy console(viewOf(shown)->webPage(), &OruWebPage::consoleMessage);
        shown->setCloudDiskType(COMPANY_CLOUD_DISK);
        QTRY_COMPARE(m_server.requestsFor(kHungPage).size(), 1);
        // The renderer is in the document's loop once it says so.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(console.cbegin(), console.cend(),
                                             [](const QList<QVariant> &message) {
                                                 return message.at(1).toString() ==
                                                     QLatin1String("hangs in head");
                                             }),
                                 20000);
        resetHost(m_server.url(kDiskPage).toString());
        QVERIFY(!isLoaded(shown));
    } else {
        QVERIFY(runOnceBegun(viewOf(shown)->webPage(), QLatin1String(kEndlessLoop)));
    }
    QCOMPARE(rendererOf(shown), renderer);
    m_addressRequests->clear();

    if (trigger == QLatin1String("time-out")) {
        // The host's Reload, whose load then times out.
        if (!inHead)
            shown->setCloudDiskType(COMPANY_CLOUD_DISK);
        shown->startLoading();
    } else if (trigger == QLatin1String("Reload")) {
        QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("reloadBtn")),
                          Qt::LeftButton);
    } else if (trigger == QLatin1String("refresh")) {
        m_panel->refreshCloudDisk(COMPANY_CLOUD_DISK);
    } else {
        showPanelAgain();
    }

    // Ended and loaded afresh in a renderer of its own.
    QTRY_VERIFY_WITH_TIMEOUT(rendererOf(shown) != renderer && rendererOf(shown) > 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
    QVERIFY(answers(shown));
    QCOMPARE(viewOf(shown)->url().path(), QLatin1Char('/') + kDiskPage);
    QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(shown), 10000);
    QVERIFY(pageAddressRequests(COMPANY_CLOUD_DISK) >= 1);
    QCOMPARE(
        rendererSteps(events),
        QStringList({QStringLiteral("ended no answer"), QStringLiteral("restarted no answer")}));

    // The other tab kept its renderer and its page.
    QCOMPARE(rendererOf(other), otherRenderer);
    QVERIFY(answers(other));
    QCOMPARE(pageAddressRequests(MY_CLOUD_DISK), 0);
}

// With the renderer in the host's own process (--single-process, see the
// ctest case tst_pagerecovery_single_process) ending it would end the host:
// the page is loaded again instead, and comes back once it is free.
void TestPageRecovery::busyPageIsRecovered()
{
    openPanel();
    CloudDiskWidget *shown = page(0);
    shortenRecovery(shown, 500, 2000);
    const qint64 renderer = rendererOf(shown);
    const bool inHost = renderer == QCoreApplication::applicationPid();
    TestLog::LogLines retries(QStringLiteral("retry {"), {QtWarningMsg});

    keepBusy(shown, 5000);
    showPanelAgain();

    QTRY_VERIFY_WITH_TIMEOUT(pageAddressRequests(COMPANY_CLOUD_DISK) == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
    QVERIFY(answers(shown));
    QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(shown), 10000);
    if (inHost) {
        QCOMPARE(rendererOf(shown), renderer);
        QCOMPARE(retries.lines.size(), 1);
        QVERIFY2(retries.lines.first().contains(QLatin1String("\"reason\":\"no answer\"")),
                 qPrintable(retries.lines.first()));
    } else {
        QVERIFY(rendererOf(shown) != renderer);
        QCOMPARE(retries.lines, QStringList());
    }
}

// Busy for 5 s at a show: the spinner goes up after 3 s and down again when
// the page answers; its renderer stays. Real times: the page is busy for
// longer than the old 3 s limit and shorter than the 10 s one.
void TestPageRecovery::busyPageIsNotEnded()
{
    openPanel();
    CloudDiskWidget *shown = page(0);
    const qint64 renderer = rendererOf(shown);
    keepBusy(shown, 5000);
    showPanelAgain();

    QTest::qWait(1500);
    QVERIFY(!spinnerBusy(shown));
    QTRY_VERIFY_WITH_TIMEOUT(spinnerBusy(shown), 4000);
    QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(shown), 8000);
    QVERIFY(answers(shown));
    QTest::qWait(6000);
    QCOMPARE(rendererOf(shown), renderer);
    QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 0);
    QVERIFY(isLoaded(shown));
}

// An alert of the page's own holds its script; that is the user's wait, not
// a hang.
void TestPageRecovery::pageWaitingOnItsBoxIsNotEnded()
{
    openPanel();
    CloudDiskWidget *shown = page(0);
    shortenRecovery(shown, 500, 1500);
    const qint64 renderer = rendererOf(shown);
    // The box runs its own event loop: what happens while it is up happens
    // from this timer. A refresh asks the page for an answer once the box is
    // up (hiding the panel would end the box), and the box is closed well
    // after the page would have been ended (and after the old 3 s limit).
    QElapsedTimer boxUp;
    qint64 rendererWhileOpen = 0;
    bool closed = false;
    QTimer watcher;
    watcher.setInterval(100);
    connect(&watcher, &QTimer::timeout, this, [&]() {
        QDialog *box = m_panel->findChild<QDialog *>(QStringLiteral("OruWebPageDialog"));
        if (!box || !box->isVisible() || closed)
            return;
        if (!boxUp.isValid()) {
            boxUp.start();
            m_panel->refreshCloudDisk(COMPANY_CLOUD_DISK);
        } else if (boxUp.elapsed() > 4500) {
            rendererWhileOpen = rendererOf(shown);
            closed = true;
            box->close();
        }
    });
    watcher.start();
    viewOf(shown)->page()->runJavaScript(QStringLiteral(
        "setTimeout(function () { alert('Saved'); document.title = 'closed'; }, 0)"));
    QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
    watcher.stop();
    QCOMPARE(rendererWhileOpen, renderer);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(shown)->title(), QStringLiteral("closed"), 10000);
    QVERIFY(answers(shown));
    QCOMPARE(rendererOf(shown), renderer);
    QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 0);
    QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(shown), 5000);
}

// A show during a young first load puts up the spinner and starts the
// time-out, and loads nothing again.
void TestPageRecovery::youngLoadShowsTheWait()
{
    m_server.delayMs = 3000;
    startPanel();

    const QTimer *timeOut = page(0)->findChild<QTimer *>(QStringLiteral("loadTimeOut"));
    QVERIFY(spinnerBusy(page(0)));
    QVERIFY(timeOut && timeOut->isActive());
    QVERIFY(!spinnerBusy(page(1)));
    m_tabs->setCurrentIndex(1);
    QVERIFY(spinnerBusy(page(1)));

    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(page(0)) && isLoaded(page(1)), 30000);
    QTRY_VERIFY(spinnerIdle(page(0)) && spinnerIdle(page(1)));
    QVERIFY(eachPageLoadedOnce());
}

// A hidden tab whose page hangs, found out by a refresh. With a renderer of
// its own it is ended at once. With one it shares with the shown tab (the
// ctest case tst_pagerecovery_shared_renderer runs the engine with
// --process-per-site) the shown page is frozen with it: the renderer is
// ended too, the verdict is the hidden page's, and both tabs are loaded
// afresh, the shown one first.
void TestPageRecovery::hungHiddenPage()
{
    openPanel();
    CloudDiskWidget *shown = page(0);
    CloudDiskWidget *hidden = page(1);
    shortenRecovery(shown, 500, 2000);
    shortenRecovery(hidden, 500, 2000);
    const qint64 renderer = rendererOf(hidden);
    const qint64 shownRenderer = rendererOf(shown);
    const bool shared = renderer == shownRenderer;
    TestLog::LogLines events(QStringLiteral("renderer {"), {QtWarningMsg});
    TestLog::LogLines retries(QStringLiteral("retry {"), {QtWarningMsg});

    QVERIFY(runOnceBegun(viewOf(hidden)->webPage(), QLatin1String(kEndlessLoop)));
    m_panel->refreshCloudDisk(MY_CLOUD_DISK);
    QTRY_VERIFY_WITH_TIMEOUT(rendererOf(hidden) != renderer && rendererOf(hidden) > 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(hidden), 30000);
    // Not loaded again into the hung renderer. (A retry for a document that
    // came up without its bridge is the bridge check's business.)
    QCOMPARE(retries.lines.filter(QStringLiteral("\"reason\":\"no answer\"")), QStringList());
    QCOMPARE(
        rendererSteps(events, MY_CLOUD_DISK),
        QStringList({QStringLiteral("ended no answer"), QStringLiteral("restarted no answer")}));
    if (shared) {
        QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown), 30000);
        QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 1);
        QCOMPARE(rendererSteps(events, COMPANY_CLOUD_DISK),
                 QStringList({QStringLiteral("ended its renderer was shared with a page that did "
                                             "not answer"),
                              QStringLiteral("restarted its renderer was shared with a page that "
                                             "did not answer")}));
    } else {
        QCOMPARE(rendererOf(shown), shownRenderer);
        QCOMPARE(pageAddressRequests(COMPANY_CLOUD_DISK), 0);
        QCOMPARE(rendererSteps(events, COMPANY_CLOUD_DISK), QStringList());
    }
    QVERIFY(answers(hidden));
    QVERIFY(answers(shown));
}

void TestPageRecovery::hiddenPageHungInHead_data()
{
    QTest::addColumn<bool>("shownLoads");
    QTest::newRow("shown page loaded") << false;
    QTest::newRow("shown page loading") << true;
}

// The hidden tab's page hangs its renderer in its <head>, with the shown
// tab's page loaded or while it loads (the host's Reload). Nothing asks the
// hidden page; its stuck load is timed out all the same and its renderer
// ended. Where the shown tab shares that renderer (the ctest case
// tst_pagerecovery_shared_renderer), the shown page is frozen with it: it
// is loaded afresh first, the verdict is the hidden page's, and the hidden
// page is loaded again once the shown one has loaded.
void TestPageRecovery::hiddenPageHungInHead()
{
    QFETCH(bool, shownLoads);

    openPanel();
    CloudDiskWidget *shown = page(0);
    CloudDiskWidget *hidden = page(1);
    shortenRecovery(shown, 500, 3000);
    shortenRecovery(hidden, 500, 3000);
    const qint64 renderer = rendererOf(hidden);
    const qint64 shownRenderer = rendererOf(shown);
    const bool shared = renderer == shownRenderer;
    TestLog::LogLines events(QStringLiteral("renderer {"), {QtWarningMsg});

    // The hidden page's next document hangs; the ones after it do not.
    QUrl hung = m_server.url(kHungPage);
    hung.setQuery(QStringLiteral("hang=head&disk=%1").arg(int(MY_CLOUD_DISK)));
    resetHost(hung.toString());
    hidden->setCloudDiskType(MY_CLOUD_DISK);
    QTRY_COMPARE(m_server.requestsFor(kHungPage).size(), 1);
    resetHost(m_server.url(kDiskPage).toString());
    m_addressRequests->clear();
    m_server.requests.clear();

    // The hidden page's requests when the shown page had first loaded in a
    // new renderer.
    int hiddenRequestsAtShownLoad = -1;
    QObject guard;
    connect(viewOf(shown), &QWebEngineView::loadFinished, &guard,
            [this, &hiddenRequestsAtShownLoad, shown, shownRenderer](bool ok) {
                if (ok && hiddenRequestsAtShownLoad < 0 && rendererOf(shown) != shownRenderer)
                    hiddenRequestsAtShownLoad = pageRequests(m_server, MY_CLOUD_DISK);
            });
    if (shownLoads) {
        QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("reloadBtn")),
                          Qt::LeftButton);
    }

    QTRY_VERIFY_WITH_TIMEOUT(rendererOf(hidden) != renderer && rendererOf(hidden) > 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(isLoaded(shown) && isLoaded(hidden), 30000);
    QVERIFY(answers(shown));
    QVERIFY(answers(hidden));
    QCOMPARE(viewOf(hidden)->url().path(), QLatin1Char('/') + kDiskPage);
    QTRY_VERIFY_WITH_TIMEOUT(spinnerIdle(shown), 10000);
    QCOMPARE(
        rendererSteps(events, MY_CLOUD_DISK),
        QStringList({QStringLiteral("ended no answer"), QStringLiteral("restarted no answer")}));
    if (shared) {
        QVERIFY(rendererOf(shown) != shownRenderer);
        QCOMPARE(rendererSteps(events, COMPANY_CLOUD_DISK),
                 QStringList({QStringLiteral("ended its renderer was shared with a page that did "
                                             "not answer"),
                              QStringLiteral("restarted its renderer was shared with a page that "
                                             "did not answer")}));
        // The hidden page waited for the shown one.
        QCOMPARE(hiddenRequestsAtShownLoad, 0);
    } else {
        QCOMPARE(rendererOf(shown), shownRenderer);
        QCOMPARE(rendererSteps(events, COMPANY_CLOUD_DISK), QStringList());
    }
}

QTEST_MAIN(TestPageRecovery)
#include "tst_pagerecovery.moc"
