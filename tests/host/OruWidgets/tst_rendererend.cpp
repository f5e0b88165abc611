#include "oruwebbridge.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "pagescript.h"
#include "renderprocess.h"
#include "testhttpserver.h"

#include <QScopedPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWebEnginePage>

// A view whose renderer ended gives the documents of the next renderer the
// bridge, however soon after the end the host loads its page again.

class RecordingBridge : public OruWebBridge
{
    Q_OBJECT
public:
    using OruWebBridge::OruWebBridge;

    QStringList events;

public slots:
    void record(const QString &what, const QString &detail)
    {
        events << what + QLatin1Char(':') + detail;
    }
};

namespace {

const int kRounds = 20;
const int kLoadTimeoutMs = 20000;

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    return PageScript::evaluate(page, script, 5000);
}

// What the document's first script found, and whether its load finished.
QString documentState(OruWebView *view)
{
    return QStringLiteral("%1 at %2, loaded %3")
        .arg(evaluate(view->page(), QStringLiteral("window.bridgeAtStart")).toString(),
             view->url().toString())
        .arg(view->isLoadedFinished());
}

} // namespace

class TestRendererEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nextRendererHasTheBridge_data();
    void nextRendererHasTheBridge();
    void heldLoadGoesToTheLastAddress();

private:
    // The test page at an address of its own.
    QString newAddress();
    // The record the page makes of the document at address once it has the
    // published object.
    static QString readyEvent(const QString &address)
    {
        return QStringLiteral("ready:?") + QUrl(address).query();
    }

    TestHttp::LocalHttpServer m_server{QStringLiteral(TEST_DATA_DIR)};
    // One view for all the cases: what is tested is the renderers that
    // follow one another in it.
    QScopedPointer<OruWebView> m_view;
    RecordingBridge *m_bridge = nullptr;
    int m_addresses = 0;
};

QString TestRendererEnd::newAddress()
{
    return m_server.url(QStringLiteral("next-renderer.html?load=%1").arg(++m_addresses)).toString();
}

void TestRendererEnd::initTestCase()
{
    QVERIFY(m_server.start());
    m_view.reset(new OruWebView);
    m_bridge = new RecordingBridge(m_view.data(), m_view.data());
    m_view->registerObject(m_bridge, QStringLiteral("restartBridge"));
    m_view->resize(400, 300);
    m_view->show();
    const QString first = newAddress();
    m_view->loadHtml(first);
    if (!QTest::qWaitFor([&] { return m_bridge->events.contains(readyEvent(first)); },
                         kLoadTimeoutMs))
        QFAIL(qPrintable(documentState(m_view.data())));
}

void TestRendererEnd::cleanupTestCase()
{
    m_view.reset();
}

void TestRendererEnd::nextRendererHasTheBridge_data()
{
    QTest::addColumn<bool>("withinTheEnd");
    QTest::addColumn<bool>("sameAddress");
    // The plugin loads its page again from the engine's own signal of the
    // end, or as soon as it hears of it (a tab change, the panel made
    // again), with a new address or the one shown.
    QTest::newRow("within the end's signal, a new address") << true << false;
    QTest::newRow("within the end's signal, the same address") << true << true;
    QTest::newRow("once the end is told, a new address") << false << false;
    QTest::newRow("once the end is told, the same address") << false << true;
}

void TestRendererEnd::nextRendererHasTheBridge()
{
    QFETCH(bool, withinTheEnd);
    QFETCH(bool, sameAddress);

    OruWebView *view = m_view.data();
    QStringList bridgeless;
    for (int round = 1; round <= kRounds; ++round) {
        const QString address = sameAddress ? view->url().toString() : newAddress();
        const int readyBefore = m_bridge->events.count(readyEvent(address));
        const qint64 renderer = view->page()->renderProcessPid();
        QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
        QMetaObject::Connection reload;
        if (withinTheEnd)
            reload = connect(view->page(), &QWebEnginePage::renderProcessTerminated, view,
                             [view, address] { view->loadHtml(address); });
        QVERIFY(RenderProcess::kill(view->page()));
        QVERIFY(ended.wait(kLoadTimeoutMs));
        disconnect(reload);
        if (!withinTheEnd)
            view->loadHtml(address);
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished() &&
                                     view->page()->renderProcessPid() != renderer,
                                 kLoadTimeoutMs);
        QCOMPARE(view->url(), QUrl(address));
        if (evaluate(view->page(), QStringLiteral("window.bridgeAtStart")).toString() !=
            QLatin1String("object")) {
            bridgeless << QStringLiteral("round %1: %2").arg(round).arg(documentState(view));
            continue;
        }
        // The object is published in it too.
        QTRY_VERIFY_WITH_TIMEOUT(m_bridge->events.count(readyEvent(address)) > readyBefore,
                                 kLoadTimeoutMs);
    }
    QCOMPARE(bridgeless, QStringList());
}

// Loads asked for while one is held replace it: the last address is loaded,
// once.
void TestRendererEnd::heldLoadGoesToTheLastAddress()
{
    OruWebView *view = m_view.data();
    const QString dropped1 = newAddress();
    const QString dropped2 = newAddress();
    const QString last = newAddress();
    QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
    QSignalSpy started(view->page(), &QWebEnginePage::loadStarted);
    const QMetaObject::Connection reload = connect(
        view->page(), &QWebEnginePage::renderProcessTerminated, view, [&] {
            view->loadHtml(dropped1);
            view->loadHtml(dropped2);
        });
    QVERIFY(RenderProcess::kill(view->page()));
    QVERIFY(ended.wait(kLoadTimeoutMs));
    disconnect(reload);
    view->loadHtml(last);
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->events.contains(readyEvent(last)), kLoadTimeoutMs);
    QCOMPARE(view->url(), QUrl(last));
    QCOMPARE(started.count(), 1);
    QVERIFY(!m_bridge->events.contains(readyEvent(dropped1)));
    QVERIFY(!m_bridge->events.contains(readyEvent(dropped2)));
}

QTEST_MAIN(TestRendererEnd)
#include "tst_rendererend.moc"
