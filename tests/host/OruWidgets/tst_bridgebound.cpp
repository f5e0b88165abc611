// The bound on one call of a page to the published objects: a call longer
// than it never reaches the host, whichever way the page sends it, and the
// host hears of it; a call just under it arrives whole.
#include "testhttpserver.h"
#include "testlog.h"
#include "oruwebbridge.h"
#include "oruwebpage.h"
#include "oruwebview.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebChannel>

#include <memory>

// A published object that keeps the length of each text it was given.
class BoundBridge : public OruWebBridge
{
    Q_OBJECT
public:
    using OruWebBridge::OruWebBridge;

    QList<qint64> lengths;
    QStringList marks;

public slots:
    void take(const QString &text) { lengths << text.size(); }
    void mark(const QString &text) { marks << text; }
};

namespace {
const int loadTimeout = 20000;
// Building, sending and taking a text of tens of millions of characters can
// take a busy machine long; only a call that never comes should fail.
const int callTimeout = 120000;
// The bound the host documents (docs/page-api.md), in characters.
const qint64 bound = 8700000;
// The largest image the panel is made for, as a data address: 8 MiB.
const qint64 largestImage = 8 * 1024 * 1024;
} // namespace

class TestBridgeBound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void callsOverTheBoundAreRefused_data();
    void callsOverTheBoundAreRefused();
    void callsUnderTheBoundArrive_data();
    void callsUnderTheBoundArrive();
    void channelGivenAgainStaysGuarded_data();
    void channelGivenAgainStaysGuarded();
    void forgedNoticesAreReadStrictly_data();
    void forgedNoticesAreReadStrictly();

private:
    QString runScript(const QString &source);
    // Sends bound.mark(text) the usual way and waits for it: every call
    // the page sent before it has been taken or dropped by then.
    bool markArrives(const QString &text);
    QList<qint64> refusedSizes(const TestLog::LogLines &lines) const;
    int takeIndex() const;

    TestHttp::LocalHttpServer *m_home = nullptr;
    OruWebView *m_view = nullptr;
    BoundBridge *m_bridge = nullptr;
};

void TestBridgeBound::initTestCase()
{
    m_home = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), this);
    QVERIFY(m_home->start());
}

void TestBridgeBound::init()
{
    m_view = new OruWebView;
    m_view->resize(400, 300);
    m_bridge = new BoundBridge(m_view, m_view);
    m_view->registerObject(m_bridge, QStringLiteral("bound"));
    m_view->show();
    m_view->loadHtml(m_home->url(QStringLiteral("big-calls.html")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("big calls"), loadTimeout);
    QVERIFY(markArrives(QStringLiteral("ready")));
}

void TestBridgeBound::cleanup()
{
    delete m_view;
    m_view = nullptr;
    m_bridge = nullptr;
}

QString TestBridgeBound::runScript(const QString &source)
{
    auto answer = std::make_shared<QVariant>();
    auto answered = std::make_shared<bool>(false);
    m_view->page()->runJavaScript(source, [answer, answered](const QVariant &result) {
        *answer = result;
        *answered = true;
    });
    // An empty answer fails the caller's comparison.
    if (!QTest::qWaitFor([answered] { return *answered; }, callTimeout))
        return QStringLiteral("no answer");
    return answer->toString();
}

bool TestBridgeBound::markArrives(const QString &text)
{
    runScript(QStringLiteral("webBridgeReady.then(function () { bound.mark('%1'); }); 'asked'")
                  .arg(text));
    return QTest::qWaitFor([this, text] { return m_bridge->marks.contains(text); }, callTimeout);
}

QList<qint64> TestBridgeBound::refusedSizes(const TestLog::LogLines &lines) const
{
    static const QRegularExpression size(
        QStringLiteral("^refused a call of (\\d+) characters to the published objects"));
    QList<qint64> sizes;
    for (const QString &line : lines.lines) {
        const QRegularExpressionMatch match = size.match(line);
        if (match.hasMatch())
            sizes << match.captured(1).toLongLong();
    }
    return sizes;
}

int TestBridgeBound::takeIndex() const
{
    return BoundBridge::staticMetaObject.indexOfMethod("take(QString)");
}

void TestBridgeBound::callsOverTheBoundAreRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<qint64>("length");

    // The published object's own method, and the transport at once.
    for (const char *way : {"objects", "transport"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, just over").arg(QLatin1String(way))))
            << QString::fromLatin1(way) << bound + 1;
        QTest::newRow(qPrintable(QStringLiteral("%1, well over").arg(QLatin1String(way))))
            << QString::fromLatin1(way) << 4 * bound;
    }
    // Ways around the guard of the transport's send, each just over.
    for (const char *way : {"deleted send", "prototypes", "replaced calls", "descriptors",
                            "text object", "frame", "kept"})
        QTest::newRow(way) << QString::fromLatin1(way) << bound + 1;
}

void TestBridgeBound::callsOverTheBoundAreRefused()
{
    QFETCH(QString, way);
    QFETCH(qint64, length);

    TestLog::LogLines refusals(QStringLiteral("refused a call of"));
    QSignalSpy refused(m_view->webPage(), &OruWebPage::bridgeCallRefused);
    const QString answer = runScript(
        QStringLiteral("tryCall('%1', %2, %3)").arg(way).arg(length).arg(takeIndex()));
    QVERIFY2(answer.startsWith(QLatin1String("sent ")), qPrintable(answer));
    const qint64 sent = answer.mid(5).toLongLong();
    QVERIFY(markArrives(QStringLiteral("after")));
    // Nothing but the small probe of one way reached the object.
    for (const qint64 taken : qAsConst(m_bridge->lengths))
        QVERIFY2(taken < 16, qPrintable(QString::number(taken)));
    // The console line of the refusal travels apart from the channel.
    QTRY_COMPARE_WITH_TIMEOUT(refusedSizes(refusals).size(), 1, callTimeout);
    const qint64 size = refusedSizes(refusals).first();
    // The whole message is counted: the text, its call's name and ids.
    QVERIFY2(size >= length && size < length + 200, qPrintable(QString::number(size)));
    if (way != QLatin1String("objects"))
        QCOMPARE(size, sent);
    QVERIFY2(refusals.lines.first().contains(QString::number(bound)),
             qPrintable(refusals.lines.first()));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toLongLong(), size);
}

void TestBridgeBound::callsUnderTheBoundArrive_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<qint64>("length");

    // The message is a few dozen characters longer than its text.
    QTest::newRow("objects, just under") << QStringLiteral("objects") << bound - 200;
    QTest::newRow("transport, just under") << QStringLiteral("transport") << bound - 200;
    QTest::newRow("transport, small") << QStringLiteral("transport") << qint64(3);
    QTest::newRow("objects, the largest image") << QStringLiteral("objects") << largestImage;
}

void TestBridgeBound::callsUnderTheBoundArrive()
{
    QFETCH(QString, way);
    QFETCH(qint64, length);

    TestLog::LogLines refusals(QStringLiteral("refused a call of"));
    const QString answer = runScript(
        QStringLiteral("tryCall('%1', %2, %3)").arg(way).arg(length).arg(takeIndex()));
    QVERIFY2(answer.startsWith(QLatin1String("sent ")), qPrintable(answer));
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->lengths, QList<qint64>{length}, callTimeout);
    QVERIFY(markArrives(QStringLiteral("after")));
    QVERIFY2(refusals.lines.isEmpty(), qPrintable(refusals.lines.join(QLatin1Char('\n'))));
}

void TestBridgeBound::channelGivenAgainStaysGuarded_data()
{
    QTest::addColumn<QString>("before");

    QTest::newRow("as installed") << QStringLiteral("noteTransport()");
    QTest::newRow("holder replaced") << QStringLiteral("replaceHolder()");
}

// The engine installs a new transport when the host gives a document its
// channel again; the document may have put an object of its own there.
void TestBridgeBound::channelGivenAgainStaysGuarded()
{
    QFETCH(QString, before);

    OruWebPage *page = m_view->webPage();
    QWebChannel *channel = page->bridgeChannel();
    QVERIFY(channel);
    page->setBridgeChannel(nullptr);
    QVERIFY(!runScript(before).isEmpty());
    page->setBridgeChannel(channel);
    QVERIFY(QTest::qWaitFor(
        [this] {
            return runScript(QStringLiteral("transportCameBack()")) == QLatin1String("true");
        },
        loadTimeout));

    TestLog::LogLines refusals(QStringLiteral("refused a call of"));
    const QString answer = runScript(
        QStringLiteral("tryCall('transport', %1, %2)").arg(bound + 1).arg(takeIndex()));
    QVERIFY2(answer.startsWith(QLatin1String("sent ")), qPrintable(answer));
    QTRY_COMPARE_WITH_TIMEOUT(refusedSizes(refusals), QList<qint64>{answer.mid(5).toLongLong()},
                              callTimeout);
    // The new transport still carries calls under the bound.
    const QString small = runScript(QStringLiteral("tryCall('transport', 5, %1)").arg(takeIndex()));
    QVERIFY2(small.startsWith(QLatin1String("sent ")), qPrintable(small));
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->lengths, QList<qint64>{5}, callTimeout);
}

void TestBridgeBound::forgedNoticesAreReadStrictly_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("size");

    const QString mark = QStringLiteral("\\x01oru-bridge-call-refused:");
    QTest::newRow("over the bound") << mark + QString::number(bound + 7) << bound + 7;
    QTest::newRow("under the bound") << mark + QString::number(bound) << qint64(-1);
    QTest::newRow("not a number") << mark + QStringLiteral("12e9") << qint64(-1);
    QTest::newRow("leading zero") << mark + QStringLiteral("0") + QString::number(bound + 1)
                                  << qint64(-1);
    QTest::newRow("too many digits") << mark + QStringLiteral("1234567890123456") << qint64(-1);
    QTest::newRow("text after it")
        << mark + QString::number(bound + 1) + QStringLiteral(" x") << qint64(-1);
}

// A page can write the notice itself: at most a refused line for a call
// that never came, and only one the guard could have written.
void TestBridgeBound::forgedNoticesAreReadStrictly()
{
    QFETCH(QString, line);
    QFETCH(qint64, size);

    QSignalSpy refused(m_view->webPage(), &OruWebPage::bridgeCallRefused);
    QSignalSpy console(m_view->webPage(), &OruWebPage::consoleMessage);
    runScript(QStringLiteral("console.log('%1'); console.log('end'); 'logged'").arg(line));
    QTRY_VERIFY_WITH_TIMEOUT(!console.isEmpty() && console.last().at(1) == QStringLiteral("end"),
                             loadTimeout);
    if (size < 0) {
        QCOMPARE(refused.count(), 0);
        QCOMPARE(console.count(), 2);
        return;
    }
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toLongLong(), size);
    // The notice is no console message of the page's.
    QCOMPARE(console.count(), 1);
}

QTEST_MAIN(TestBridgeBound)
#include "tst_bridgebound.moc"
