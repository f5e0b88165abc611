#include "testdesktop.h"
#include "pagescript.h"
#include "processstatus.h"
#include "renderprocess.h"
#include "testlog.h"
#include "testhttpserver.h"
#include "oruwebbridge.h"
#include "oruwebpage.h"
#include "orudesktophandoffs.h"
#include "oruwebview.h"

#include <QElapsedTimer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
#include <QWebEngineLoadingInfo>
#endif

#include <memory>

// A published object that records what the page's script did with it.
class TestBridge : public OruWebBridge
{
    Q_OBJECT
public:
    using OruWebBridge::OruWebBridge;

    // One entry for each record() call, as "what:detail" and in order of arrival. has() wants the
    // whole entry, while hasPrefix() is for entries whose detail is not known beforehand.
    QStringList events;
    QString greetedName;
    int greetedTimes = 0;

    bool has(const QString &event) const { return events.contains(event); }
    bool hasPrefix(const QString &prefix) const
    {
        for (const QString &event : events) {
            if (event.startsWith(prefix))
                return true;
        }
        return false;
    }

public slots:
    // Called from the page's script: record("ready", "object,object") is kept as
    // "ready:object,object".
    void record(const QString &what, const QString &detail)
    {
        events << what + QLatin1Char(':') + detail;
    }
    // greet("page", 3) returns "pagepagepage". The arguments are kept as well, so that a case can
    // check how they arrived and not only what went back.
    QString greet(const QString &name, int times)
    {
        greetedName = name;
        greetedTimes = times;
        return name.repeated(times);
    }

signals:
    // Raised by the test, to show that signals cross the channel in the other direction.
    void ping(const QString &text);
};

// Makes the navigation decision callable from the test.
class DecidingPage : public OruWebPage
{
public:
    using OruWebPage::acceptNavigationRequest;
};

namespace {
const int loadTimeout = 20000;
// A wave of 50 window requests can take the engine half a minute on a busy
// machine (Qt 6 more so); only a script that never returns should fail, and
// it should fail with its own message well before QtTest's five minutes for
// a test function are up.
const int waveTimeout = 90000;
// Time given to anything that should not happen before the test says it did not.
const int quietMs = 1000;

const QStringList desktopSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                    QStringLiteral("file"), QStringLiteral("ftp")};

using PageScript::evaluate;
} // namespace

class TestOruWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void scriptReachesPublishedObjects();
    void loadedFlagFollowsLoads();
    void engineFailuresAreReported_data();
    void engineFailuresAreReported();
    void crossOriginFrameCannotReachBridge();
    void foreignMainFrameCannotReachBridge();
    void documentSpeaksAfterBridgeWent_data();
    void documentSpeaksAfterBridgeWent();
    void navigationDecision_data();
    void navigationDecision();
    void foreignLinksGoToDesktop_data();
    void foreignLinksGoToDesktop();
    void refusedOwnMovesAreNoFailedLoads_data();
    void refusedOwnMovesAreNoFailedLoads();
    void consoleMessagesAreReported();
    void desktopHandOffsAreSpaced();
    void windowRequestsAreBounded_data();
    void windowRequestsAreBounded();
    void viewsUseTheApplicationsProfile();

private:
    void makeView();

    TestHttp::LocalHttpServer *m_home = nullptr;
    TestHttp::LocalHttpServer *m_foreign = nullptr;
    QScopedPointer<TestDesktop::LinkCatcher> m_desktop;
    OruWebView *m_view = nullptr;
    TestBridge *m_bridge = nullptr;
};

void TestOruWebView::initTestCase()
{
    // Both servers offer the same directory. They differ only in their port, which is enough to
    // make them two origins for the engine.
    m_home = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), this);
    m_foreign = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), this);
    QVERIFY(m_home->start());
    QVERIFY(m_foreign->start());
    m_desktop.reset(new TestDesktop::LinkCatcher(desktopSchemes));
}

void TestOruWebView::cleanupTestCase()
{
    m_desktop.reset();
}

void TestOruWebView::init()
{
    // Each case starts with no hand-off behind it.
    OruDesktopHandOffs::forApplication()->forget();
    // The catcher lives through all cases, and they compare its whole list, so it has to be empty
    // at the start.
    m_desktop->links.clear();
    makeView();
}

void TestOruWebView::cleanup()
{
    delete m_view;
    // viewsUseTheApplicationsProfile calls this function itself. If it fails before it has built
    // the next view, QtTest's own call finds a null pointer here, and deleting that does nothing.
    m_view = nullptr;
    m_bridge = nullptr;
}

void TestOruWebView::makeView()
{
    m_view = new OruWebView;
    m_view->resize(400, 300);
    m_bridge = new TestBridge(m_view, m_view);
    m_view->registerObject(m_bridge, QStringLiteral("testBridge"));
    // A second object beside the first, so that a page has more than one to find on the channel.
    m_view->registerObject(new TestBridge(m_view, m_view), QStringLiteral("otherBridge"));
    m_view->show();
}

void TestOruWebView::scriptReachesPublishedObjects()
{
    QCOMPARE(m_bridge->webView(), m_view);
    QVERIFY(m_view->webPage() == m_view->page());

    // In spite of its name, loadHtml is given an address here and not markup.
    m_view->loadHtml(m_home->url(QStringLiteral("bridge.html")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->has(QStringLiteral("ready:object,object")), loadTimeout);

    // A slot with arguments, and its return value through the callback.
    QTRY_VERIFY(m_bridge->has(QStringLiteral("answer:pagepagepage")));
    // The answer has come back, so greet() has already run and these need no waiting.
    QCOMPARE(m_bridge->greetedName, QStringLiteral("page"));
    QCOMPARE(m_bridge->greetedTimes, 3);

    // The script connected to a signal before it said it was ready.
    emit m_bridge->ping(QStringLiteral("hello"));
    QTRY_VERIFY(m_bridge->has(QStringLiteral("pinged:hello")));
}

void TestOruWebView::loadedFlagFollowsLoads()
{
    QSignalSpy finished(m_view, &OruWebView::signalPageLoadFinished);
    QList<bool> flagWhenStarted;
    // The flag is sampled at the start of each load, because once the load has ended its value at
    // that moment can no longer be seen.
    connect(m_view->page(), &QWebEnginePage::loadStarted, m_view,
            [&] { flagWhenStarted << m_view->isLoadedFinished(); });
    QVERIFY(!m_view->isLoadedFinished());

    m_view->loadHtml(m_home->url(QStringLiteral("bridge.html")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, loadTimeout);
    QVERIFY(m_view->isLoadedFinished());

    // Clears the flag without a load, so the next load starts from false whatever the view does.
    m_view->resetLoadedFinishedFlag();
    QVERIFY(!m_view->isLoadedFinished());

    m_view->loadHtml(m_home->url(QStringLiteral("links.html")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, loadTimeout);
    QVERIFY(m_view->isLoadedFinished());

    // Nothing listens on a port that was bound and closed again.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    m_view->loadHtml(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, loadTimeout);
    // A failed load raises the finished signal too; only the flag tells it from a good one.
    QVERIFY(!m_view->isLoadedFinished());

    // More than three starts would be fine, as it is the flag's value at each of them that counts.
    QVERIFY(flagWhenStarted.size() >= 3);
    // The third load began while the flag was still true from the second, so it is the one that
    // shows that a start clears it.
    QVERIFY(!flagWhenStarted.contains(true));
}

void TestOruWebView::engineFailuresAreReported_data()
{
    QTest::addColumn<QString>("target");
    // An empty error marks a row in which loadFailed must stay silent.
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("code");

    // "closed" stands for a port that nothing listens on, "silent" for a
    // server that reads each request and closes without a word; port 1 is one the
    // engine refuses to try.
    QTest::newRow("refused") << QStringLiteral("closed")
                             << QStringLiteral("net::ERR_CONNECTION_REFUSED") << -102;
    QTest::newRow("empty answer") << QStringLiteral("silent")
                                  << QStringLiteral("net::ERR_EMPTY_RESPONSE") << -324;
    QTest::newRow("unsafe port") << QStringLiteral("http://127.0.0.1:1/disk.html")
                                 << QStringLiteral("net::ERR_UNSAFE_PORT") << -312;
    // The server answers; what it says is the page's business.
    QTest::newRow("missing file") << QStringLiteral("no-such-page.html") << QString() << 0;
    QTest::newRow("page's own error text") << QStringLiteral("own-error.html") << QString() << 0;
}

void TestOruWebView::engineFailuresAreReported()
{
    QFETCH(QString, target);
    QFETCH(QString, error);
    QFETCH(int, code);

    // A full address is used as it stands and any other name is taken as a file of the home
    // server; "closed" and "silent" get their own address below.
    QUrl url = target.startsWith(QLatin1String("http:")) ? QUrl(target) : m_home->url(target);
    QTcpServer silent;
    if (target == QLatin1String("closed") || target == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The port has to be read before the server is closed, since serverPort() gives 0
        // afterwards.
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/disk.html").arg(silent.serverPort()));
        if (target == QLatin1String("closed"))
            silent.close();
        connect(&silent, &QTcpServer::newConnection, &silent, [&silent] {
            while (QTcpSocket *socket = silent.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // The request read whole first, so that the end is an
                // orderly one and not a reset.
                auto head = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, head] {
                    head->append(socket->readAll());
                    if (head->contains("\r\n\r\n"))
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QSignalSpy finished(m_view, &OruWebView::signalPageLoadFinished);
    QSignalSpy failed(m_view, &OruWebView::loadFailed);
    // The failure is told after the load's end, never before.
    int finishedWhenFailed = -1;
    // Takes the number of finished loads at the moment of the failure: 0 would mean that the
    // failure was told first, and -1 that it was not told at all.
    connect(m_view, &OruWebView::loadFailed, m_view,
            [&] { finishedWhenFailed = finished.count(); });
    m_view->loadHtml(url.toString());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, loadTimeout);

    if (error.isEmpty()) {
        // A script run now answers after anything the view asked the page.
        auto answered = std::make_shared<bool>(false);
        // The flag is shared with the callback, so it is still there if the answer comes after the
        // wait has been given up.
        m_view->page()->runJavaScript(QStringLiteral("1 + 1"),
                                      [answered](const QVariant &) { *answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(*answered, loadTimeout);
        QCOMPARE(failed.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, loadTimeout);
    // The finished spy had already counted the load's end when loadFailed arrived.
    QCOMPARE(finishedWhenFailed, 1);
    QVERIFY(!m_view->isLoadedFinished());
    const QList<QVariant> args = failed.takeFirst();
    QCOMPARE(args.at(0).toUrl(), url);
    QCOMPARE(args.at(1).toString(), error);
    QCOMPARE(args.at(2).toInt(), code);
}

void TestOruWebView::crossOriginFrameCannotReachBridge()
{
    const QUrl probe = m_foreign->url(QStringLiteral("probe.html"));
    QUrl page = m_home->url(QStringLiteral("framed.html"));
    // The probe's address is percent-encoded so that it travels whole as the one value of "frame".
    page.setQuery(QStringLiteral("frame=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(probe.toString())));
    m_view->loadHtml(page.toString());

    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->has(QStringLiteral("ready:framed")), loadTimeout);
    // The checks below look for something that must not happen, so they mean nothing until the
    // frame's outcome has been reported.
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->hasPrefix(QStringLiteral("frame:")), loadTimeout);
    QVERIFY2(!m_bridge->hasPrefix(QStringLiteral("intruder:")),
             qPrintable(m_bridge->events.join(' ')));
    QVERIFY2(!m_bridge->has(QStringLiteral("frame:reached")),
             qPrintable(m_bridge->events.join(' ')));
}

void TestOruWebView::foreignMainFrameCannotReachBridge()
{
    QSignalSpy loaded(m_view, &OruWebView::signalPageLoadFinished);
    m_view->loadHtml(m_home->url(QStringLiteral("bridge.html")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->hasPrefix(QStringLiteral("ready:")), loadTimeout);
    // A script's move before the load's end takes the document's place in the
    // history, and the step back below would have nowhere to go.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), loadTimeout);
    m_bridge->events.clear();

    // The page itself leaves for another origin; policy 0 lets it.
    QCOMPARE(m_view->webPage()->openLinkPolicy(), OruWebPage::OpenInView);
    const QUrl probe = m_foreign->url(QStringLiteral("probe.html"));
    m_view->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(probe.toString()));
    const QStringList verdicts = {QStringLiteral("no-transport"),
                                  QStringLiteral("transport-silent"), QStringLiteral("no-object"),
                                  QStringLiteral("reached")};
    QTRY_VERIFY_WITH_TIMEOUT(verdicts.contains(m_view->title()), loadTimeout);
    QCOMPARE(m_view->url(), probe);
    QVERIFY2(m_view->title() != QLatin1String("reached"), qPrintable(m_view->title()));
    QVERIFY(!m_bridge->hasPrefix(QStringLiteral("intruder:")));
    // The page's channel is no longer the bridge's.
    QVERIFY(m_view->webPage()->bridgeChannel());
    QVERIFY(m_view->page()->webChannel() != m_view->webPage()->bridgeChannel());

    // Back at home the bridge is there again.
    m_view->page()->runJavaScript(QStringLiteral("history.back();"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->has(QStringLiteral("ready:object,object")), loadTimeout);
}

void TestOruWebView::documentSpeaksAfterBridgeWent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reaches");

    // The document speaks while it has the bridge: its message reaches the
    // published object.
    QTest::newRow("while it has the bridge") << QStringLiteral("stays") << true;
    // The host takes the bridge from the page (as a view that goes while the
    // page's box is open does), then the document speaks for the first time.
    QTest::newRow("after the host took the bridge") << QStringLiteral("taken") << false;
    // The document leaves for another origin, as the page's policy lets it,
    // and speaks for the first time as it goes.
    QTest::newRow("as it leaves for another origin") << QStringLiteral("leaves") << false;
}

void TestOruWebView::documentSpeaksAfterBridgeWent()
{
    QFETCH(QString, how);
    QFETCH(bool, reaches);

    // A page of the host's own with the bridge, without the view's script:
    // its document holds the channel's transport and says nothing to it
    // until asked. Qt 6's engine ended the process when such a document's
    // first message came after the page had been left without a channel.
    QWebEngineView view;
    auto *page = new OruWebPage(&view);
    view.setPage(page);
    auto *channel = new QWebChannel(&view);
    auto *bridge = new TestBridge(nullptr, &view);
    channel->registerObject(QStringLiteral("testBridge"), bridge);
    page->setBridgeChannel(channel);
    view.resize(400, 300);
    view.show();

    const QUrl elsewhere = m_foreign->url(QStringLiteral("links.html"));
    QUrl address = m_home->url(QStringLiteral("late-speaker.html"));
    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("method"),
        QString::number(TestBridge::staticMetaObject.indexOfMethod("record(QString,QString)")));
    query.addQueryItem(QStringLiteral("leave"), elsewhere.toString());
    address.setQuery(query);
    page->loadFromHost(address);
    QTRY_COMPARE_WITH_TIMEOUT(view.title(), QStringLiteral("holding"), loadTimeout);
    QCOMPARE(page->webChannel(), channel);

    auto run = [page](const QString &script) {
        auto answer = std::make_shared<QVariant>();
        auto answered = std::make_shared<bool>(false);
        page->runJavaScript(script, [answer, answered](const QVariant &result) {
            *answer = result;
            *answered = true;
        });
        return [answer, answered] {
            return *answered ? answer->toString() : QString();
        };
    };
    QString expected = QStringLiteral("late:now");
    if (how == QLatin1String("leaves")) {
        expected = QStringLiteral("late:leaving");
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        const auto left = run(QStringLiteral("leave()"));
        QTRY_COMPARE_WITH_TIMEOUT(left(), QStringLiteral("leaving"), loadTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(page->url(), elsewhere, loadTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), loadTimeout);
    } else {
        if (how == QLatin1String("taken"))
            page->setBridgeChannel(nullptr);
        const auto spoken = run(QStringLiteral("speak('now')"));
        QTRY_COMPARE_WITH_TIMEOUT(spoken(), QStringLiteral("sent"), loadTimeout);
    }

    if (reaches) {
        QTRY_COMPARE_WITH_TIMEOUT(bridge->events, QStringList{expected}, loadTimeout);
        return;
    }
    QTest::qWait(quietMs);
    QCOMPARE(bridge->events, QStringList{});
    QVERIFY(page->webChannel() != channel);
    // The page still answers: the host has not gone with the message.
    const auto alive = run(QStringLiteral("'still ' + 'here'"));
    QTRY_COMPARE_WITH_TIMEOUT(alive(), QStringLiteral("still here"), loadTimeout);
}

void TestOruWebView::navigationDecision_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("handed");

    const int link = QWebEnginePage::NavigationTypeLinkClicked;
    const int typed = QWebEnginePage::NavigationTypeTyped;
    const int other = QWebEnginePage::NavigationTypeOther;
    // Same scheme, host and port as the home address set in navigationDecision, so it counts as
    // home although the path differs. otherPort below differs only in 8081 against 8080 and counts
    // as foreign.
    const QUrl home(QStringLiteral("http://disk.example:8080/pages/other.html"));
    const QUrl foreign(QStringLiteral("https://elsewhere.example/doc"));
    const QUrl otherPort(QStringLiteral("http://disk.example:8081/pages/home.html"));
    const QUrl file(QStringLiteral("file:///tmp/notes.txt"));

    // Each row name begins with its policy. Under 3 a foreign address in the main frame goes to
    // the desktop whether a link or a script asked for it, while frames and loads by the host stay
    // in the view.
    QTest::newRow("3 home link") << 3 << home << link << true << true << false;
    QTest::newRow("3 foreign https link") << 3 << foreign << link << true << false << true;
    QTest::newRow("3 other port") << 3 << otherPort << link << true << false << true;
    QTest::newRow("3 foreign script navigation") << 3 << foreign << other << true << false << true;
    // Neither followed nor handed over: under this policy a link to a local file is dropped.
    QTest::newRow("3 file link") << 3 << file << link << true << false << false;
    QTest::newRow("3 foreign frame") << 3 << foreign << other << false << true << false;
    QTest::newRow("3 host load") << 3 << foreign << typed << true << true << false;
    // Policy 1 drops a foreign link without handing it over, and 0 follows it in the view. Policy
    // 2 sends even a home link to the desktop, but leaves a script's navigation alone.
    QTest::newRow("1 home link") << 1 << home << link << true << true << false;
    QTest::newRow("1 foreign link") << 1 << foreign << link << true << false << false;
    QTest::newRow("0 foreign link") << 0 << foreign << link << true << true << false;
    QTest::newRow("2 home link") << 2 << home << link << true << false << true;
    QTest::newRow("2 home script navigation") << 2 << home << other << true << true << false;

    // The engine hands a scheme it cannot show to the desktop on its own:
    // such addresses are never accepted, from any frame, under any policy.
    const QUrl mailto(QStringLiteral("mailto:teacher@school.example"));
    const QUrl custom(QStringLiteral("classroomx://open?lesson=1"));
    const QUrl ssh(QStringLiteral("ssh://disk.example/"));
    QTest::newRow("3 mailto frame") << 3 << mailto << link << false << false << false;
    QTest::newRow("3 custom scheme frame") << 3 << custom << other << false << false << false;
    QTest::newRow("3 custom scheme link") << 3 << custom << link << true << false << false;
    QTest::newRow("0 ssh link") << 0 << ssh << link << true << false << false;
    QTest::newRow("0 ssh frame") << 0 << ssh << link << false << false << false;
    // A typed load stands for one the host starts; the foreign https address passes that way
    // above, this scheme does not.
    QTest::newRow("3 custom scheme host load") << 3 << custom << typed << true << false << false;
    // Frames may still show what the engine shows itself.
    QTest::newRow("3 data frame") << 3 << QUrl(QStringLiteral("data:text/html,<p>x</p>")) << other
                                  << false << true << false;
    QTest::newRow("3 about:blank frame")
        << 3 << QUrl(QStringLiteral("about:blank")) << other << false << true << false;
    QTest::newRow("3 blob frame") << 3
                                  << QUrl(QStringLiteral("blob:http://disk.example:8080/3c0e2a1b"))
                                  << other << false << true << false;
}

void TestOruWebView::navigationDecision()
{
    QFETCH(int, policy);
    QFETCH(QUrl, url);
    QFETCH(int, type);
    QFETCH(bool, mainFrame);
    QFETCH(bool, accepted);
    QFETCH(bool, handed);

    // A page without a view, asked directly for its decision: nothing is loaded, so the example
    // hosts need not exist.
    DecidingPage page;
    page.setHomeUrl(QUrl(QStringLiteral("http://disk.example:8080/pages/home.html")));
    page.setOpenLinkPolicy(static_cast<OruWebPage::OpenLinkPolicy>(policy));
    QSignalSpy handedSpy(&page, &OruWebPage::linkHandedToDesktop);

    // Created just before the decision, so that the count below covers that one call.
    TestLog::LogLines lines;
    QCOMPARE(page.acceptNavigationRequest(url, static_cast<QWebEnginePage::NavigationType>(type),
                                          mainFrame),
             accepted);
    // init runs before each row, so the list holds this row's link or nothing.
    QCOMPARE(m_desktop->links, handed ? QList<QUrl>{url} : QList<QUrl>{});
    QCOMPARE(handedSpy.count(), handed ? 1 : 0);
    // Whatever is not followed in the view leaves one line: where it went or
    // why it was dropped.
    QCOMPARE(lines.categories.count(QStringLiteral("classroom.webview")), accepted ? 0 : 1);
}

void TestOruWebView::foreignLinksGoToDesktop_data()
{
    QTest::addColumn<QString>("linkId");
    QTest::addColumn<QString>("handedQuery");
    // An empty value means that the link leaves for the desktop; otherwise it names the home page
    // on which the view has to arrive.
    QTest::addColumn<QString>("landsOn");

    QTest::newRow("link") << QStringLiteral("foreign") << QString() << QString();
    QTest::newRow("new window") << QStringLiteral("foreignWindow") << QStringLiteral("window")
                                << QString();
    QTest::newRow("home link") << QStringLiteral("home") << QString()
                               << QStringLiteral("bridge.html");
}

void TestOruWebView::foreignLinksGoToDesktop()
{
    QFETCH(QString, linkId);
    QFETCH(QString, handedQuery);
    QFETCH(QString, landsOn);

    m_view->webPage()->setOpenLinkPolicy(OruWebPage::DesktopForForeign);
    const QUrl foreign = m_foreign->url(QStringLiteral("probe.html"));
    QUrl page = m_home->url(QStringLiteral("links.html"));
    page.setQuery(QStringLiteral("foreign=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(foreign.toString())));
    m_view->loadHtml(page.toString());
    // The title shows that the document is there; a click sent earlier might not find its link.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("links"), loadTimeout);

    QSignalSpy handed(m_view->webPage(), &OruWebPage::linkHandedToDesktop);
    m_view->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click();").arg(linkId));

    if (landsOn.isEmpty()) {
        QUrl expected = foreign;
        // For the plain link the null text leaves the address without a query, while the
        // new-window link is expected to arrive as the same address with "?window".
        expected.setQuery(handedQuery);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->links, QList<QUrl>{expected}, loadTimeout);
        QCOMPARE(handed.count(), 1);
        // The view itself has not moved from the page with the links.
        QCOMPARE(m_view->url(), page);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url(), m_home->url(landsOn), loadTimeout);
        QVERIFY(m_desktop->links.isEmpty());
        QCOMPARE(handed.count(), 0);
    }
}

namespace {
// How the end of a navigation the page refused reaches the view: as the
// engine tells it here, or (Qt 6) with a failed end told besides, after the
// load's end or before it, as the engine has told it on a busy machine.
enum class RefusedEnd { AsTold, FailedAfterEnd, FailedBeforeEnd };
} // namespace
Q_DECLARE_METATYPE(RefusedEnd)

void TestOruWebView::refusedOwnMovesAreNoFailedLoads_data()
{
    // The page moves itself elsewhere, which the policy hands to the desktop
    // or refuses.
    QTest::addColumn<OruWebPage::OpenLinkPolicy>("policy");
    QTest::addColumn<RefusedEnd>("end");

    const auto desktop = OruWebPage::DesktopForForeign;
    const auto stay = OruWebPage::StayOnOrigin;
    QTest::newRow("handed to the desktop") << desktop << RefusedEnd::AsTold;
    QTest::newRow("refused") << stay << RefusedEnd::AsTold;
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    QTest::newRow("handed to the desktop, failed after its end")
        << desktop << RefusedEnd::FailedAfterEnd;
    QTest::newRow("handed to the desktop, failed before its end")
        << desktop << RefusedEnd::FailedBeforeEnd;
    QTest::newRow("refused, failed after its end") << stay << RefusedEnd::FailedAfterEnd;
    QTest::newRow("refused, failed before its end") << stay << RefusedEnd::FailedBeforeEnd;
#endif
}

void TestOruWebView::refusedOwnMovesAreNoFailedLoads()
{
    QFETCH(OruWebPage::OpenLinkPolicy, policy);
    QFETCH(RefusedEnd, end);

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl unreachable(
        QStringLiteral("http://127.0.0.1:%1/disk.html").arg(closed.serverPort()));
    closed.close();
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    // A failed end as the engine tells one, from a load that did fail.
    QList<QWebEngineLoadingInfo> failedEnds;
    {
        QWebEnginePage scratch(m_view->page()->profile());
        connect(&scratch, &QWebEnginePage::loadingChanged, &scratch,
                [&failedEnds](const QWebEngineLoadingInfo &info) {
                    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                        failedEnds << info;
                });
        scratch.load(unreachable);
        QTRY_VERIFY_WITH_TIMEOUT(!failedEnds.isEmpty(), loadTimeout);
    }
    const QWebEngineLoadingInfo failedEnd = failedEnds.first();
#endif

    m_view->webPage()->setOpenLinkPolicy(policy);
    const QUrl page = m_home->url(QStringLiteral("links.html"));
    const QUrl foreign = m_foreign->url(QStringLiteral("probe.html"));
    QSignalSpy finished(m_view, &OruWebView::signalPageLoadFinished);
    m_view->loadHtml(page.toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("links"), loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isLoadedFinished(), loadTimeout);
    // Marks the document, so that a reload of it shows.
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("window.mark = 'kept'")),
             QVariant(QStringLiteral("kept")));

    QSignalSpy failed(m_view, &OruWebView::loadFailed);
    QSignalSpy started(m_view->page(), &QWebEnginePage::loadStarted);
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    // Connected after the view, so the view has had each signal first.
    bool told = false;
    if (end == RefusedEnd::FailedAfterEnd) {
        connect(m_view->page(), &QWebEnginePage::loadFinished, this, [&](bool ok) {
            if (!ok && !told) {
                told = true;
                emit m_view->page()->loadingChanged(failedEnd);
            }
        });
    } else if (end == RefusedEnd::FailedBeforeEnd) {
        connect(m_view->page(), &QWebEnginePage::loadStarted, this, [&] {
            if (!told) {
                told = true;
                emit m_view->page()->loadingChanged(failedEnd);
            }
        });
    }
#else
    Q_UNUSED(end)
#endif
    const int finishedBefore = finished.count();
    m_view->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(foreign.toString()));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > finishedBefore, loadTimeout);
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    QCOMPARE(told, end != RefusedEnd::AsTold);
#endif
    if (policy == OruWebPage::DesktopForForeign)
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->links, QList<QUrl>{foreign}, loadTimeout);
    else
        QVERIFY(m_desktop->links.isEmpty());

    // The document stays, loaded, and nothing counts as a failed load.
    QTest::qWait(quietMs);
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("window.mark")),
             QVariant(QStringLiteral("kept")));
    QCOMPARE(m_view->url(), page);
    QVERIFY(m_view->isLoadedFinished());
    QVERIFY2(failed.isEmpty(),
             qPrintable(failed.isEmpty() ? QString() : failed.first().at(0).toString()));
    // The refused move's own start was the only one.
    QCOMPARE(started.count(), 1);

    // The next load that does fail is still told.
    m_view->loadHtml(unreachable.toString());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, loadTimeout);
    QCOMPARE(failed.first().at(0).toUrl(), unreachable);
}

void TestOruWebView::consoleMessagesAreReported()
{
    QSignalSpy console(m_view->webPage(), &OruWebPage::consoleMessage);
    m_view->loadHtml(m_home->url(QStringLiteral("links.html")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("links"), loadTimeout);
    m_view->page()->runJavaScript(QStringLiteral("console.warn('careful');"));
    // The spy has listened since before the load, so a count of 1 also requires that links.html
    // itself writes nothing to the console.
    QTRY_COMPARE(console.count(), 1);
    QCOMPARE(console.at(0).at(0).toInt(), int(QWebEnginePage::WarningMessageLevel));
    QCOMPARE(console.at(0).at(1).toString(), QStringLiteral("careful"));
}

void TestOruWebView::desktopHandOffsAreSpaced()
{
    DecidingPage page;
    page.setHomeUrl(QUrl(QStringLiteral("http://disk.example:8080/pages/home.html")));
    page.setOpenLinkPolicy(OruWebPage::DesktopForForeign);
    const auto link = QWebEnginePage::NavigationTypeLinkClicked;
    QList<QUrl> expected;
    // Five links in quick succession, each refused by the view, but only the first, /0, reaches
    // the desktop.
    for (int i = 0; i < 5; ++i) {
        const QUrl url(QStringLiteral("https://elsewhere.example/%1").arg(i));
        QVERIFY(!page.acceptNavigationRequest(url, link, true));
        if (i == 0)
            expected << url;
    }
    QCOMPARE(m_desktop->links, expected);

    // Once the interval is over the next one goes.
    QTest::qWait(OruDesktopHandOffs::spacingMs + 100);
    const QUrl later(QStringLiteral("https://elsewhere.example/later"));
    QVERIFY(!page.acceptNavigationRequest(later, link, true));
    // The list is now /0 and /later. Had the four links in between been held back for later and
    // not dropped, they could show up here.
    QCOMPARE(m_desktop->links, expected << later);
}

void TestOruWebView::windowRequestsAreBounded_data()
{
    QTest::addColumn<QString>("openOne");
    QTest::newRow("empty address") << QStringLiteral("window.open('')");
    QTest::newRow("about:blank") << QStringLiteral("window.open('about:blank')");
    // window.open may give null when the request is refused, hence the test before close().
    QTest::newRow("opened and closed")
        << QStringLiteral("var w = window.open(''); if (w) w.close()");
}

void TestOruWebView::windowRequestsAreBounded()
{
    QFETCH(QString, openOne);

    // Windows that never navigate, with the engine's default settings (a
    // page may open windows without a click).
    m_view->loadHtml(m_home->url(QStringLiteral("links.html")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("links"), loadTimeout);
    OruWebPage *page = m_view->webPage();
    const qint64 before = ProcessStatus::residentKiB();
    QVERIFY(before > 0);

    // A renderer that ends takes the script's answer with it: the wave would
    // wait in vain.
    QString ended;
    QObject watching;
    connect(page, &QWebEnginePage::renderProcessTerminated, &watching,
            [&ended](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                ended = QStringLiteral("status %1, exit code %2").arg(int(status)).arg(code);
            });

    int mostPending = 0;
    int opened = 0;
    for (int wave = 0; wave < 20; ++wave) {
        // Shared with the callback, which a wave that fails leaves behind:
        // the page calls it as it goes, after this function has returned.
        struct Answer
        {
            bool given = false;
            QVariant value;
        };
        const auto answer = std::make_shared<Answer>();
        page->runJavaScript(QStringLiteral("(function () { var n = 0; for (var i = 0; i < 50; "
                                           "++i) { %1; n += 1; } return n; })()")
                                .arg(openOne),
                            [answer](const QVariant &value) {
                                answer->given = true;
                                answer->value = value;
                            });
        const qint64 renderer = page->renderProcessPid();
        QElapsedTimer waited;
        waited.start();
        while (!answer->given && ended.isEmpty() && waited.elapsed() < waveTimeout)
            QTest::qWait(50);
        QVERIFY2(
            ended.isEmpty(),
            qPrintable(QStringLiteral("the renderer ended in wave %1: %2").arg(wave).arg(ended)));
        QVERIFY2(answer->given,
                 qPrintable(QStringLiteral("wave %1 had no answer after %2 ms; %3 windows "
                                           "waiting, %4 pages; renderer %5: %6")
                                .arg(wave)
                                .arg(waited.elapsed())
                                .arg(page->pendingWindowRequests())
                                .arg(page->findChildren<QWebEnginePage *>().size())
                                .arg(renderer)
                                .arg(RenderProcess::describe(renderer))));
        opened += answer->value.toInt();
        mostPending = qMax(mostPending, page->pendingWindowRequests());
        mostPending = qMax(mostPending, page->findChildren<QWebEnginePage *>().size());
    }
    QCOMPARE(opened, 1000);
    QVERIFY2(mostPending <= OruWebPage::maxPendingWindowRequests,
             qPrintable(QString::number(mostPending)));

    // Every request goes, none ever navigated, nothing reached the desktop,
    // and the document is still the same.
    QTRY_COMPARE_WITH_TIMEOUT(page->pendingWindowRequests(), 0, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<QWebEnginePage *>().size(), 0, loadTimeout);
    QVERIFY(m_desktop->links.isEmpty());
    QCOMPARE(m_view->title(), QStringLiteral("links"));
    const qint64 after = ProcessStatus::residentKiB();
    qInfo("resident memory before and after 1000 windows: %lld KiB, %lld KiB", before, after);
    // Each window that lived on would keep a page of a few megabytes.
    QVERIFY2(after - before < 64 * 1024, qPrintable(QString::number(after - before)));
}

// A profile that the application names for its views is theirs, and the
// bridge still works there; without one they use the default profile.
void TestOruWebView::viewsUseTheApplicationsProfile()
{
    QCOMPARE(m_view->page()->profile(), QWebEngineProfile::defaultProfile());
    // The profile is chosen when a view is made, so the view from init has to go before another
    // choice can be seen.
    cleanup();

    auto *profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setObjectName(QLatin1String(OruWebView::profileObjectName));
    // A second profile under another name, to show that the object name decides and not merely
    // being a child of the application.
    auto *other = new QWebEngineProfile(QCoreApplication::instance());
    other->setObjectName(QStringLiteral("someOtherProfile"));
    makeView();
    QCOMPARE(m_view->page()->profile(), profile);
    m_view->loadHtml(m_home->url(QStringLiteral("bridge.html")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->has(QStringLiteral("ready:object,object")), loadTimeout);

    // The profile goes after its pages.
    cleanup();
    delete profile;
    delete other;
    // With the named profile gone, a new view falls back to the default one. It also leaves a view
    // for the cleanup after this case.
    makeView();
    QCOMPARE(m_view->page()->profile(), QWebEngineProfile::defaultProfile());
}

QTEST_MAIN(TestOruWebView)
#include "tst_oruwebview.moc"
