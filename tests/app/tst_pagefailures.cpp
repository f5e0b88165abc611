// A page author's server answers with an error status, or a file of the
// page is missing: each is an event line with its address and status, from
// the tab that loaded it, and a page cannot make such a line up.
#include "eventdocs.h"
#include "hostprocess.h"
#include "testhttpserver.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int kHostTimeoutMs = 60000;

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QList<QJsonObject> events;
    QString text;
};

// Both tabs (a teacher of a school) on the page at pageUrl; the screenshot
// ends the run once both pages have loaded or failed, or the ending's own
// options do.
Run runHost(const QString &pageUrl, const QString &shot, const QStringList &ending = {})
{
    const HostProcess::Result result = HostProcess::run(
        QStringList{QStringLiteral("--role"), QStringLiteral("1"), QStringLiteral("--school-id"),
                    QStringLiteral("20481"), QStringLiteral("--page-url"), pageUrl} +
            (ending.isEmpty() ? QStringList{QStringLiteral("--screenshot"), shot} : ending),
        {}, kHostTimeoutMs);
    Run run;
    run.finished = result.finished;
    run.exitCode = result.exitCode;
    run.text = QString::fromUtf8(result.events) + QLatin1String("\nstderr: ") + result.stdErr;
    for (const QByteArray &line : result.eventLines())
        run.events << QJsonDocument::fromJson(line).object();
    return run;
}

QList<QJsonObject> ofKind(const Run &run, const QString &kind)
{
    QList<QJsonObject> found;
    for (const QJsonObject &event : run.events) {
        if (event.value(QStringLiteral("event")).toString() == kind)
            found << event;
    }
    return found;
}

} // namespace

class TestPageFailures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void errorStatusOfThePage_data();
    void errorStatusOfThePage();
    void missingFilesOfThePage_data();
    void missingFilesOfThePage();

private:
    TestHttp::LocalHttpServer m_server{QStringLiteral(TEST_DATA_DIR)};
    QTemporaryDir m_dir;
};

void TestPageFailures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.start());
}

void TestPageFailures::errorStatusOfThePage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("404 with the server's page") << "status/404" << 404;
    QTest::newRow("404 with nothing") << "status/404/empty" << 404;
    QTest::newRow("500 with the server's page") << "status/500" << 500;
    QTest::newRow("503 with nothing") << "status/503/empty" << 503;
    QTest::newRow("a page that is not there") << "no-such-page.html" << 404;
}

void TestPageFailures::errorStatusOfThePage()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    const QString shot = m_dir.filePath(QStringLiteral("status.png"));
    const Run run = runHost(m_server.url(path).toString(), shot);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.text));

    // One line for each tab's page, with the status and the tab.
    QSet<int> disks;
    for (const QJsonObject &failure : ofKind(run, QStringLiteral("loadFailed"))) {
        QCOMPARE(failure.value(QStringLiteral("httpStatus")).toInt(), status);
        QCOMPARE(QUrl(failure.value(QStringLiteral("url")).toString()).path(),
                 QLatin1Char('/') + path);
        disks.insert(failure.value(QStringLiteral("disk")).toInt());
    }
    QVERIFY2(disks == (QSet<int>{4, 5}), qPrintable(run.text));

    // The teacher sees the notice, not the server's black text on the grey.
    const QImage image(shot);
    QVERIFY(!image.isNull());
    int fill = 0;
    for (int y = image.height() / 6; y < image.height() * 5 / 6; y += 2) {
        for (int x = image.width() / 8; x < image.width() * 7 / 8; x += 2)
            fill += (image.pixel(x, y) & 0xffffff) == 0x40424b ? 1 : 0;
    }
    const int sampled = (image.height() * 2 / 3 / 2) * (image.width() * 3 / 4 / 2);
    QVERIFY2(fill > sampled * 8 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(fill).arg(sampled)));
    int dark = 0;
    for (int y = 40; y < 120; ++y) {
        for (int x = 10; x < 300; ++x)
            dark += qGray(image.pixel(x, y)) < 30 ? 1 : 0;
    }
    QCOMPARE(dark, 0);
}

void TestPageFailures::missingFilesOfThePage_data()
{
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<int>("headDelayMs");
    QTest::newRow("screenshot") << QStringList() << 0;
    // The run's end waits for the server's answers about the missing files,
    // which come well after the pages have loaded.
    QTest::newRow("every page loaded, the server slow to tell")
        << QStringList{"--exit-when-loaded"} << 1500;
    QTest::newRow("screenshot, the server slow to tell") << QStringList() << 1500;
}

void TestPageFailures::missingFilesOfThePage()
{
    QFETCH(QStringList, ending);
    QFETCH(int, headDelayMs);
    m_server.headDelayMs = headDelayMs;
    const Run run = runHost(m_server.url(QStringLiteral("missing-files.html")).toString(),
                            m_dir.filePath(QStringLiteral("missing.png")), ending);
    m_server.headDelayMs = 0;
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.text));
    QMap<QString, QSet<int>> failed;
    for (const QJsonObject &failure : ofKind(run, QStringLiteral("resourceFailed"))) {
        const QString file = QUrl(failure.value(QStringLiteral("url")).toString()).path();
        QVERIFY2(failure.value(QStringLiteral("httpStatus")).toInt() == 404, qPrintable(run.text));
        failed[file + QLatin1Char(' ') + failure.value(QStringLiteral("kind")).toString()].insert(
            failure.value(QStringLiteral("disk")).toInt());
    }
    // The three missing files, each once from each tab; not the page's own
    // made-up failure.
    QCOMPARE(failed.keys(),
             (QStringList{"/missing.css stylesheet", "/missing.js script", "/missing.png image"}));
    for (const QSet<int> &disks : failed)
        QCOMPARE(disks, (QSet<int>{4, 5}));
    // The page's own console line with the host's text is no failure and no line.
    for (const QJsonObject &line : ofKind(run, QStringLiteral("console")))
        QVERIFY2(!line.value(QStringLiteral("message"))
                      .toString()
                      .contains(QLatin1String("resource failures")),
                 qPrintable(run.text));
}

QTEST_GUILESS_MAIN(TestPageFailures)
#include "tst_pagefailures.moc"
