/*
 * Tests CoreEngine as a host uses it: the page address it builds from a base address and ids, the
 * file prefix, and the signals its raise calls emit. The base address and the prefix stay in the
 * one instance from case to case, so each case that depends on one of them sets it first.
 */
#include "coreengine.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <limits>

using OruEngine::CoreEngine;

class TestCoreEngine : public QObject
{
    Q_OBJECT

private slots:
    void pageUrl_data();
    void pageUrl();
    void noBaseGivesNoPage();
    void prefixIsSettable();
    void signalsAreRaised();
};

void TestCoreEngine::pageUrl_data()
{
    const quint64 largest = std::numeric_limits<quint64>::max();
    QTest::addColumn<QString>("base");
    QTest::addColumn<quint64>("course");
    QTest::addColumn<QString>("expected");

    // In each row type=5, classroom=34 and folder=56 come from the fixed arguments in pageUrl;
    // only the base and the course vary.
    QTest::newRow("plain")
        << QStringLiteral("http://127.0.0.1:8080/disk/index.html") << quint64(12)
        << QStringLiteral(
               "http://127.0.0.1:8080/disk/index.html?type=5&course=12&classroom=34&folder=56");
    // The ids have to join an existing query with '&' and leave its escaped space as %20.
    QTest::newRow("existing query")
        << QStringLiteral("https://disk.example/p?lang=en&x=a%20b") << quint64(12)
        << QStringLiteral(
               "https://disk.example/p?lang=en&x=a%20b&type=5&course=12&classroom=34&folder=56");
    // Through a signed 64-bit number this course would be written as -1.
    QTest::newRow("largest id")
        << QStringLiteral("file:///srv/disk.html") << largest
        << QStringLiteral(
               "file:///srv/disk.html?type=5&course=18446744073709551615&classroom=34&folder=56");
}

void TestCoreEngine::pageUrl()
{
    QFETCH(QString, base);
    QFETCH(quint64, course);
    QFETCH(QString, expected);

    CoreEngine *engine = CoreEngine::instance();
    engine->setCloudDiskPageBaseUrl(base);
    QCOMPARE(engine->cloudDiskPageBaseUrl(), base);
    QSignalSpy requested(engine, &CoreEngine::cloudDiskPageUrlRequested);

    const QString url = engine->getCloudDiskPageUrl(COMPANY_CLOUD_DISK, course, 34, 56);
    QCOMPARE(url, expected);
    // Read back through QUrlQuery as well, so that the address is known to parse and not only to
    // match as text.
    QCOMPARE(QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("course")),
             QString::number(course));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).value<CLOUD_DISK_TYPE>(), COMPANY_CLOUD_DISK);
    QCOMPARE(requested.at(0).at(1).value<quint64>(), course);
    QCOMPARE(requested.at(0).at(4).toString(), expected);
}

void TestCoreEngine::noBaseGivesNoPage()
{
    CoreEngine *engine = CoreEngine::instance();
    engine->setCloudDiskPageBaseUrl(QString());
    QSignalSpy requested(engine, &CoreEngine::cloudDiskPageUrlRequested);
    QCOMPARE(engine->getCloudDiskPageUrl(MY_CLOUD_DISK, 1, 2, 0), QString());
    // The request is announced even when no address can be built; the caller then gets an empty
    // string.
    QCOMPARE(requested.count(), 1);
}

void TestCoreEngine::prefixIsSettable()
{
    CoreEngine *engine = CoreEngine::instance();
    engine->setCloudDiskUrlPrefix(QStringLiteral("http://127.0.0.1/files/"));
    QCOMPARE(engine->getCloudDiskUrlPrefix(), QStringLiteral("http://127.0.0.1/files/"));
}

void TestCoreEngine::signalsAreRaised()
{
    CoreEngine *engine = CoreEngine::instance();
    QSignalSpy breakdown(engine, &CoreEngine::signalBasicBreakdown);
    QSignalSpy reconnected(engine, &CoreEngine::signalBasicReconnected);
    // Queued, as a host on another thread would deliver it.
    QList<CLOUD_DISK_TYPE> refreshed;
    // A queued call carries its argument through the meta-type system, so this also needs
    // CLOUD_DISK_TYPE to be known there.
    connect(
        engine, &CoreEngine::signalRefreshCloudDisk, this,
        [&](CLOUD_DISK_TYPE type) { refreshed << type; }, Qt::QueuedConnection);

    engine->raiseBasicBreakdown();
    engine->raiseBasicReconnected();
    engine->raiseRefreshCloudDisk(LIBRARY_CLOUD_DISK);
    QCOMPARE(breakdown.count(), 1);
    QCOMPARE(reconnected.count(), 1);
    // The spies above were called directly, but the queued call needs the event loop to turn,
    // hence the waiting comparison.
    QTRY_COMPARE(refreshed, QList<CLOUD_DISK_TYPE>({LIBRARY_CLOUD_DISK}));
}

QTEST_GUILESS_MAIN(TestCoreEngine)
#include "tst_coreengine.moc"
