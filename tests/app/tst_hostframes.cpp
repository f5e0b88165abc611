// A frame of another origin in the cloud disk page cannot move the host's top
// document however the host's web profile is set up: the scripted runs and
// --no-cache, whose pages ask for every file afresh, as well as a named
// profile. The page and its frame come from two loopback servers.
#include "hostrun.h"
#include "testhttpserver.h"

#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

class TestHostFrames : public QObject
{
    Q_OBJECT
private slots:
    void frameCannotMoveTheTop_data();
    void frameCannotMoveTheTop();
};

void TestHostFrames::frameCannotMoveTheTop_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each request says "no-cache" to the caches on its way.
    QTest::addColumn<bool>("fresh");
    QTest::newRow("scripted run") << QStringList{} << true;
    QTest::newRow("--no-cache") << QStringList{QStringLiteral("--no-cache")} << true;
    // Filled in with a folder of the case's own.
    QTest::newRow("named profile") << QStringList{QStringLiteral("--profile")} << false;
}

void TestHostFrames::frameCannotMoveTheTop()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fresh);
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    if (arguments == QStringList{QStringLiteral("--profile")})
        arguments << profile.path();

    TestHttp::LocalHttpServer home(QStringLiteral(TEST_DATA_DIR));
    TestHttp::LocalHttpServer foreign(QStringLiteral(TEST_DATA_DIR));
    QVERIFY(home.start() && foreign.start());
    QUrl page = home.url(QStringLiteral("frame-moves-top.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("other"),
                       foreign.url(QString()).toString(QUrl::FullyEncoded));
    page.setQuery(query);

    const HostRun run = runHost(
        QStringList{QStringLiteral("--page-url"), page.toString(QUrl::FullyEncoded),
                    QStringLiteral("--exit-on-title"), QStringLiteral("tried 10")} +
        arguments);
    QVERIFY2(run.finished, qPrintable(run.dump()));
    // The run ends when the top document says the frame tried ten times:
    // the top document stayed, and the landing page never showed (Qt 6's
    // engine may still fetch it before the move is refused).
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    QCOMPARE(foreign.requestsFor(QStringLiteral("frame-moves-top.html")).size(), 1);
    for (const QJsonObject &console : run.ofKind(QStringLiteral("console")))
        QVERIFY2(console.value(QLatin1String("message")).toString() != QLatin1String("landed"),
                 qPrintable(run.dump()));
    QCOMPARE(run.signalsNamed(QStringLiteral("pdfShowRequested")), QList<QJsonObject>{});
    const QString refused = QStringLiteral("refused a move of the top document by a frame of ") +
        foreign.url(QString()).toString();
    QVERIFY2(run.stdErr.contains(refused), qPrintable(run.dump()));

    // The page and its frame were asked for afresh where the run wants it.
    // (Both tabs load the page; Qt 5's view may ask again for the status of
    // a document whose load a refusal stopped.)
    const QByteArray noCache = fresh ? QByteArray("no-cache") : QByteArray();
    const QList<QByteArray> asked = home.headerFor(QStringLiteral("frame-moves-top.html"),
                                                   "cache-control") +
        foreign.headerFor(QStringLiteral("frame-moves-top.html"), "cache-control");
    QVERIFY(asked.size() >= 3);
    for (const QByteArray &cacheControl : asked)
        QCOMPARE(cacheControl, noCache);
}

QTEST_MAIN(TestHostFrames)
#include "tst_hostframes.moc"
