// A cloud disk page whose server is away: the notice over it, its look at
// the screen's density and for screen readers, the retries while it is
// shown, and the page back once the server is. CTest runs the notice's look
// again at 200 % and 300 % (QT_SCALE_FACTOR).

#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddiskwidget.h"
#include "cloudretryseries.h"
#include "densityimages.h"
#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"
#include "testhttpserver.h"
#include "testlog.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

namespace {

const QString kDiskPage = QStringLiteral("panel-page.html");
// A bound, not a pause: a machine busy with other builds may take long.
const int kLoadTimeout = 60000;
// Retries in tests wait a fiftieth of the real pauses: 40 ms for the first.
const qreal kShortPauses = 0.02;
// Pauses no test outlasts, for cases where no retry of the series may come.
const qreal kEndlessPauses = 1000.0;
const QRgb kNoticeFill = qRgb(0x40, 0x42, 0x4b);
// Colour distance within which a pixel counts as the expected one.
const int kTolerance = 6;

QString accessibleName(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The fields of the plugin's event lines of one kind about the page of the
// school's disk (the first tab).
QList<QJsonObject> eventsOf(const TestLog::LogLines &log, const QString &kind)
{
    QList<QJsonObject> events;
    for (const QString &line : log.startingWith(kind + QLatin1Char(' '))) {
        const QJsonObject event =
            QJsonDocument::fromJson(line.mid(kind.size() + 1).toUtf8()).object();
        const QUrlQuery query(QUrl(event.value(QStringLiteral("url")).toString()));
        if (query.queryItemValue(QStringLiteral("type")).toInt() == int(COMPANY_CLOUD_DISK))
            events << event;
    }
    return events;
}

// The retries of the series (those that waited a pause), in order.
QList<QJsonObject> seriesRetries(const TestLog::LogLines &log)
{
    QList<QJsonObject> found;
    for (const QJsonObject &event : eventsOf(log, QStringLiteral("retry"))) {
        if (event.contains(QStringLiteral("delayMs")))
            found << event;
    }
    return found;
}

} // namespace

using namespace CloudDiskPageTest;
using namespace DensityImages;

class TestUnreachablePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void noticeCoversFailedPage();
    void retriesWaitTheStatedPauses();
    void hiddenPageIsNotRetried();
    void pageComesBackWithItsServer();
    void retriesAtOnce_data();
    void retriesAtOnce();
    void serverAnswersAreThePagesBusiness_data();
    void serverAnswersAreThePagesBusiness();
    void noticeInChinese();

private:
    // The panel over the disk's page address, shown, its retries' pauses
    // scaled; the first tab (the school's disk) is current.
    // beforeLoading runs once the panel is made, before its pages load.
    void openPanel(const QUrl &page, qreal pauseScale,
                   const std::function<void()> &beforeLoading = nullptr);
    CloudDiskWidget *page(int index) const
    {
        return qobject_cast<CloudDiskWidget *>(m_panel->findChild<QTabWidget *>()->widget(index));
    }
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    static PageUnreachableNotice *noticeOf(CloudDiskWidget *page)
    {
        return page->findChild<PageUnreachableNotice *>();
    }
    static CloudRetrySeries *retriesOf(CloudDiskWidget *page)
    {
        return page->findChild<CloudRetrySeries *>();
    }
    // The server's address whether it listens or not.
    QUrl serverPage(const QString &file) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(file));
    }
    QUrl stoppedServerPage() const { return serverPage(kDiskPage); }

    QTemporaryDir m_settingsDir;
    QScopedPointer<TestHttp::LocalHttpServer> m_server;
    quint16 m_port = 0;
    QScopedPointer<TestLog::LogLines> m_events;
    QScopedPointer<CloudDiskTabWidget> m_panel;
    int m_scale = 1;
};

void TestUnreachablePage::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    OruSettings::instance()->setUiLocaleLang(QLocale(QLocale::English, QLocale::UnitedStates));
    const int asked = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    m_scale = asked > 0 ? asked : 1;
}

void TestUnreachablePage::init()
{
    resetHost(QString());
    // The server is known by its port, then stopped: the school's server away.
    m_server.reset(new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR)));
    QVERIFY(m_server->start());
    m_port = m_server->serverPort();
    m_server->close();
    m_events.reset(new TestLog::LogLines(QString(), {QtWarningMsg}));
}

// What the tests stored is written while its folder is there: the settings
// outlive the test object, and a write at exit would make the folder again.
void TestUnreachablePage::cleanupTestCase()
{
    OruSettings::instance()->sync();
}

void TestUnreachablePage::cleanup()
{
    m_panel.reset();
    m_events.reset();
    m_server.reset();
}

void TestUnreachablePage::openPanel(const QUrl &pageUrl, qreal pauseScale,
                                    const std::function<void()> &beforeLoading)
{
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(pageUrl.toString());
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_panel->resize(400, 300);
    m_panel->move(0, 0);
    for (int i = 0; i < 2; ++i)
        retriesOf(page(i))->setRetryPauseScale(pauseScale);
    if (beforeLoading)
        beforeLoading();
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
}

void TestUnreachablePage::noticeCoversFailedPage()
{
    openPanel(stoppedServerPage(), kEndlessPauses);
    CloudDiskWidget *shown = page(0);
    PageUnreachableNotice *notice = noticeOf(shown);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kLoadTimeout);
    QTRY_VERIFY(retriesOf(shown)->isRetryWaiting());
    // The engine's error document is still the view's page underneath.
    QVERIFY(!viewOf(shown)->isLoadedFinished());
    QCOMPARE(notice->geometry(), shown->rect());

    const QList<QJsonObject> failures = eventsOf(*m_events, QStringLiteral("loadFailed"));
    QVERIFY(!failures.isEmpty());
    QCOMPARE(QUrl(failures.first().value(QStringLiteral("url")).toString()).port(), int(m_port));
    QCOMPARE(failures.first().value(QStringLiteral("error")).toString(),
             QStringLiteral("net::ERR_CONNECTION_REFUSED"));
    QCOMPARE(failures.first().value(QStringLiteral("code")).toInt(), -102);

    // Every part is named for a screen reader; the texts are the ones shown.
    QLabel *title = notice->findChild<QLabel *>(QStringLiteral("noticeTitle"));
    QLabel *message = notice->findChild<QLabel *>(QStringLiteral("noticeMessage"));
    QLabel *error = notice->findChild<QLabel *>(QStringLiteral("noticeError"));
    QLabel *icon = notice->findChild<QLabel *>(QStringLiteral("noticeIcon"));
    QPushButton *retry = notice->findChild<QPushButton *>(QStringLiteral("noticeRetry"));
    QVERIFY(title && message && error && icon && retry);
    QCOMPARE(title->text(), QStringLiteral("Company CloudDisk"));
    const QString said = QStringLiteral("The school's cloud disk cannot be reached");
    const QString details = QStringLiteral(
        "Details: the server refused the connection (ERR_CONNECTION_REFUSED)");
    QCOMPARE(message->text(), said);
    QCOMPARE(error->text(), details);
    QCOMPARE(accessibleName(notice), said);
    QCOMPARE(accessibleName(title), QStringLiteral("Company CloudDisk"));
    QCOMPARE(accessibleName(message), said);
    QCOMPARE(accessibleName(error), details);
    QCOMPARE(accessibleName(icon), QStringLiteral("No connection"));
    QCOMPARE(accessibleName(retry), QStringLiteral("Retry"));
    for (QWidget *part : {static_cast<QWidget *>(title), static_cast<QWidget *>(message),
                          static_cast<QWidget *>(error), static_cast<QWidget *>(retry)})
        QVERIFY2(part->isVisible() && notice->rect().contains(part->geometry()),
                 qPrintable(part->objectName()));

    // The notice in the panel's fill, with the image made for the density
    // where the layout puts it, pixel for pixel.
    const QImage shot = m_panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shot.size(), m_panel->size() * m_scale);
    const QPoint noticeOrigin = notice->mapTo(m_panel.data(), QPoint(0, 0)) * m_scale;
    QCOMPARE(shot.pixel(noticeOrigin + QPoint(1, 1)), kNoticeFill);
    const QString image = QStringLiteral(":/clouddisk/images/unreachable.png");
    const QImage dense(densityFile(image, m_scale));
    QCOMPARE(dense.size(), QImage(image).size() * m_scale);
    const QRect iconRect = icon->contentsRect();
    const QSize logical = dense.size() / m_scale;
    const QPoint iconOrigin = (icon->mapTo(m_panel.data(), iconRect.topLeft()) +
                               QPoint((iconRect.width() - logical.width()) / 2,
                                      (iconRect.height() - logical.height()) / 2)) *
        m_scale;
    const QImage drawn = shot.copy(QRect(iconOrigin, dense.size()));
    const QImage expected = composed(dense, kNoticeFill);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (!near(drawn.pixel(x, y), expected.pixel(x, y), kTolerance))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);

    // For the documentation: CLASSROOM_SHOT_DIR=DIR keeps the panel's picture.
    const QString shotDir = qEnvironmentVariable("CLASSROOM_SHOT_DIR");
    if (!shotDir.isEmpty())
        QVERIFY(shot.save(
            QDir(shotDir).filePath(QStringLiteral("unreachable-notice-%1x.png").arg(m_scale))));
}

void TestUnreachablePage::retriesWaitTheStatedPauses()
{
    QElapsedTimer clock;
    clock.start();
    QList<qint64> failedAt;
    QList<qint64> startedAt;
    // Every load of the shown page from the first one on.
    openPanel(stoppedServerPage(), kShortPauses, [&] {
        OruWebView *view = viewOf(page(0));
        connect(view, &OruWebView::loadFailed, view, [&] { failedAt << clock.elapsed(); });
        connect(view, &QWebEngineView::loadStarted, view, [&] { startedAt << clock.elapsed(); });
    });

    const int retries = 7;
    QTRY_VERIFY_WITH_TIMEOUT(seriesRetries(*m_events).size() >= retries, 60000);
    QList<int> pauses;
    QList<int> attempts;
    for (const QJsonObject &event : seriesRetries(*m_events).mid(0, retries)) {
        pauses << event.value(QStringLiteral("delayMs")).toInt();
        attempts << event.value(QStringLiteral("attempt")).toInt();
        QCOMPARE(QUrl(event.value(QStringLiteral("url")).toString()).port(), int(m_port));
    }
    // 2, 4, 8, 16, 32 s and then every 60 s, each a fiftieth here.
    QCOMPARE(pauses, (QList<int>{40, 80, 160, 320, 640, 1200, 1200}));
    QCOMPARE(attempts, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(CloudRetrySeries::retryPauseMs(1), 2000);
    QCOMPARE(CloudRetrySeries::retryPauseMs(5), 32000);
    QCOMPARE(CloudRetrySeries::retryPauseMs(6), 60000);
    QCOMPARE(CloudRetrySeries::retryPauseMs(100), 60000);

    // Each retry's load started no sooner than its pause after the failure
    // before it (timers may fire a little early, never by a tenth). The
    // last retry's load may still be on its way to start.
    QVERIFY(failedAt.size() >= retries);
    QTRY_VERIFY_WITH_TIMEOUT(startedAt.last() >= failedAt.at(retries - 1), kLoadTimeout);
    for (int i = 0; i < retries; ++i) {
        const qint64 failed = failedAt.at(i);
        qint64 next = -1;
        for (qint64 started : startedAt) {
            if (started >= failed) {
                next = started;
                break;
            }
        }
        QVERIFY2(next >= 0, qPrintable(QString::number(i)));
        QVERIFY2(next - failed >= pauses.at(i) * 9 / 10,
                 qPrintable(QStringLiteral("retry %1 after %2 ms, its pause is %3 ms")
                                .arg(i + 1)
                                .arg(next - failed)
                                .arg(pauses.at(i))));
    }
    // The hidden tab's page failed too, and waits to be shown.
    QVERIFY(m_events->startingWith(QStringLiteral("retry")).size() ==
            eventsOf(*m_events, QStringLiteral("retry")).size());
    QVERIFY(noticeOf(page(1))->isVisibleTo(page(1)));
    QVERIFY(!retriesOf(page(1))->isRetryWaiting());
}

void TestUnreachablePage::hiddenPageIsNotRetried()
{
    openPanel(stoppedServerPage(), kShortPauses);
    CloudDiskWidget *shown = page(0);
    QTRY_VERIFY_WITH_TIMEOUT(seriesRetries(*m_events).size() >= 2, kLoadTimeout);
    QSignalSpy starts(viewOf(shown), &QWebEngineView::loadStarted);

    const auto waitsHidden = [&](const std::function<void()> &hide) {
        // Hidden in a pause of the series, between two loads.
        QTRY_VERIFY_WITH_TIMEOUT(retriesOf(shown)->isRetryWaiting(), kLoadTimeout);
        hide();
        QVERIFY(!retriesOf(shown)->isRetryWaiting());
        // Nothing comes for longer than the longest pause of this series.
        const int before = starts.count();
        const int retriesBefore = eventsOf(*m_events, QStringLiteral("retry")).size();
        QTest::qWait(int(CloudRetrySeries::retryPauseMs(6) * kShortPauses * 2));
        QCOMPARE(starts.count(), before);
        QVERIFY2(
            eventsOf(*m_events, QStringLiteral("retry")).size() == retriesBefore,
            qPrintable(m_events->startingWith(QStringLiteral("retry")).join(QLatin1Char('\n'))));
    };
    const auto retriedAtOnceWhenShown = [&]() {
        const int before = starts.count();
        QTRY_VERIFY_WITH_TIMEOUT(starts.count() > before, kLoadTimeout);
        const QJsonObject last = eventsOf(*m_events, QStringLiteral("retry")).last();
        QCOMPARE(last.value(QStringLiteral("reason")).toString(), QStringLiteral("shown"));
        // The series starts again from its first pause.
        const int seriesBefore = seriesRetries(*m_events).size();
        QTRY_VERIFY_WITH_TIMEOUT(seriesRetries(*m_events).size() > seriesBefore, kLoadTimeout);
        QCOMPARE(seriesRetries(*m_events).at(seriesBefore).value(QStringLiteral("attempt")).toInt(),
                 1);
    };

    // The panel hidden, then shown again.
    waitsHidden([this] { m_panel->hide(); });
    if (QTest::currentTestFailed())
        return;
    m_panel->show();
    retriedAtOnceWhenShown();
    if (QTest::currentTestFailed())
        return;

    // Another tab chosen, then this one again.
    QTabWidget *tabs = m_panel->findChild<QTabWidget *>();
    waitsHidden([tabs] { tabs->setCurrentIndex(1); });
    if (QTest::currentTestFailed())
        return;
    tabs->setCurrentIndex(0);
    retriedAtOnceWhenShown();
}

void TestUnreachablePage::pageComesBackWithItsServer()
{
    openPanel(stoppedServerPage(), kShortPauses);
    CloudDiskWidget *shown = page(0);
    QTRY_VERIFY_WITH_TIMEOUT(seriesRetries(*m_events).size() >= 3, kLoadTimeout);
    QVERIFY(noticeOf(shown)->isVisible());

    // The server back on its address: the next retry finds it.
    QVERIFY(m_server->start(m_port));
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(shown)->isLoadedFinished(), kLoadTimeout);
    QVERIFY(!m_server->requestsFor(kDiskPage).isEmpty());
    QVERIFY(!noticeOf(shown)->isVisible());
    QVERIFY(!retriesOf(shown)->isRetryWaiting());
    QCOMPARE(evaluate(viewOf(shown)->page(), QStringLiteral("document.title")).toString(),
             QStringLiteral("cloud disk page"));

    // And stays: no retry follows a page that is back.
    const int retries = eventsOf(*m_events, QStringLiteral("retry")).size();
    const int requests = m_server->requests.size();
    QTest::qWait(int(CloudRetrySeries::retryPauseMs(6) * kShortPauses * 2));
    QCOMPARE(eventsOf(*m_events, QStringLiteral("retry")).size(), retries);
    QCOMPARE(m_server->requests.size(), requests);
}

void TestUnreachablePage::retriesAtOnce_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Retry button") << QStringLiteral("retry");
    QTest::newRow("panel's Reload") << QStringLiteral("reload");
    QTest::newRow("host reconnected") << QStringLiteral("reconnected");
    QTest::newRow("disk refreshed") << QStringLiteral("refresh");
}

void TestUnreachablePage::retriesAtOnce()
{
    QFETCH(QString, trigger);

    openPanel(stoppedServerPage(), kShortPauses);
    CloudDiskWidget *shown = page(0);
    CloudRetrySeries *retries = retriesOf(shown);
    // A few retries into the series, then a pause longer than the test.
    QTRY_VERIFY_WITH_TIMEOUT(seriesRetries(*m_events).size() >= 2, kLoadTimeout);
    retries->setRetryPauseScale(kEndlessPauses);
    QTRY_VERIFY_WITH_TIMEOUT(retries->isRetryWaiting() && retries->nextRetryAttempt() >= 3 &&
                                 noticeOf(shown)->isEnabled(),
                             kLoadTimeout);
    QSignalSpy starts(viewOf(shown), &QWebEngineView::loadStarted);
    QSignalSpy failed(viewOf(shown), &OruWebView::loadFailed);

    if (trigger == QLatin1String("retry")) {
        QTest::mouseClick(noticeOf(shown)->findChild<QPushButton *>(QStringLiteral("noticeRetry")),
                          Qt::LeftButton);
    } else if (trigger == QLatin1String("reload")) {
        QTest::mouseClick(m_panel->findChild<QPushButton *>(QStringLiteral("reloadBtn")),
                          Qt::LeftButton);
    } else if (trigger == QLatin1String("reconnected")) {
        OruEngine::CoreEngine::instance()->raiseBasicReconnected();
    } else {
        OruEngine::CoreEngine::instance()->raiseRefreshCloudDisk(COMPANY_CLOUD_DISK);
    }
    QTRY_VERIFY_WITH_TIMEOUT(starts.count() == 1, kLoadTimeout);
    const QJsonObject last = eventsOf(*m_events, QStringLiteral("retry")).last();
    QCOMPARE(last.value(QStringLiteral("reason")).toString(), trigger);
    QCOMPARE(QUrl(last.value(QStringLiteral("url")).toString()).port(), int(m_port));

    // That load fails too: the series begins again with its first pause.
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, kLoadTimeout);
    QVERIFY(retries->isRetryWaiting());
    QCOMPARE(retries->nextRetryAttempt(), 1);
    QVERIFY(noticeOf(shown)->isVisible());
}

void TestUnreachablePage::serverAnswersAreThePagesBusiness_data()
{
    QTest::addColumn<QString>("file");
    // A page that loads and says its own error. (A server's error status is
    // covered by the notice: tst_pagefailures.)
    QTest::newRow("page's own error text") << QStringLiteral("own-error.html");
}

void TestUnreachablePage::serverAnswersAreThePagesBusiness()
{
    QFETCH(QString, file);
    QVERIFY(m_server->start(m_port));
    openPanel(serverPage(file), kShortPauses);
    CloudDiskWidget *shown = page(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsFor(file).isEmpty(), kLoadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!viewOf(shown)->url().isEmpty() &&
                                 evaluate(viewOf(shown)->page(), QStringLiteral("1 + 1")).toInt() ==
                                     2,
                             kLoadTimeout);
    // Longer than the first pause of the series: no retry, no notice.
    QTest::qWait(int(CloudRetrySeries::retryPauseMs(3) * kShortPauses * 2));
    QVERIFY(!noticeOf(shown)->isVisible());
    QVERIFY(!retriesOf(shown)->isRetryWaiting());
    QVERIFY(eventsOf(*m_events, QStringLiteral("loadFailed")).isEmpty());
    QVERIFY(eventsOf(*m_events, QStringLiteral("retry")).isEmpty());
    // One load for each tab, none again.
    QCOMPARE(m_server->requestsFor(file).size(), 2);
}

void TestUnreachablePage::noticeInChinese()
{
    QTranslator translator;
    QVERIFY(
        translator.load(QStringLiteral(CLASSROOM_BUILD_DIR "/translations/classroom_zh_CN.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    OruSettings::instance()->setUiLocaleLang(QLocale(QLocale::Chinese, QLocale::China));
    openPanel(stoppedServerPage(), kEndlessPauses);
    PageUnreachableNotice *notice = noticeOf(page(0));
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kLoadTimeout);

    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("noticeTitle"))->text(),
             QString::fromUtf8("机构云盘"));
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("noticeMessage"))->text(),
             QString::fromUtf8("无法连接学校的云盘"));
    QPushButton *retry = notice->findChild<QPushButton *>(QStringLiteral("noticeRetry"));
    QCOMPARE(retry->text(), QString::fromUtf8("重试"));
    QCOMPARE(accessibleName(retry), QString::fromUtf8("重试"));
    QCOMPARE(accessibleName(notice), QString::fromUtf8("无法连接学校的云盘"));
    QCOMPARE(accessibleName(notice->findChild<QLabel *>(QStringLiteral("noticeIcon"))),
             QString::fromUtf8("无网络连接"));
    // The engine's code stays as it is, after the words for it.
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("noticeError"))->text(),
             QString::fromUtf8("详细信息：服务器拒绝了连接（ERR_CONNECTION_REFUSED）"));

    m_panel.reset();
    QCoreApplication::removeTranslator(&translator);
    OruSettings::instance()->setUiLocaleLang(QLocale(QLocale::English, QLocale::UnitedStates));
}

int main(int argc, char **argv)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // As the host sets it: Qt 5 draws "@Nx" images only with this attribute.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    TestUnreachablePage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unreachablepage.moc"
