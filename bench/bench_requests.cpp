// What a request from the page costs: the bridge's slot, the widget's checks,
// its log line, the request signal and the close policy, up to a receiver of
// the signal. Results only; nothing here passes or fails on time.

#include "clouddiskwidget.h"
#include "cloudwebbridge.h"
#include "orusettings.h"
#include "oruwebview.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QtTest>

namespace {

// The log lines are composed as usual, but not written anywhere.
void dropInfo(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

class BenchRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void thirdPartyFile();
    void pptId();
    void lessonInfo();
    void imageData_data();
    void imageData();
    void scriptRoundTrip();

private:
    QTemporaryDir m_dir;
    CloudDiskWidget *m_widget = nullptr;
    CloudWebBridge *m_bridge = nullptr;
};

void BenchRequests::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    qInstallMessageHandler(dropInfo);
    m_widget = new CloudDiskWidget(nullptr);
    m_bridge = m_widget->findChild<CloudWebBridge *>();
    QVERIFY(m_bridge);
    // Loaded here once: QtTest may run a benchmark function several times over,
    // and a reload would drop the calls made meanwhile.
    OruWebView *view = m_widget->findChild<OruWebView *>();
    QVERIFY(view);
    view->loadHtml(
        QUrl::fromLocalFile(QStringLiteral(BENCH_DATA_DIR "/bench-page.html")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("bridge ready"), 20000);
}

void BenchRequests::cleanupTestCase()
{
    delete m_widget;
    qInstallMessageHandler(nullptr);
}

void BenchRequests::thirdPartyFile()
{
    QSignalSpy requests(m_widget, &CloudDiskWidget::thirdPartyShowRequested);
    QBENCHMARK
    {
        m_bridge->getThirdPartyFile(QStringLiteral("g1"), QStringLiteral("Game"),
                                    QStringLiteral("app://game"), QStringLiteral("games/g1.zip"),
                                    QStringLiteral("800x600,1024x768,1280x720"));
    }
    QVERIFY(!requests.isEmpty());
}

void BenchRequests::pptId()
{
    QSignalSpy requests(m_widget, &CloudDiskWidget::pptShowRequested);
    QBENCHMARK
    {
        m_bridge->getPptId(QStringLiteral("s1"), QStringLiteral("Deck"), QStringLiteral("1280"),
                           QStringLiteral("720"), QStringLiteral("12"));
    }
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().at(2).toSize(), QSize(640, 360));
}

void BenchRequests::lessonInfo()
{
    QString info;
    QBENCHMARK
    {
        info = m_bridge->lessonInfo();
    }
    QVERIFY(info.contains(QLatin1String("\"identity\"")));
}

void BenchRequests::imageData_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("1 MB") << (1 << 20);
    QTest::newRow("4 MB") << (4 << 20);
}

// The whole image travels as text and is written to the entry log.
void BenchRequests::imageData()
{
    QFETCH(int, bytes);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    const QString data = prefix + QString(bytes - prefix.size(), QLatin1Char('A'));
    QSignalSpy requests(m_widget, &CloudDiskWidget::imageShowRequested);
    QBENCHMARK
    {
        m_bridge->openImgViewer(data);
    }
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().at(0).toString().size(), bytes);
}

// The real road from a page's script through the web channel.
void BenchRequests::scriptRoundTrip()
{
    OruWebView *view = m_widget->findChild<OruWebView *>();
    // Each call returns to the event loop as soon as its request arrives; the
    // wake-up timer only bounds the wait for a lost one.
    int received = 0;
    QEventLoop loop;
    connect(m_widget, &CloudDiskWidget::pdfShowRequested, &loop, [&received, &loop]() {
        ++received;
        loop.quit();
    });
    QTimer wake;
    connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    wake.start(100);
    QBENCHMARK
    {
        const int expected = received + 1;
        view->page()->runJavaScript(
            QStringLiteral("myCloudDiskWindow.getPdfFile('p1', 'Book.pdf', 'pdf/p1.pdf')"));
        QElapsedTimer waited;
        waited.start();
        while (received < expected && waited.elapsed() < 5000)
            loop.exec();
        QCOMPARE(received, expected);
    }
}

QTEST_MAIN(BenchRequests)
#include "bench_requests.moc"
