// The host window's list of received events: lines arrive in batches, in
// order, and only the last ones are kept.
#include "receivedevents.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

QStringList rows(const ReceivedEvents &model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row)
        lines.append(model.index(row).data().toString());
    return lines;
}

// Both ends are included: numbered(12, 16) gives five lines.
QStringList numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines;
}

} // namespace

// Appended lines wait in the model until their batch is shown, either by itself once the event
// loop runs, which batchAdded reports, or at once through flush(). The first test takes the first
// way, the others the second.
class TestReceivedEvents : public QObject
{
    Q_OBJECT

private slots:
    void queuedLinesComeAsOneBatch();
    void keepsTheLastLines_data();
    void keepsTheLastLines();
    void defaultLimitCountsTheEarlierEvents();
};

void TestReceivedEvents::queuedLinesComeAsOneBatch()
{
    ReceivedEvents model;
    // Checks the model's consistency as it changes and turns a violation into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy batches(&model, &ReceivedEvents::batchAdded);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The event loop does not run during these calls, so all 300 lines join one batch.
    for (const QString &line : numbered(1, 300))
        model.append(line);
    // Nothing shows before the batch is due.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(batches.wait(5000));
    QCOMPARE(batches.size(), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(rows(model), numbered(1, 300));

    model.append(QStringLiteral("line 301"));
    QVERIFY(batches.wait(5000));
    QCOMPARE(rows(model), numbered(1, 301));
}

void TestReceivedEvents::keepsTheLastLines_data()
{
    QTest::addColumn<QList<int>>("batches"); // lines per batch, numbered on
    QTest::addColumn<int>("earlier");

    QTest::newRow("within the limit") << QList<int>{2, 3} << 0;
    QTest::newRow("one batch at the limit") << QList<int>{5} << 0;
    QTest::newRow("second batch goes beyond") << QList<int>{3, 3} << 1;
    QTest::newRow("one batch beyond") << QList<int>{12} << 7;
    QTest::newRow("beyond, then beyond again") << QList<int>{6, 1, 9} << 11;
    QTest::newRow("single lines past the limit") << QList<int>{5, 1, 1, 1} << 3;
}

void TestReceivedEvents::keepsTheLastLines()
{
    QFETCH(QList<int>, batches);
    QFETCH(int, earlier);
    const int limit = 5;
    ReceivedEvents model(nullptr, limit);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    int total = 0;
    for (int size : batches) {
        for (int i = 0; i < size; ++i)
            model.append(QStringLiteral("line %1").arg(++total));
        // Ends the batch here; without it the sizes would all join into one.
        model.flush();
    }
    QCOMPARE(model.earlierCount(), earlier);
    QStringList expected = numbered(earlier + 1, total);
    if (earlier > 0) {
        // The note takes a row of its own on top of the limit, so 5 lines make 6 rows.
        QCOMPARE(model.rowCount(), limit + 1);
        const QString note = rows(model).first();
        QVERIFY2(note.contains(QString::number(earlier)) &&
                     note.contains(QLatin1String("event log")),
                 qPrintable(note));
        // The note's wording is taken from the model after its content was checked, so the
        // comparison below is about its place and the lines.
        expected.prepend(note);
    }
    QCOMPARE(rows(model), expected);
}

void TestReceivedEvents::defaultLimitCountsTheEarlierEvents()
{
    ReceivedEvents model;
    const int total = ReceivedEvents::kDefaultMaxLines + 50;
    for (int i = 1; i <= total; ++i)
        model.append(QStringLiteral("line %1").arg(i));
    model.flush();
    QCOMPARE(ReceivedEvents::kDefaultMaxLines, 10000);
    QCOMPARE(model.rowCount(), 10001);
    QCOMPARE(model.earlierCount(), 50);
    QVERIFY(model.index(0).data().toString().contains(QLatin1String("50 earlier")));
    QCOMPARE(model.index(1).data().toString(), QStringLiteral("line 51"));
    QCOMPARE(model.index(10000).data().toString(), QStringLiteral("line %1").arg(total));
}

QTEST_MAIN(TestReceivedEvents)
#include "tst_receivedevents.moc"
