/*
 * Drives one CloudDiskWidget per test through real page loads and checks what can be seen from
 * outside: the address requests a spy records on the core engine, the log lines with a fixed
 * prefix, and the state of the child view, spinner and timer. A test creates the widget, brings
 * its page to a known state (never loaded, loading, loaded or reset), calls one entry point and
 * compares the recorders. Tests that need a load to stay unfinished send the engine to a local
 * server that never replies. The recorders are cleared once the starting state is reached, so the
 * counts cover only what the test itself triggers.
 */
#include "clouddiskpagetest.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "testlog.h"
#include "waitingspinnerwidget.h"

#include <QHostAddress>
#include <QLayout>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <limits>

using namespace CloudDiskObjects;

namespace {

// Accepts connections and never answers: a page load that does not finish.
class StallingServer : public QTcpServer
{
public:
    // nextPendingConnection() hands out one socket per call and null once the queue is empty,
    // which ends the loop. Emptying the queue matters because QTcpServer stops accepting when too
    // many connections are pending. Nothing is read or written, so the client goes on waiting for
    // a response.
    StallingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // The sockets stay open as children of the server.
            while (nextPendingConnection()) {
            }
        });
    }
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/clouddisk").arg(serverPort());
    }
};

} // namespace

using namespace CloudDiskPageTest;

// Qt Test finds the private slots by name: init() and cleanup() wrap each test row, initTestCase()
// and cleanupTestCase() the whole run, and a slot ending in _data supplies the rows for the slot
// it is named after. Helpers stay outside that section, because a parameterless one placed there
// would be run as a test.
class TestCloudDiskWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void construction();
    void constructionLoadsNothing();
    void signalsAndSlots_data();
    void signalsAndSlots();

    void pageAddressPerClassroomType_data();
    void pageAddressPerClassroomType();
    void reloadAsksAgainWithCurrentIds();
    void reloadBeforeAnyTypeAsksForTypeZero();

    void refreshRunsScriptOnLoadedPage();
    void checkOnLoadedPageChangesNothing();
    void notLoadedPageIsReloadedWithSpinner_data();
    void notLoadedPageIsReloadedWithSpinner();
    void loadedWithoutAddressCountsAsNotLoaded_data();
    void loadedWithoutAddressCountsAsNotLoaded();
    void stateLine_data();
    void stateLine();

    void breakdownMarksPageUnloaded();
    void reconnectionReloadsWithoutSpinner();

    void startLoadingShowsSpinnerAndStartsTimer();
    void timeOutRetriesOnceThenGivesUp();
    void timeOutByTheTimerItself();
    void timeOutOnLoadedPageReloadsNothing();
    void finishedLoadKeepsRetryCount();
    void loadFinishedHidesSpinner();

    void folderListIsEmptyEmitsOnce();
    void selectEdbSavePathRunsWidgetUpdate();
    void emitAlertSystemGoesThroughBridge();

private:
    CloudDiskWidget *createWidget();
    void loadPage(CLOUD_DISK_TYPE type = MY_CLOUD_DISK);
    // Leaves the page as it is but sends every further load to a server that
    // never answers, so that no later load finishes.
    void stallFurtherLoads();
    // These finders search the children afresh on each call, so no pointer survives from one
    // test's widget to the next. They dereference m_widget and so need createWidget() or
    // loadPage() first.
    OruWebView *view() const { return m_widget->findChild<OruWebView *>(); }
    WaitingSpinnerWidget *spinner() const { return m_widget->findChild<WaitingSpinnerWidget *>(); }
    // Looked up by object name because findChild() searches all descendants, and a child such as
    // the spinner may have timers of its own.
    QTimer *timer() const { return m_widget->findChild<QTimer *>(QStringLiteral("loadTimeOut")); }
    CloudWebBridge *bridge() const { return m_widget->findChild<CloudWebBridge *>(); }
    // Idle asks for all three conditions, so a hidden spinner whose time-out is still running does
    // not pass. It is not the negation of spinnerBusy(): in a mixed state both return false.
    bool spinnerIdle() const
    {
        return !spinner()->isSpinning() && spinner()->isHidden() && !timer()->isActive();
    }
    // isHidden() looks at the spinner's own flag and not at whether its ancestors are on screen,
    // so the result does not depend on the window being exposed.
    bool spinnerBusy() const
    {
        return spinner()->isSpinning() && !spinner()->isHidden() && timer()->isActive();
    }
    // Evaluates a JavaScript expression in the current document. Scripts that a widget call starts
    // run asynchronously in the page, so tests that expect a counter to rise poll this with
    // QTRY_COMPARE.
    QVariant pageValue(const char *expression) const
    {
        return evaluate(view()->page(), QString::fromLatin1(expression));
    }

    // The widget has no parent, so this pointer is its owner; resetting it deletes the view,
    // bridge, spinner and timer along with it.
    QScopedPointer<CloudDiskWidget> m_widget;
    // One entry per address request. The arguments are 0 the disk type, 1 the course id, 2 the
    // classroom id, 3 a number expected to be zero, and 4 the address as a string.
    QScopedPointer<QSignalSpy> m_requests;
    StallingServer m_stallingServer;
    // Made once for the whole run and cleared per test. Its lines and functions lists run in
    // parallel: entry i of one belongs to entry i of the other.
    QScopedPointer<TestLog::LogLines> m_pageLines;
};

void TestCloudDiskWidget::initTestCase()
{
    // A spy can only store an argument whose type the meta-type system knows, so the enum is
    // registered before init() makes the first spy.
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    // Without a port argument the system picks a free one, so parallel test runs do not collide.
    QVERIFY(m_stallingServer.listen(QHostAddress::LocalHost));
    m_pageLines.reset(new TestLog::LogLines(QStringLiteral("---classroom clouddisk print:")));
}

void TestCloudDiskWidget::cleanupTestCase()
{
    m_pageLines.reset();
}

void TestCloudDiskWidget::init()
{
    // The engine and the model are singletons, so ids or a stalling address set by one test would
    // reach the next. The host is therefore reset before anything else is built.
    resetHost(localPage("page-plain.html"));
    // The spy is in place before any widget exists, so a request sent from the widget's
    // constructor would be counted too; constructionLoadsNothing() depends on that.
    m_requests.reset(new QSignalSpy(OruEngine::CoreEngine::instance(),
                                    &OruEngine::CoreEngine::cloudDiskPageUrlRequested));
    m_pageLines->clear();
}

void TestCloudDiskWidget::cleanup()
{
    // Deleting the widget also ends a load that still hangs on the stalling server, so it cannot
    // finish in the middle of a later test.
    m_widget.reset();
    m_requests.reset();
}

// Shows the widget without choosing a disk type, which leaves it in the never loaded state. The
// returned pointer stays owned by m_widget and must not be deleted by the caller.
CloudDiskWidget *TestCloudDiskWidget::createWidget()
{
    m_widget.reset(new CloudDiskWidget(nullptr));
    m_widget->resize(640, 480);
    m_widget->show();
    return m_widget.data();
}

// Keeps a widget the test has already made, selects the type and runs the event loop for up to 20
// seconds until the view counts as loaded. Clearing the recorders comes last, so the first request
// and its log line drop out: a count of 1 afterwards means one new request.
void TestCloudDiskWidget::loadPage(CLOUD_DISK_TYPE type)
{
    if (!m_widget)
        createWidget();
    m_widget->setCloudDiskType(type);
    QTRY_VERIFY_WITH_TIMEOUT(view()->isLoadedFinished(), 20000);
    m_requests->clear();
    m_pageLines->clear();
}

// Only the engine's base address changes; no request is sent and the current document stays. Call
// it after loadPage(), not before, or the wait in there would run to its limit.
void TestCloudDiskWidget::stallFurtherLoads()
{
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(m_stallingServer.address());
}

void TestCloudDiskWidget::construction()
{
    OruEngine::CoreEngine::instance()->setCloudDiskUrlPrefix(QStringLiteral("https://files.test/"));
    createWidget();

    QVERIFY(m_widget->testAttribute(Qt::WA_TranslucentBackground));
    {
        QWidget tab;
        // Declared after its parent, so it is destroyed first and the parent never tries to delete
        // an object on the stack. With a parent it must be a plain child: a window flag would make
        // it float as a top-level window instead of filling the tab.
        CloudDiskWidget inTab(&tab);
        QCOMPARE(inTab.parentWidget(), &tab);
        QCOMPARE(inTab.windowType(), Qt::Widget);
        QVERIFY(!inTab.isWindow());
    }

    OruWebView *webView = view();
    QVERIFY(webView);
    QCOMPARE(webView->parentWidget(), m_widget.data());
    QCOMPARE(static_cast<int>(webView->webPage()->openLinkPolicy()), 3);
    // A web view creates a default page when none is set. Comparing the two pointers shows that
    // the view displays its own page class and not such a default.
    QCOMPARE(webView->page(), static_cast<QWebEnginePage *>(webView->webPage()));
    QCOMPARE(webView->page()->backgroundColor(), QColor(QStringLiteral("#40424b")));

    QLayout *layout = m_widget->layout();
    QVERIFY(qobject_cast<QVBoxLayout *>(layout));
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget *>(webView));
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->itemAt(0)->alignment(), Qt::Alignment());

    CloudWebBridge *webBridge = bridge();
    QVERIFY(webBridge);
    QCOMPARE(webBridge->parent(), m_widget.data());
    QCOMPARE(webBridge->webView(), webView);

    WaitingSpinnerWidget *busy = spinner();
    QVERIFY(busy);
    QCOMPARE(busy->parentWidget(), m_widget.data());
    QCOMPARE(busy->innerRadius(), 4);
    QCOMPARE(busy->lineLength(), 15);
    QCOMPARE(busy->lineWidth(), 6);
    QCOMPARE(busy->borderRadius(), 4.0);
    QCOMPARE(busy->opacity(), 0.5);
    QVERIFY(!busy->isSpinning());

    QTimer *loadTimer = timer();
    QVERIFY(loadTimer);
    // The interval is in milliseconds. A repeating timer fires until it is stopped, so giving up
    // on a load has to stop it explicitly; spinnerIdle() checks for that.
    QCOMPARE(loadTimer->interval(), 10000);
    QVERIFY(!loadTimer->isSingleShot());
    QVERIFY(!loadTimer->isActive());

    // The prefix read at construction is what relative file addresses get.
    QSignalSpy edt(m_widget.data(), &CloudDiskWidget::edtShowRequested);
    m_widget->getEdtUrl(QStringLiteral("a/b.edt"));
    QCOMPARE(edt.count(), 1);
    QCOMPARE(edt.at(0).at(0).toString(), QStringLiteral("https://files.test/a/b.edt"));
}

void TestCloudDiskWidget::constructionLoadsNothing()
{
    createWidget();
    // An absence cannot be polled for, so the event loop runs for a fixed 200 ms to let a queued
    // or delayed load show itself.
    QTest::qWait(200);
    QCOMPARE(m_requests->count(), 0);
    QVERIFY(view()->url().isEmpty());
    QVERIFY(!view()->isLoadedFinished());
    QVERIFY(!m_widget->isFolderListEmpty());
}

// The panel relays the signals and the bridge calls the slots by name, so
// names, parameters, order and access are all part of the interface.
void TestCloudDiskWidget::signalsAndSlots_data()
{
    const QMetaMethod::MethodType slot = QMetaMethod::Slot;
    const QMetaMethod::Access pub = QMetaMethod::Public;
    const QMetaMethod::Access priv = QMetaMethod::Private;
    // Row order is the meta-object's order, in which moc puts signals before slots. The shared
    // page request signals come first, then the widget's own methods; a new method needs its row
    // at the place where it is declared.
    QVector<OwnMethod> methods = pageRequestSignals();
    // Signatures are in normalized form, without spaces, const or references, as the meta-object
    // reports them. Parameter types count: getPptId takes its sizes as strings while getH5PptId
    // takes ints, and a call by name finds a method only if the types match.
    methods << OwnMethod{"signalShowMyClouddisk()", "", QMetaMethod::Signal, pub}
            << OwnMethod{"getPptId(QString,QString,QString,QString,QString)",
                         "pptId,pptName,width,height,totalPage", slot, pub}
            << OwnMethod{"getH5PptId(QString,QString,int,int,int,bool,QString)",
                         "pptId,pptName,width,pptHeight,totalPage,byClick,version", slot, pub}
            << OwnMethod{"getVideoFile(QString,QString,QString,QString,QString)",
                         "fileId,filename,fileUrl,duration,resolution", slot, pub}
            << OwnMethod{"getAudioFile(QString,QString,QString,QString,QString)",
                         "fileId,filename,fileUrl,duration,title", slot, pub}
            << OwnMethod{"getPdfFile(QString,QString,QString)", "fileId,filename,pdfFileUrl", slot,
                         pub}
            << OwnMethod{"getTextFile(QString,QString,QString)", "fileId,filename,textFileUrl",
                         slot, pub}
            << OwnMethod{"getThirdPartyFile(QString,QString,QString,QString,QString)",
                         "fileId,filename,appUrl,fileUrl,widgetSize", slot, pub}
            << OwnMethod{"openEdurl(QString,QString,QString)", "fileId,filename,content", slot, pub}
            << OwnMethod{"getUrl(QString,QString)", "fileId,url", slot, pub}
            << OwnMethod{"openImgViewer(QString)", "imageData", slot, pub}
            << OwnMethod{"getEdbUrl(QString,QString)", "fileId,url", slot, pub}
            << OwnMethod{"getEdbInfo(QString)", "json", slot, pub}
            << OwnMethod{"getEdtUrl(QString)", "url", slot, pub}
            << OwnMethod{"getSaveInfo(QString,QString)", "destId,fileName", slot, pub}
            << OwnMethod{"selectEdbSavePath()", "", slot, pub}
            << OwnMethod{"folderListIsEmpty()", "", slot, pub}
            << OwnMethod{"openBrowser(QString)", "url", slot, pub}
            << OwnMethod{"reloadClouddisk()", "", slot, pub}
            << OwnMethod{"resetClouddisk()", "", slot, pub}
            << OwnMethod{"startLoading()", "", slot, pub}
            << OwnMethod{"basicReconnectedSlot()", "", slot, priv}
            << OwnMethod{"basicBreakdownSlot()", "", slot, priv}
            << OwnMethod{"pageLoadFinish()", "", slot, priv}
            << OwnMethod{"stopLoading()", "", slot, priv}
            << OwnMethod{"timeOutSlot()", "", slot, priv}
            << OwnMethod{"onHideCloudDisk()", "", slot, priv};
    addOwnMethodRows(methods);
}

void TestCloudDiskWidget::signalsAndSlots()
{
    checkOwnMethod(CloudDiskWidget::staticMetaObject);
    QCOMPARE(QByteArray(CloudDiskWidget::staticMetaObject.className()),
             QByteArray("CloudDiskWidget"));
}

// The lessonFree rows, types 2, 6 and 102, are those where both ids are expected as zero. Types 3,
// 101 and 103 sit next to them and -2 lies below the range, so a comparison such as "greater than
// 1" in place of exact values would fail here.
void TestCloudDiskWidget::pageAddressPerClassroomType_data()
{
    QTest::addColumn<int>("classroomType");
    QTest::addColumn<int>("diskType");
    QTest::addColumn<quint64>("courseId");
    QTest::addColumn<quint64>("classroomId");
    QTest::addColumn<bool>("lessonFree");

    // The largest 64-bit value reveals narrowing on the way to the request: 18446744073709551615
    // does not fit an int, and a double would round it up to 18446744073709551616.
    const quint64 largest = std::numeric_limits<quint64>::max();
    QTest::newRow("type 0, my disk")
        << 0 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << false;
    QTest::newRow("type 1, company disk")
        << 1 << int(COMPANY_CLOUD_DISK) << quint64(11) << quint64(22) << false;
    QTest::newRow("type 2") << 2 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << true;
    QTest::newRow("type 6") << 6 << int(COMPANY_CLOUD_DISK) << quint64(11) << quint64(22) << true;
    QTest::newRow("type 102") << 102 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << true;
    QTest::newRow("type 3") << 3 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << false;
    QTest::newRow("type 101") << 101 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << false;
    QTest::newRow("type 103") << 103 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << false;
    QTest::newRow("type -2") << -2 << int(MY_CLOUD_DISK) << quint64(11) << quint64(22) << false;
    QTest::newRow("largest ids") << 0 << int(COMPANY_CLOUD_DISK) << largest << largest << false;
    QTest::newRow("largest ids, type 6")
        << 6 << int(COMPANY_CLOUD_DISK) << largest << largest << true;
}

void TestCloudDiskWidget::pageAddressPerClassroomType()
{
    QFETCH(int, classroomType);
    QFETCH(int, diskType);
    QFETCH(quint64, courseId);
    QFETCH(quint64, classroomId);
    QFETCH(bool, lessonFree);

    // The model is filled before setCloudDiskType(), because the request takes its ids from the
    // model at the moment it is sent.
    Model::getInstance()->setClassroomType(classroomType);
    Model::getInstance()->setCourseId(courseId);
    Model::getInstance()->setClassroomId(classroomId);
    createWidget();
    m_widget->setCloudDiskType(static_cast<CLOUD_DISK_TYPE>(diskType));

    // The request goes out during the call itself, so the count is compared without waiting.
    QCOMPARE(m_requests->count(), 1);
    const QList<QVariant> request = m_requests->at(0);
    QCOMPARE(request.at(0).value<CLOUD_DISK_TYPE>(), static_cast<CLOUD_DISK_TYPE>(diskType));
    // With ids 11 and 22, type 6 must ask for 0 and 0, while type 3 must ask for 11 and 22.
    QCOMPARE(request.at(1).value<quint64>(), lessonFree ? quint64(0) : courseId);
    QCOMPARE(request.at(2).value<quint64>(), lessonFree ? quint64(0) : classroomId);
    QCOMPARE(request.at(3).value<quint64>(), quint64(0));
    const QString address = request.at(4).toString();

    // The whole list is compared, so a second line with the prefix would fail as well. The inner
    // quotes are those QDebug puts around a streamed QString.
    QCOMPARE(m_pageLines->lines,
             QStringList(QStringLiteral("---classroom clouddisk print: \"%1\"").arg(address)));
    // Matched by substring because the logged function name may carry a return type and
    // parameters, depending on the compiler.
    QVERIFY2(m_pageLines->functions.value(0).contains(
                 QLatin1String("CloudDiskWidget::setCloudDiskType")),
             qPrintable(m_pageLines->functions.value(0)));

    // The view shows the address the engine gave, and no spinner goes with it.
    QTRY_VERIFY_WITH_TIMEOUT(view()->isLoadedFinished(), 20000);
    QCOMPARE(view()->url(), QUrl(address));
    QVERIFY(spinnerIdle());
    // Still one: the end of the load must not ask for the address again.
    QCOMPARE(m_requests->count(), 1);
}

void TestCloudDiskWidget::reloadAsksAgainWithCurrentIds()
{
    Model::getInstance()->setCourseId(1);
    Model::getInstance()->setClassroomId(2);
    loadPage(COMPANY_CLOUD_DISK);

    // The ids change only after the page has loaded. A request with 3 and 4 shows that a reload
    // reads them anew, while the disk type is remembered from the last setCloudDiskType().
    Model::getInstance()->setCourseId(3);
    Model::getInstance()->setClassroomId(4);
    m_widget->reloadClouddisk();
    QCOMPARE(m_requests->count(), 1);
    QCOMPARE(m_requests->at(0).at(0).value<CLOUD_DISK_TYPE>(), COMPANY_CLOUD_DISK);
    QCOMPARE(m_requests->at(0).at(1).value<quint64>(), quint64(3));
    QCOMPARE(m_requests->at(0).at(2).value<quint64>(), quint64(4));

    // The model still holds 3 and 4 here; the change of classroom type alone turns both ids into
    // zero.
    Model::getInstance()->setClassroomType(102);
    m_widget->reloadClouddisk();
    QCOMPARE(m_requests->count(), 2);
    QCOMPARE(m_requests->at(1).at(1).value<quint64>(), quint64(0));
    QCOMPARE(m_requests->at(1).at(2).value<quint64>(), quint64(0));
    QVERIFY(spinnerIdle());
}

// A reload is not skipped when no type was ever chosen: it goes out with the stored initial value.
// That value is compared as a number, so the test does not depend on which enumerator, if any,
// stands for 0.
void TestCloudDiskWidget::reloadBeforeAnyTypeAsksForTypeZero()
{
    createWidget();
    m_widget->reloadClouddisk();
    QCOMPARE(m_requests->count(), 1);
    QCOMPARE(int(m_requests->at(0).at(0).value<CLOUD_DISK_TYPE>()), 0);
    QCOMPARE(m_requests->at(0).at(3).value<quint64>(), quint64(0));
}

void TestCloudDiskWidget::refreshRunsScriptOnLoadedPage()
{
    loadPage();
    m_widget->refreshWebpage();
    QTRY_COMPARE(pageValue("refreshCalls").toInt(), 1);
    // The counter lives in the document and would start over after a reload. Reaching 2 therefore
    // shows that both refreshes ran in the same document.
    m_widget->refreshWebpage();
    QTRY_COMPARE(pageValue("refreshCalls").toInt(), 2);
    QCOMPARE(view()->title(), QStringLiteral("refreshed 2"));

    QCOMPARE(m_requests->count(), 0);
    QVERIFY(spinnerIdle());
    QVERIFY(view()->isLoadedFinished());
}

void TestCloudDiskWidget::checkOnLoadedPageChangesNothing()
{
    loadPage();
    m_widget->checkLoadFinish();
    m_widget->checkLoadFinish();
    // Gives a wrongly started reload or refresh script time to show up before the counters are
    // read.
    QTest::qWait(100);
    QCOMPARE(m_requests->count(), 0);
    QVERIFY(spinnerIdle());
    QCOMPARE(pageValue("refreshCalls").toInt(), 0);
    QVERIFY(view()->isLoadedFinished());
}

void TestCloudDiskWidget::notLoadedPageIsReloadedWithSpinner_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("state");

    QTest::addColumn<bool>("reloads");

    // A check leaves a load alone until the load time-out has passed, but
    // shows the wait; a refresh restarts it.
    const QStringList states = {QStringLiteral("never loaded"), QStringLiteral("reset"),
                                QStringLiteral("load under way"),
                                QStringLiteral("load past the time-out")};
    // Four states times two calls make eight rows, and only a check during a load under way
    // expects no request. The state texts also steer the branches in the test body, so a text must
    // be changed in both places.
    for (const QString &state : states) {
        QTest::newRow(qPrintable(QStringLiteral("check, ") + state))
            << false << state << (state != QLatin1String("load under way"));
        QTest::newRow(qPrintable(QStringLiteral("refresh, ") + state)) << true << state << true;
    }
}

void TestCloudDiskWidget::notLoadedPageIsReloadedWithSpinner()
{
    QFETCH(bool, refresh);
    QFETCH(QString, state);
    QFETCH(bool, reloads);

    CLOUD_DISK_TYPE expectedType = COMPANY_CLOUD_DISK;
    if (state == QLatin1String("never loaded")) {
        createWidget();
        stallFurtherLoads();
        expectedType = static_cast<CLOUD_DISK_TYPE>(0);
    } else if (state == QLatin1String("reset")) {
        // The reset state needs a real document first: resetClouddisk() then marks it as not
        // loaded without removing it. Stalling comes last, as loadPage() has to finish.
        loadPage(COMPANY_CLOUD_DISK);
        m_widget->resetClouddisk();
        stallFurtherLoads();
    } else {
        createWidget();
        stallFurtherLoads();
        // Cutting the interval to 50 ms lets the 200 ms wait below stand for a load past its
        // limit, in place of ten real seconds.
        if (state == QLatin1String("load past the time-out"))
            timer()->setInterval(50);
        m_widget->setCloudDiskType(COMPANY_CLOUD_DISK);
        // Drops the request of the load that sets up the state, leaving only what the check or
        // refresh sends.
        m_requests->clear();
        if (state == QLatin1String("load past the time-out"))
            QTest::qWait(200);
    }
    QVERIFY(!view()->isLoadedFinished());

    if (refresh)
        m_widget->refreshWebpage();
    else
        m_widget->checkLoadFinish();

    // The load under way is left to run, so no second request appears, yet the spinner and its
    // timer must have started.
    if (!reloads) {
        QTest::qWait(100);
        QCOMPARE(m_requests->count(), 0);
        QVERIFY(spinnerBusy());
        QCOMPARE(spinner()->text(), QStringLiteral("Loading"));
        return;
    }
    QCOMPARE(m_requests->count(), 1);
    QCOMPARE(m_requests->at(0).at(0).value<CLOUD_DISK_TYPE>(), expectedType);
    QVERIFY(spinnerBusy());
    QCOMPARE(spinner()->text(), QStringLiteral("Loading"));
    if (state == QLatin1String("reset")) {
        // The old document stays while the reload hangs: it was not refreshed.
        QCOMPARE(pageValue("refreshCalls").toInt(), 0);
    }
}

void TestCloudDiskWidget::loadedWithoutAddressCountsAsNotLoaded_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("check") << false;
    QTest::newRow("refresh") << true;
}

// The loaded flag alone is not enough. The signal is emitted by hand, so the flag becomes true
// while the address stays empty, and both calls must then reload as if nothing had been loaded.
// Stalling keeps that reload open, so the busy state can still be seen.
void TestCloudDiskWidget::loadedWithoutAddressCountsAsNotLoaded()
{
    QFETCH(bool, refresh);
    createWidget();
    stallFurtherLoads();
    // The page announces a finished load before it has any address.
    emit view()->page()->loadFinished(true);
    QVERIFY(view()->isLoadedFinished());
    QVERIFY(view()->url().toString().isEmpty());

    if (refresh)
        m_widget->refreshWebpage();
    else
        m_widget->checkLoadFinish();
    QCOMPARE(m_requests->count(), 1);
    QVERIFY(spinnerBusy());
}

void TestCloudDiskWidget::stateLine_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("refresh");
    QTest::newRow("check, loaded") << true << false;
    QTest::newRow("refresh, loaded") << true << true;
    QTest::newRow("check, reset") << false << false;
    QTest::newRow("refresh, reset") << false << true;
}

void TestCloudDiskWidget::stateLine()
{
    QFETCH(bool, loaded);
    QFETCH(bool, refresh);
    loadPage();
    if (!loaded)
        m_widget->resetClouddisk();
    stallFurtherLoads();
    // Read before the call under test, because a reload may move the view to another address.
    const QString address = view()->url().toString();
    QVERIFY(!address.isEmpty());

    if (refresh)
        m_widget->refreshWebpage();
    else
        m_widget->checkLoadFinish();
    // The line reports the state found on entry: flag 1 for a loaded page, flag 0 after a reset,
    // even if the call then starts a reload. Only the first line is compared, since a reload may
    // log more after it.
    const QString expected = QStringLiteral(
                                 "\"---classroom clouddisk print: %1 loadFinish flag %2\"")
                                 .arg(address, loaded ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(!m_pageLines->lines.isEmpty());
    QCOMPARE(m_pageLines->lines.first(), expected);
    const QString function = refresh ? QStringLiteral("CloudDiskWidget::refreshWebpage")
                                     : QStringLiteral("CloudDiskWidget::checkLoadFinish");
    QVERIFY2(m_pageLines->functions.first().contains(function),
             qPrintable(m_pageLines->functions.first()));
}

void TestCloudDiskWidget::breakdownMarksPageUnloaded()
{
    loadPage();
    OruEngine::CoreEngine::instance()->raiseBasicBreakdown();
    QCOMPARE(m_pageLines->lines,
             QStringList(QStringLiteral("---classroom clouddisk print: BasicBreakdown")));
    QVERIFY(!view()->isLoadedFinished());
    // A breakdown clears the loaded flag and does no more. The reload waits for the next check,
    // which the second half of the test makes.
    QCOMPARE(m_requests->count(), 0);
    QVERIFY(spinnerIdle());

    stallFurtherLoads();
    m_widget->checkLoadFinish();
    QCOMPARE(m_requests->count(), 1);
    QVERIFY(spinnerBusy());
}

void TestCloudDiskWidget::reconnectionReloadsWithoutSpinner()
{
    loadPage(COMPANY_CLOUD_DISK);
    OruEngine::CoreEngine::instance()->raiseBasicReconnected();
    QCOMPARE(m_pageLines->lines.value(0),
             QStringLiteral("---classroom clouddisk print: BasicReconnected"));
    // Unlike a breakdown, a reconnection asks for the page at once, even though the view counted
    // as loaded until then.
    QCOMPARE(m_requests->count(), 1);
    QCOMPARE(m_requests->at(0).at(0).value<CLOUD_DISK_TYPE>(), COMPANY_CLOUD_DISK);
    QVERIFY(spinnerIdle());
    // The reload leaves no time-out behind.
    QTRY_VERIFY_WITH_TIMEOUT(view()->isLoadedFinished(), 20000);
    QVERIFY(spinnerIdle());
}

void TestCloudDiskWidget::startLoadingShowsSpinnerAndStartsTimer()
{
    createWidget();
    m_widget->startLoading();
    QVERIFY(spinnerBusy());
    QCOMPARE(spinner()->text(), QStringLiteral("Loading"));
    QCOMPARE(timer()->interval(), 10000);
    QCOMPARE(m_requests->count(), 0);

    // A second start restarts the running timer.
    timer()->setTimerType(Qt::PreciseTimer);
    m_widget->startLoading();
    QTest::qWait(300);
    // After 300 ms about 9700 ms remain, and a restart brings that back to about 10000. Asking for
    // a gain of more than 100 leaves some 200 ms of slack for a slow machine. The precise timer
    // type is needed because a coarse timer may be off by 5 percent, which is 500 ms here.
    const int before = timer()->remainingTime();
    m_widget->startLoading();
    QVERIFY2(timer()->remainingTime() > before + 100, qPrintable(QString::number(before)));
    QVERIFY(spinnerBusy());
}

void TestCloudDiskWidget::timeOutRetriesOnceThenGivesUp()
{
    createWidget();
    stallFurtherLoads();
    m_widget->setCloudDiskType(MY_CLOUD_DISK);
    m_requests->clear();
    m_widget->startLoading();

    // The slot is private, so it is called by name through the meta-object. On the same thread the
    // call is direct, and its effects can be checked on the next line.
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 1);
    QCOMPARE(m_requests->at(0).at(0).value<CLOUD_DISK_TYPE>(), MY_CLOUD_DISK);
    QVERIFY(spinnerBusy());

    // The retry is used up, so this time-out sends nothing and stops both spinner and timer. The
    // request count runs 1, 1, 2 over the three time-outs of this test.
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 1);
    QVERIFY(spinnerIdle());

    // The run is over: the next loading that times out retries again.
    m_widget->startLoading();
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 2);
    QVERIFY(spinnerBusy());
}

void TestCloudDiskWidget::timeOutByTheTimerItself()
{
    createWidget();
    stallFurtherLoads();
    m_widget->setCloudDiskType(MY_CLOUD_DISK);
    m_requests->clear();
    // startLoading() must keep this interval. If it put back 10000, the polling below, which gives
    // up after five seconds by default, would fail.
    timer()->setInterval(30);
    m_widget->startLoading();

    // The first firing retries and the second gives up, after about 60 ms in all. The later wait
    // of 300 ms spans ten intervals, enough for a timer left running to betray itself.
    QTRY_COMPARE(m_requests->count(), 1);
    QTRY_VERIFY(spinnerIdle());
    // No third time-out follows.
    QTest::qWait(300);
    QCOMPARE(m_requests->count(), 1);
    QVERIFY(spinnerIdle());
}

// On a loaded page a time-out only ends the busy state. The second half shows that the retry
// counter was left alone: had it been raised, the time-out after the reset would give up instead
// of sending a request.
void TestCloudDiskWidget::timeOutOnLoadedPageReloadsNothing()
{
    loadPage();
    m_widget->startLoading();
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 0);
    QVERIFY(spinnerIdle());

    // That time-out counted no retry: a page that is not loaded is retried.
    m_widget->resetClouddisk();
    stallFurtherLoads();
    m_widget->startLoading();
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 1);
    QVERIFY(spinnerBusy());
}

// Giving up clears the retry counter; a successful load does not. The trace is: the first time-out
// retries (requests 1, counter 1), the load succeeds (counter still 1), the second time-out gives
// up (requests 1, counter 0), and the third retries again (requests 2).
void TestCloudDiskWidget::finishedLoadKeepsRetryCount()
{
    loadPage();
    m_widget->resetClouddisk();
    m_widget->startLoading();
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 1);
    // The automatic reload finishes and hides the spinner.
    QTRY_VERIFY_WITH_TIMEOUT(view()->isLoadedFinished(), 20000);
    QTRY_VERIFY(spinnerIdle());

    // A later loading times out on an unloaded page: the counter is still 1.
    m_widget->resetClouddisk();
    m_widget->startLoading();
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 1);
    QVERIFY(spinnerIdle());

    // Loads are stalled only from here on, because the first retry had to reach the local page and
    // finish.
    stallFurtherLoads();
    m_widget->startLoading();
    QVERIFY(QMetaObject::invokeMethod(m_widget.data(), "timeOutSlot"));
    QCOMPARE(m_requests->count(), 2);
}

void TestCloudDiskWidget::loadFinishedHidesSpinner()
{
    createWidget();
    m_widget->startLoading();
    QVERIFY(spinnerBusy());
    // A load the spinner did not start still ends the busy state.
    m_widget->setCloudDiskType(MY_CLOUD_DISK);
    QTRY_VERIFY_WITH_TIMEOUT(view()->isLoadedFinished(), 20000);
    // Checked without polling: by the time the view counts as loaded, the spinner must already be
    // hidden and the timer stopped.
    QVERIFY(spinnerIdle());
    QCOMPARE(m_requests->count(), 1);
}

// The flag latches: the first call sets it and emits, and a later call finds it set and stays
// silent. Repeated reports from the page thus lead to one switch request, not several.
void TestCloudDiskWidget::folderListIsEmptyEmitsOnce()
{
    createWidget();
    QSignalSpy shown(m_widget.data(), &CloudDiskWidget::signalShowMyClouddisk);
    QVERIFY(!m_widget->isFolderListEmpty());
    m_widget->folderListIsEmpty();
    QCOMPARE(shown.count(), 1);
    QVERIFY(m_widget->isFolderListEmpty());
    m_widget->folderListIsEmpty();
    QCOMPARE(shown.count(), 1);
    QVERIFY(m_widget->isFolderListEmpty());
}

void TestCloudDiskWidget::selectEdbSavePathRunsWidgetUpdate()
{
    loadPage();
    m_widget->selectEdbSavePath();
    // The test page counts this script apart from the refresh script, so refreshCalls staying at 0
    // shows that the right one ran.
    QTRY_COMPARE(pageValue("widgetUpdateCalls").toInt(), 1);
    m_widget->selectEdbSavePath();
    QTRY_COMPARE(pageValue("widgetUpdateCalls").toInt(), 2);
    QCOMPARE(pageValue("refreshCalls").toInt(), 0);
    QCOMPARE(m_requests->count(), 0);
}

void TestCloudDiskWidget::emitAlertSystemGoesThroughBridge()
{
    createWidget();
    QSignalSpy alerts(bridge(), &CloudWebBridge::alertSystem);
    const QString text = QStringLiteral("alertSystem('ppt data error!')");
    m_widget->emitAlertSystem(text);
    // A null string is passed on like any other text and not dropped, which makes two signals for
    // two calls. QString compares null and empty as equal, so the last check accepts either.
    m_widget->emitAlertSystem(QString());
    QCOMPARE(alerts.count(), 2);
    QCOMPARE(alerts.at(0).at(0).toString(), text);
    QCOMPARE(alerts.at(1).at(0).toString(), QString());
}

// The .moc include below is needed because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(TestCloudDiskWidget)
#include "tst_clouddiskwidget.moc"
