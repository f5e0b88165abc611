// The host window's list of received events: lines arrive in batches, in
// order, and only the last ones are kept.
#include "eventsummary.h"
#include "receivedevents.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Reads the list as a view would, through the model's index and the default display role, so the
// note about earlier lines, when there is one, counts as row 0.
QStringList rows(const ReceivedEvents &model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row)
        lines.append(model.index(row).data().toString());
    return lines;
}

QStringList numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines;
}

} // namespace

// Each case builds its own ReceivedEvents, so no lines, counts or intervals carry over from one
// case to the next.
class TestReceivedEvents : public QObject
{
    Q_OBJECT

private slots:
    void queuedLinesComeAsOneBatch();
    // Qt Test runs this before keepsTheLastLines to fill its table, and does not count it as a
    // case itself.
    void keepsTheLastLines_data();
    void keepsTheLastLines();
    void defaultLimitCountsTheEarlierEvents();
    void batchesComeLessOftenDuringAFlood();
    void queueAsLongAsTheListIsABatch();
    void signalLinesAmongTextLines();
};

void TestReceivedEvents::queuedLinesComeAsOneBatch()
{
    ReceivedEvents model;
    // Checks the model's consistency whenever it signals a change, and in QtTest mode a broken
    // rule fails the running case.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy batches(&model, &ReceivedEvents::batchAdded);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (const QString &line : numbered(1, 300))
        model.append(line);
    // Nothing shows before the batch is due.
    QCOMPARE(model.rowCount(), 0);
    // The wait runs the event loop, which the appends above never returned to; that is why all 300
    // lines are still queued together.
    QVERIFY(batches.wait(5000));
    QCOMPARE(batches.size(), 1);
    // One insertion for 300 lines: a view is told once per batch, not once per line.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(rows(model), numbered(1, 300));

    // A batch that has been shown must not stop the next one from being scheduled, even for a
    // single line.
    model.append(QStringLiteral("line 301"));
    QVERIFY(batches.wait(5000));
    QCOMPARE(rows(model), numbered(1, 301));
}

void TestReceivedEvents::keepsTheLastLines_data()
{
    // The expected count of earlier lines is the sum of the batches less the limit of 5, or 0 when
    // the sum is within it: {6, 1, 9} is 16 lines, so 11 are earlier.
    QTest::addColumn<QList<int>>("batches"); // lines per batch, numbered on
    QTest::addColumn<int>("earlier");

    QTest::newRow("within the limit") << QList<int>{2, 3} << 0;
    QTest::newRow("one batch at the limit") << QList<int>{5} << 0;
    QTest::newRow("second batch goes beyond") << QList<int>{3, 3} << 1;
    QTest::newRow("one batch beyond") << QList<int>{12} << 7;
    QTest::newRow("beyond, then beyond again") << QList<int>{6, 1, 9} << 11;
    QTest::newRow("single lines past the limit") << QList<int>{5, 1, 1, 1} << 3;
    QTest::newRow("round the end more than once") << QList<int>{3, 4, 4, 4} << 10;
    QTest::newRow("a full batch after a part one") << QList<int>{2, 5, 3} << 5;
}

void TestReceivedEvents::keepsTheLastLines()
{
    QFETCH(QList<int>, batches);
    QFETCH(int, earlier);
    // The earlier counts in the data table are worked out for this limit and must change with it.
    const int limit = 5;
    ReceivedEvents model(nullptr, limit);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    int total = 0;
    for (int size : batches) {
        for (int i = 0; i < size; ++i)
            model.append(QStringLiteral("line %1").arg(++total));
        // Ends the batch at once, so that its size is the table's and does not depend on timing.
        model.flush();
    }
    QCOMPARE(model.earlierCount(), earlier);
    QStringList expected = numbered(earlier + 1, total);
    if (earlier > 0) {
        // The note about the dropped lines takes a row of its own on top of the kept ones.
        QCOMPARE(model.rowCount(), limit + 1);
        const QString note = rows(model).first();
        QVERIFY2(note.contains(QString::number(earlier)) &&
                     note.contains(QLatin1String("event log")),
                 qPrintable(note));
        // The note's wording is taken from the model, so only the count and the mention of the
        // event log are fixed by this case.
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

// A batch of a flood's size makes the next one wait longer; the lines all
// come, in order, and a small batch brings back the usual pace.
void TestReceivedEvents::batchesComeLessOftenDuringAFlood()
{
    ReceivedEvents model;
    QSignalSpy batches(&model, &ReceivedEvents::batchAdded);
    QCOMPARE(model.batchIntervalMs(), ReceivedEvents::kBatchIntervalMs);
    // If the two intervals were equal, the comparisons below could not tell one pace from the
    // other.
    QVERIFY(ReceivedEvents::kFloodIntervalMs > ReceivedEvents::kBatchIntervalMs);
    // One line short of kFloodLines, the largest batch that must still leave the usual interval.
    for (const QString &line : numbered(1, ReceivedEvents::kFloodLines - 1))
        model.append(line);
    model.flush();
    QCOMPARE(model.batchIntervalMs(), ReceivedEvents::kBatchIntervalMs);
    for (const QString &line :
         numbered(ReceivedEvents::kFloodLines, 2 * ReceivedEvents::kFloodLines))
        model.append(line);
    // This batch runs from kFloodLines to twice that, both included, so it holds kFloodLines + 1
    // lines.
    model.flush();
    QCOMPARE(model.batchIntervalMs(), ReceivedEvents::kFloodIntervalMs);
    // The flood's next batch comes by itself, at the longer interval.
    model.append(QStringLiteral("line %1").arg(2 * ReceivedEvents::kFloodLines + 1));
    QVERIFY(batches.wait(5000));
    // Expecting no note in row 0 relies on 2 * kFloodLines + 1 staying within the default limit.
    QCOMPARE(rows(model), numbered(1, 2 * ReceivedEvents::kFloodLines + 1));
    QCOMPARE(model.batchIntervalMs(), ReceivedEvents::kBatchIntervalMs);
}

// The queue never holds more lines than the list: that many are a batch at
// once, in order, and the ones after them wait for the next.
void TestReceivedEvents::queueAsLongAsTheListIsABatch()
{
    const int limit = 5;
    ReceivedEvents model(nullptr, limit);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy batches(&model, &ReceivedEvents::batchAdded);
    for (const QString &line : numbered(1, limit - 1))
        model.append(line);
    QCOMPARE(model.rowCount(), 0);
    model.append(QStringLiteral("line %1").arg(limit));
    // The fifth line brings the batch inside append itself, with no wait and no flush.
    QCOMPARE(batches.size(), 1);
    QCOMPARE(model.queuedCount(), 0);
    QCOMPARE(rows(model), numbered(1, limit));
    for (const QString &line : numbered(limit + 1, 2 * limit + 2))
        model.append(line);
    QCOMPARE(batches.size(), 2);
    QCOMPARE(model.queuedCount(), 2);
    QCOMPARE(model.earlierCount(), limit);
    model.flush();
    QCOMPARE(model.earlierCount(), limit + 2);
    QCOMPARE(rows(model).mid(1), numbered(limit + 3, 2 * limit + 2));
}

// A manager signal is kept as its arguments and shown as the event's summary,
// in its place among the other lines.
void TestReceivedEvents::signalLinesAmongTextLines()
{
    ReceivedEvents model;
    ShownSignal deck;
    deck.name = "pptShowWindowRequested";
    ShownSignal::Value id, size, pages;
    // The kind is left at its default, which has to mean text; the quote must come through as it
    // does in the JSON event below.
    id.text = QStringLiteral("p\"1");
    size.kind = ShownSignal::Value::Size;
    size.size = QSize(640, 360);
    pages.kind = ShownSignal::Value::Number;
    pages.number = 12;
    for (const ShownSignal::Value &value : {id, size, pages})
        QVERIFY(deck.add(value));
    ShownSignal image;
    image.name = "imageShowRequested";
    ShownSignal::Value data;
    data.text = QStringLiteral("data:image/png;base64,") + QString(5000, QLatin1Char('A'));
    QVERIFY(image.add(data));
    ShownSignal hide;
    hide.name = "hideCloudDisk";
    for (int i = 0; i < ShownSignal::kMaxArgs; ++i)
        QVERIFY(hide.add(pages));
    // With kMaxArgs values held, add refuses another and says so by returning false.
    QVERIFY(!hide.add(pages));
    // The count decides how many values are shown: at 0 the summary is "hideCloudDisk()", although
    // values were added before.
    hide.count = 0;

    model.append(QStringLiteral("12:00:00"), QStringLiteral("before"));
    model.append(QStringLiteral("12:00:00"), deck);
    model.append(QStringLiteral("12:00:01"), image);
    // An empty time leaves out the two spaces after it as well, so the row starts with the name.
    model.append(QString(), hide);
    model.flush();
    const QJsonObject deckEvent{
        {QStringLiteral("event"), QStringLiteral("signal")},
        {QStringLiteral("name"), QStringLiteral("pptShowWindowRequested")},
        {QStringLiteral("args"), QJsonArray{QStringLiteral("p\"1"), QJsonArray{640, 360}, 12}}};
    const QJsonObject imageEvent{{QStringLiteral("event"), QStringLiteral("signal")},
                                 {QStringLiteral("name"), QStringLiteral("imageShowRequested")},
                                 {QStringLiteral("args"), QJsonArray{data.text}}};
    QCOMPARE(rows(model),
             (QStringList{QStringLiteral("12:00:00  before"),
                          QStringLiteral("12:00:00  ") + EventSummary::summary(deckEvent),
                          QStringLiteral("12:00:01  ") + EventSummary::summary(imageEvent),
                          QStringLiteral("hideCloudDisk()")}));
    // The argument alone has over 5000 characters, so the row must hold a shortened form of it.
    QVERIFY(rows(model).at(2).size() < 300);
}

// Supplies the application object that the waits for timed batches need for their event loop.
QTEST_MAIN(TestReceivedEvents)
#include "tst_receivedevents.moc"
