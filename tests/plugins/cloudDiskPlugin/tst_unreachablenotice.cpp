// What the notice over an unreachable page tells a teacher: what happened
// in words, that the page is tried again by itself and when, the engine's
// code in a details line, in English and in Chinese; and that every text
// stands out from its background by 4.5:1, measured from the drawn pixels.
// CTest runs the contrast again at 200 % and 300 % (QT_SCALE_FACTOR).

#include "clouddiskpagetest.h"
#include "clouddiskwidget.h"
#include "cloudretryseries.h"
#include "orusettings.h"
#include "pageunreachablenotice.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <cmath>

namespace {

const int kLoadTimeout = 60000;
// The least contrast for text of the sizes the notice uses.
const double kLeastContrast = 4.5;

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
        0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of the area is its background; the text's colour is
// the one that stands out most from it (a glyph's stem is drawn in the full
// colour, its edges blend into the background).
struct Measured
{
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 0;
    int textPixels = 0;
};

Measured measure(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    Measured found;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            found.background = it.key();
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), found.background);
        if (it.key() != found.background)
            found.textPixels += it.value();
        if (ratio > found.ratio) {
            found.ratio = ratio;
            found.text = it.key();
        }
    }
    return found;
}

int shownSeconds(const QString &countdown)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+)")).match(countdown);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestUnreachableNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void saysWhatHappened_data();
    void saysWhatHappened();
    void countsDownToTheNextTry();
    void countsDownWithTheRetries();
    void textsStandOut_data();
    void textsStandOut();

private:
    QLabel *label(const char *name) const
    {
        return m_notice->findChild<QLabel *>(QLatin1String(name));
    }
    // A notice over a page of its own, shown for the failure.
    void showNotice(const QString &error, int httpStatus);

    QTemporaryDir m_settingsDir;
    QScopedPointer<QWidget> m_page;
    PageUnreachableNotice *m_notice = nullptr;
    QScopedPointer<QTranslator> m_translator;
    int m_scale = 1;
};

void TestUnreachableNotice::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    const int asked = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    m_scale = asked > 0 ? asked : 1;
}

void TestUnreachableNotice::cleanup()
{
    m_page.reset();
    m_notice = nullptr;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.data());
        m_translator.reset();
    }
}

void TestUnreachableNotice::showNotice(const QString &error, int httpStatus)
{
    m_page.reset(new QWidget);
    m_page->resize(400, 300);
    m_notice = new PageUnreachableNotice(m_page.data());
    m_notice->setTitle(QStringLiteral("Company CloudDisk"));
    m_notice->showFailure(error, httpStatus);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.data()));
}

void TestUnreachableNotice::saysWhatHappened_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");

    // A connection that cannot be made: the server is not there to answer.
    QTest::newRow("refused") << "en"
                             << "net::ERR_CONNECTION_REFUSED" << 0
                             << "The school's cloud disk cannot be reached"
                             << "Details: the server refused the connection "
                                "(ERR_CONNECTION_REFUSED)";
    QTest::newRow("connection failed")
        << "en"
        << "net::ERR_CONNECTION_FAILED" << 0 << "The school's cloud disk cannot be reached"
        << "Details: the connection failed "
           "(ERR_CONNECTION_FAILED)";
    // A server that was reached but broke off, or gave no answer, or silence.
    QTest::newRow("reset") << "en"
                           << "net::ERR_CONNECTION_RESET" << 0
                           << "The school's cloud disk does not answer"
                           << "Details: the connection was broken off (ERR_CONNECTION_RESET)";
    QTest::newRow("empty answer") << "en"
                                  << "net::ERR_EMPTY_RESPONSE" << 0
                                  << "The school's cloud disk does not answer"
                                  << "Details: the server sent no answer (ERR_EMPTY_RESPONSE)";
    QTest::newRow("timed out") << "en"
                               << "net::ERR_CONNECTION_TIMED_OUT" << 0
                               << "The school's cloud disk does not answer"
                               << "Details: the server took too long to answer "
                                  "(ERR_CONNECTION_TIMED_OUT)";
    QTest::newRow("unknown name") << "en"
                                  << "net::ERR_NAME_NOT_RESOLVED" << 0
                                  << "The school's cloud disk cannot be reached"
                                  << "Details: the server's name is not known "
                                     "(ERR_NAME_NOT_RESOLVED)";
    QTest::newRow("no network") << "en"
                                << "net::ERR_INTERNET_DISCONNECTED" << 0
                                << "The school's cloud disk cannot be reached"
                                << "Details: this computer is not connected to a network "
                                   "(ERR_INTERNET_DISCONNECTED)";
    // A code the notice has no words for is shown as the engine gave it.
    QTest::newRow("unknown code") << "en"
                                  << "net::ERR_BLOCKED_BY_CLIENT" << 0
                                  << "The school's cloud disk cannot be reached"
                                  << "Details: net::ERR_BLOCKED_BY_CLIENT";
    QTest::newRow("no answer in time")
        << "en"
        << "no answer" << 0 << "The school's cloud disk does not answer"
        << "Details: the server did not answer in time (no answer)";
    QTest::newRow("hangs every time")
        << "en"
        << "the page does not respond" << 0 << "The cloud disk page does not respond"
        << "Details: the page does not respond";
    QTest::newRow("404") << "en"
                         << "" << 404 << "The cloud disk page was not found on the school's server"
                         << "Details: the server answered with status 404";
    QTest::newRow("500") << "en"
                         << "" << 500 << "The school's cloud disk cannot show the page just now"
                         << "Details: the server answered with status 500";
    QTest::newRow("403") << "en"
                         << "" << 403 << "The school's cloud disk does not show this page"
                         << "Details: the server answered with status 403";

    QTest::newRow("zh refused") << "zh_CN"
                                << "net::ERR_CONNECTION_REFUSED" << 0
                                << QString::fromUtf8("无法连接学校的云盘")
                                << QString::fromUtf8(
                                       "详细信息：服务器拒绝了连接（ERR_CONNECTION_REFUSED）");
    QTest::newRow("zh timed out") << "zh_CN"
                                  << "net::ERR_CONNECTION_TIMED_OUT" << 0
                                  << QString::fromUtf8("学校的云盘没有响应")
                                  << QString::fromUtf8(
                                         "详细信息：服务器响应超时（ERR_CONNECTION_TIMED_OUT）");
    QTest::newRow("zh unknown name")
        << "zh_CN"
        << "net::ERR_NAME_NOT_RESOLVED" << 0 << QString::fromUtf8("无法连接学校的云盘")
        << QString::fromUtf8("详细信息：无法识别服务器的名称（ERR_NAME_NOT_RESOLVED）");
    QTest::newRow("zh unknown code")
        << "zh_CN"
        << "net::ERR_BLOCKED_BY_CLIENT" << 0 << QString::fromUtf8("无法连接学校的云盘")
        << QString::fromUtf8("详细信息：net::ERR_BLOCKED_BY_CLIENT");
    QTest::newRow("zh 404") << "zh_CN"
                            << "" << 404 << QString::fromUtf8("学校的服务器上找不到云盘页面")
                            << QString::fromUtf8("详细信息：服务器返回状态码 404");
    QTest::newRow("zh 503") << "zh_CN"
                            << "" << 503 << QString::fromUtf8("学校的云盘暂时无法显示页面")
                            << QString::fromUtf8("详细信息：服务器返回状态码 503");
}

void TestUnreachableNotice::saysWhatHappened()
{
    QFETCH(QString, language);
    QFETCH(QString, error);
    QFETCH(int, httpStatus);
    QFETCH(QString, message);
    QFETCH(QString, details);

    const bool chinese = language == QLatin1String("zh_CN");
    if (chinese) {
        m_translator.reset(new QTranslator);
        QVERIFY(m_translator->load(
            QStringLiteral(CLASSROOM_BUILD_DIR "/translations/classroom_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(m_translator.data()));
    }
    showNotice(error, httpStatus);
    QCOMPARE(label("noticeMessage")->text(), message);
    QCOMPARE(m_notice->accessibleName(), message);
    QCOMPARE(label("noticeError")->text(), details);
    QVERIFY(label("noticeError")->isVisible());

    // That it tries again by itself, when, and that it is doing so now.
    m_notice->countDownTo(12000);
    const QString waiting = label("noticeCountdown")->text();
    m_notice->countDownTo(0);
    const QString now = label("noticeCountdown")->text();
    m_notice->countDownTo(-1);
    const QString later = label("noticeCountdown")->text();
    if (chinese) {
        QVERIFY2(waiting.startsWith(QString::fromUtf8("会自动重试。")), qPrintable(waiting));
        QVERIFY2(waiting.endsWith(QString::fromUtf8(" 秒后重试")), qPrintable(waiting));
        QCOMPARE(now, QString::fromUtf8("正在重试…"));
        QCOMPARE(later, QString::fromUtf8("页面会自动重试。"));
    } else {
        QVERIFY2(waiting.startsWith(QStringLiteral("It tries again by itself. Trying again in ")),
                 qPrintable(waiting));
        QVERIFY2(waiting.endsWith(QStringLiteral(" s")), qPrintable(waiting));
        QCOMPARE(now, QString::fromUtf8("Trying again now…"));
        QCOMPARE(later, QStringLiteral("The page is tried again by itself."));
    }
    QVERIFY(label("noticeCountdown")->isVisible());
}

void TestUnreachableNotice::countsDownToTheNextTry()
{
    showNotice(QStringLiteral("net::ERR_CONNECTION_REFUSED"), 0);
    // Whole seconds rounded up: the number shown lies between the seconds
    // left when it was read and those asked for.
    const int asked = 3500;
    QElapsedTimer clock;
    clock.start();
    m_notice->countDownTo(asked);
    const int first = shownSeconds(label("noticeCountdown")->text());
    const qint64 readAfter = clock.elapsed();
    QVERIFY2(first <= 4 && first >= int(std::ceil((asked - readAfter) / 1000.0)),
             qPrintable(label("noticeCountdown")->text()));

    // The number goes down by one, one by one, and ends in "now".
    QList<int> seen{first};
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QString text = label("noticeCountdown")->text();
            const int shown = shownSeconds(text);
            if (shown > 0 && shown != seen.last())
                seen << shown;
            return text == QString::fromUtf8("Trying again now…");
        }(),
        kLoadTimeout);
    for (int i = 1; i < seen.size(); ++i)
        QCOMPARE(seen.at(i), seen.at(i - 1) - 1);
    QVERIFY2(clock.elapsed() >= asked * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    // Nothing ticks once the try is under way.
    QVERIFY(!m_notice->findChild<QTimer *>(QStringLiteral("noticeCountdownTick"))->isActive());
}

void TestUnreachableNotice::countsDownWithTheRetries()
{
    // The school's server known by its port, then stopped.
    TestHttp::LocalHttpServer server{QStringLiteral(TEST_DATA_DIR)};
    QVERIFY(server.start());
    const quint16 port = server.serverPort();
    server.close();
    CloudDiskPageTest::resetHost(QStringLiteral("http://127.0.0.1:%1/panel-page.html").arg(port));

    QScopedPointer<CloudDiskWidget> page(new CloudDiskWidget(nullptr));
    page->resize(400, 300);
    CloudRetrySeries *retries = page->findChild<CloudRetrySeries *>();
    PageUnreachableNotice *notice = page->findChild<PageUnreachableNotice *>();
    QVERIFY(retries && notice);
    // Pauses long enough that the first one is still counting when read.
    retries->setRetryPauseScale(1000.0);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.data()));
    QElapsedTimer sinceLoad;
    sinceLoad.start();
    page->setCloudDiskType(COMPANY_CLOUD_DISK);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible() && retries->isRetryWaiting(), kLoadTimeout);

    QLabel *countdown = notice->findChild<QLabel *>(QStringLiteral("noticeCountdown"));
    QVERIFY(retries->nextRetryInMs() > 0);
    const int shown = shownSeconds(countdown->text());
    const qint64 waited = sinceLoad.elapsed();
    QVERIFY2(
        countdown->text().startsWith(QStringLiteral("It tries again by itself. Trying again in ")),
        qPrintable(countdown->text()));
    // The first pause, 2 s, a thousand times over, counted down from the
    // failure, which came after the load began.
    const int pauseSeconds = CloudRetrySeries::retryPauseMs(1);
    QVERIFY2(
        shown <= pauseSeconds && shown >= pauseSeconds - waited / 1000 - 1,
        qPrintable(QStringLiteral("%1 shown, %2 ms after the load began").arg(shown).arg(waited)));

    // The Retry button tries at once, and says so.
    QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("noticeRetry")),
                      Qt::LeftButton);
    QVERIFY(!retries->isRetryWaiting());
    QCOMPARE(retries->nextRetryInMs(), -1);
    QCOMPARE(countdown->text(), QString::fromUtf8("Trying again now…"));
    // Once that try has failed too, the series counts down again.
    QTRY_VERIFY_WITH_TIMEOUT(retries->isRetryWaiting(), kLoadTimeout);
    QVERIFY(shownSeconds(countdown->text()) > 0);

    // A hidden page is not tried until it is shown; the notice says no time.
    page->hide();
    QCOMPARE(countdown->text(), QStringLiteral("The page is tried again by itself."));
}

void TestUnreachableNotice::textsStandOut_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("state");
    for (const char *part : {"noticeTitle", "noticeMessage", "noticeCountdown", "noticeError"})
        QTest::newRow(part) << part << "";
    QTest::newRow("Retry") << "noticeRetry"
                           << "";
    QTest::newRow("Retry under the pointer") << "noticeRetry"
                                             << "hover";
    QTest::newRow("Retry disabled") << "noticeRetry"
                                    << "disabled";
}

void TestUnreachableNotice::textsStandOut()
{
    QFETCH(QString, part);
    QFETCH(QString, state);

    showNotice(QStringLiteral("net::ERR_CONNECTION_REFUSED"), 0);
    m_notice->countDownTo(12000);
    QWidget *shown = m_notice->findChild<QWidget *>(part);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    if (state == QLatin1String("hover")) {
        // The suite's windows share one X display: another test's window may
        // lie over this one where the pointer goes. Raise it and move again.
        for (int tries = 0; tries < 20 && !shown->underMouse(); ++tries) {
            m_page->window()->raise();
            QTest::mouseMove(shown, QPoint(1, 1));
            QTest::mouseMove(shown, shown->rect().center());
            QTest::qWait(50);
        }
        QVERIFY(shown->underMouse());
    } else if (state == QLatin1String("disabled"))
        shown->setEnabled(false);

    const QImage image = m_page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), m_page->size() * m_scale);
    QRect area(shown->mapTo(m_page.data(), QPoint(0, 0)), shown->size());
    // A button's text without its frame, which is drawn in the text's colour.
    if (qobject_cast<QPushButton *>(shown))
        area.adjust(3, 3, -3, -3);
    const QRect pixels(area.topLeft() * m_scale, area.size() * m_scale);
    const Measured found = measure(image, pixels);
    // There is text there, not an empty area of one colour.
    QVERIFY2(found.textPixels > 20, qPrintable(QString::number(found.textPixels)));
    QVERIFY2(found.ratio >= kLeastContrast,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(QColor(found.text).name(), QColor(found.background).name())
                            .arg(found.ratio, 0, 'f', 2)));
}

int main(int argc, char **argv)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    TestUnreachableNotice test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unreachablenotice.moc"
