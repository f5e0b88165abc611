// The event log's lines and the window's lines: the JSON writer against
// QJsonDocument, and a manager signal recorded straight from its arguments
// against the same event recorded as a JSON object.
#include "eventdocs.h"
#include "eventlog.h"
#include "eventsummary.h"
#include "jsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Decodes the text before repeating it, so `times` counts whole characters: a one-character text
// gives a result of exactly `times` QChars, and positions in it can be reckoned directly.
QString repeated(const char *text, int times)
{
    return QString::fromUtf8(text).repeated(times);
}

// QJsonDocument's compact text of one value.
QByteArray documentText(const QJsonValue &value)
{
    // A QJsonDocument holds an array or an object at its top, not a bare value, so the value goes
    // in as the only element of an array and the two brackets are cut off again: [0.5] becomes
    // 0.5.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// Each line with its time as 0: the lines compare whenever they were written.
QByteArray timeless(const QByteArray &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines.split('\n')) {
        // Splitting after the last newline leaves an empty piece, which is skipped here. Blank
        // lines therefore drop out of the comparison, while each line kept ends in a newline
        // again.
        if (!line.isEmpty())
            out += EventDocs::timeless(line) + '\n';
    }
    return out;
}

QByteArray writerText(const QJsonValue &value)
{
    std::string out;
    JsonWriter::appendValue(out, value);
    return QByteArray(out.data(), int(out.size()));
}

} // namespace

// QtTest runs the slots in the order declared, after initTestCase(). The slots that record signals
// and events share one open log and one reading handle, so each calls newLines() first to drop
// what earlier ones left. The writer tests need neither, and closedAfterQuit() opens a log of its
// own.
class TestEventLines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textsAsQJsonDocumentWritesThem_data();
    void textsAsQJsonDocumentWritesThem();
    void valuesAsQJsonDocumentWritesThem_data();
    void valuesAsQJsonDocumentWritesThem();
    void signalLineFromItsArguments_data();
    void signalLineFromItsArguments();
    void generalRecordPutsTheKindFirst();
    void closedAfterQuit();

private:
    // Returns what the log has added since the previous call, because m_file keeps its read
    // position. It relies on a recorded line being in the file by the time the recording call
    // returns.
    QByteArray newLines();

    // Declared before the log and the file so that it is destroyed after them: both are closed
    // before the directory is removed.
    QTemporaryDir m_dir;
    EventLog m_log;
    QFile m_file;
};

void TestEventLines::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString fileName = m_dir.filePath(QStringLiteral("events.jsonl"));
    QString error;
    QVERIFY2(m_log.open(fileName, &error), qPrintable(error));
    m_file.setFileName(fileName);
    // Opening for reading does not create a file, so this must come after m_log.open().
    QVERIFY(m_file.open(QIODevice::ReadOnly));
}

QByteArray TestEventLines::newLines()
{
    return m_file.readAll();
}

void TestEventLines::textsAsQJsonDocumentWritesThem_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << QStringLiteral("Book 1.pdf");
    QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" \\ back\\slash\\");
    QTest::newRow("named escapes") << QStringLiteral("\b\f\n\r\t");
    QString controls;
    // Starts at U+0000, which a QString holds like any other character; appending QChar by QChar
    // keeps it from ending the text.
    for (ushort c = 0; c < 0x20; ++c)
        controls += QChar(c);
    controls += QChar(0x7f);
    QTest::newRow("every control character") << controls;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Café 中文 \xc2\xa0\xe2\x80\xa8 é");
    QTest::newRow("pair of surrogates") << QString::fromUtf8("\xf0\x9f\x98\x80 a \xf0\x9f\x98\x80");
    // Half a pair has no valid UTF-8 form, so these rows are built from QChars. The expected text
    // is whatever QJsonDocument makes of them.
    QTest::newRow("lone high surrogate")
        << (QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b"));
    QTest::newRow("lone low surrogate") << (QStringLiteral("a") + QChar(0xde00));
    QTest::newRow("high surrogate at the end") << (QStringLiteral("ab") + QChar(0xd83d));
    // The first high surrogate stands alone, while the second pairs with the low one after it. A
    // writer that consumed two units at the first would lose the valid pair.
    QTest::newRow("two high surrogates")
        << (QString(QChar(0xd83d)) + QChar(0xd83d) + QChar(0xde00));
    // Long runs go sixteen characters at a time: the odd ones on each side of
    // a block's edge, and past the last whole block.
    for (int at : {0, 7, 8, 15, 16, 17, 31, 32, 40}) {
        for (const char *odd : {"\"", "\\", "\n", "\x01", "é", "\x7f"}) {
            // 45 characters are two blocks of 16 and a tail of 13: positions 15 and 16 lie on
            // either side of the first edge, 31 and 32 of the second, and 40 is inside the tail.
            // Each odd text is one QChar, so the length stays 45.
            QString text = repeated("x", 45);
            text.replace(at, 1, QString::fromUtf8(odd));
            QTest::addRow("'%s' at %d of 45", odd[0] < 0x20 ? "control" : odd, at) << text;
        }
    }
    // and into the line a kilobyte at a time: on each side of that edge too.
    for (int at : {1023, 1024, 1025, 2047, 2048}) {
        for (const char *odd : {"\"", "\n", "é"}) {
            // 2100 characters reach past two edges, at 1024 and 2048, with 52 left over. Each odd
            // character takes two bytes once written, so the output is longer than the count of
            // characters read.
            QString text = repeated("x", 2100);
            text.replace(at, 1, QString::fromUtf8(odd));
            QTest::addRow("'%s' at %d of 2100", odd[0] < 0x20 ? "control" : odd, at) << text;
        }
    }
    QTest::newRow("a megabyte") << (QStringLiteral("data:image/png;base64,") +
                                    repeated("A", 1 << 20));
    // The only character to escape comes after more than a million plain ones, so the long run
    // must stop exactly before it.
    QTest::newRow("a megabyte, quote at the end")
        << (QStringLiteral("data:") + repeated("A", 1 << 20) + QLatin1Char('"'));
}

void TestEventLines::textsAsQJsonDocumentWritesThem()
{
    QFETCH(QString, text);
    std::string out;
    JsonWriter::appendString(out, text);
    QCOMPARE(QByteArray(out.data(), int(out.size())), documentText(text));
}

void TestEventLines::valuesAsQJsonDocumentWritesThem_data()
{
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("zero") << QJsonValue(0);
    QTest::newRow("negative") << QJsonValue(-102);
    QTest::newRow("large int") << QJsonValue(2147483647);
    QTest::newRow("million") << QJsonValue(1000000);
    QTest::newRow("whole double") << QJsonValue(1e15);
    // Past 2^53 a double no longer holds every whole number, and 1e20 does not fit a 64-bit
    // integer either.
    QTest::newRow("beyond 2^53") << QJsonValue(1e20);
    QTest::newRow("fraction") << QJsonValue(0.5);
    // Compares equal to 0, so a writer that takes whole numbers through an integer would lose the
    // sign; QJsonDocument's text decides what is expected.
    QTest::newRow("negative zero") << QJsonValue(-0.0);
    QTest::newRow("true") << QJsonValue(true);
    QTest::newRow("false") << QJsonValue(false);
    QTest::newRow("null") << QJsonValue();
    QTest::newRow("size") << QJsonValue(QJsonArray{640, 360});
    // Object keys need escaping as well as values, and an empty object and a null sit inside a
    // filled one.
    QTest::newRow("nested") << QJsonValue(
        QJsonObject{{QStringLiteral("b\""), QJsonArray{1, QStringLiteral("\n"), true}},
                    {QStringLiteral("a"), QJsonObject{}},
                    {QStringLiteral("é"), QJsonValue()}});
    QTest::newRow("empty array") << QJsonValue(QJsonArray{});
}

void TestEventLines::valuesAsQJsonDocumentWritesThem()
{
    QFETCH(QJsonValue, value);
    QCOMPARE(writerText(value), documentText(value));
}

void TestEventLines::signalLineFromItsArguments_data()
{
    QTest::addColumn<int>("kind"); // 0: three texts, 1: texts, size, number, 2: none, 3: one

    QTest::newRow("three texts") << 0;
    QTest::newRow("texts, size and number") << 1;
    QTest::newRow("no arguments") << 2;
    QTest::newRow("one long text") << 3;
}

// Each signal written twice, straight from its arguments and as the JSON
// object the general road takes: the lines, the announced objects and the
// window's lines must be the same.
void TestEventLines::signalLineFromItsArguments()
{
    QFETCH(int, kind);
    // The quote, backslash, newline and non-ASCII letters make both roads escape the arguments.
    const QString id = QStringLiteral("p\"1\\"), name = QString::fromUtf8("Café\n中文.pdf"),
                  url = QStringLiteral("pdf/p1.pdf");
    const QString longText = QStringLiteral("data:image/png;base64,") + repeated("A", 5000);
    const QSize size(1920, 1080);
    const int pages = 1234567;
    const char *signalName = nullptr;
    QVariantList values;
    // The spies are new for each row, so the counts below cover just this row's two recordings.
    QSignalSpy recorded(&m_log, &EventLog::recorded);
    QSignalSpy summarized(&m_log, &EventLog::summarized);
    newLines();
    switch (kind) {
    case 0:
        signalName = "pdfShowRequested";
        values = {id, name, url};
        m_log.recordSignal(signalName, {id, name, url});
        break;
    case 1:
        signalName = "pptShowWindowRequested";
        values = {id, name, size, pages};
        m_log.recordSignal(signalName, {id, name, size, pages});
        break;
    case 2:
        signalName = "hideCloudDisk";
        m_log.recordSignal(signalName, {});
        break;
    default:
        signalName = "imageShowRequested";
        values = {longText};
        m_log.recordSignal(signalName, {longText});
        break;
    }
    // Read before the general recording, so that each variable holds the line of one road.
    const QByteArray direct = newLines();
    const QJsonObject event{{QStringLiteral("event"), QStringLiteral("signal")},
                            {QStringLiteral("name"), QLatin1String(signalName)},
                            {QStringLiteral("args"), EventLog::toJson(values)}};
    m_log.record(event);
    const QByteArray general = newLines();
    QCOMPARE(timeless(direct), timeless(general));
    // Comparing the two roads would not notice both changing their order, so the start of the line
    // is pinned here too.
    QVERIFY2(direct.startsWith("{\"event\":\"signal\",\"args\":["), direct.left(200).constData());
    QVERIFY(direct.endsWith("}\n"));
    // With the ending checked above, this shows that the newline inside a name was escaped and did
    // not split the line.
    QCOMPARE(direct.count('\n'), 1);

    QCOMPARE(recorded.count(), 2);
    // The announced object is the event without the `ms` that the written line carries.
    QCOMPARE(recorded.at(0).at(0).toJsonObject(), event);
    QCOMPARE(recorded.at(1).at(0).toJsonObject(), event);
    QCOMPARE(summarized.count(), 2);
    QCOMPARE(summarized.at(0).at(0).toString(), EventSummary::summary(event));
    QCOMPARE(summarized.at(1).at(0).toString(), EventSummary::summary(event));
}

void TestEventLines::generalRecordPutsTheKindFirst()
{
    newLines();
    // The keys are given out of order on purpose: the line has `event` first, then attempt, code
    // and url alphabetically, and `ms` last.
    m_log.record({{QStringLiteral("url"), QStringLiteral("http://a/\"b\"")},
                  {QStringLiteral("code"), -102},
                  {QStringLiteral("event"), QStringLiteral("loadFailed")},
                  {QStringLiteral("attempt"), 2}});
    m_log.record({{QStringLiteral("event"), QStringLiteral("quitting")}});
    QCOMPARE(timeless(newLines()),
             QByteArray("{\"event\":\"loadFailed\",\"attempt\":2,\"code\":-102,"
                        "\"url\":\"http://a/\\\"b\\\"\",\"ms\":0}\n"
                        "{\"event\":\"quitting\",\"ms\":0}\n"));
}

// After recordQuit() the log takes nothing more, by either road: the second signal and the `late`
// event leave no line. The shared log would be of no use to other tests after that, hence a
// separate one.
void TestEventLines::closedAfterQuit()
{
    EventLog log;
    const QString fileName = m_dir.filePath(QStringLiteral("quit.jsonl"));
    QString error;
    QVERIFY2(log.open(fileName, &error), qPrintable(error));
    log.recordSignal("hideCloudDisk", {});
    log.recordQuit(QStringLiteral("title"));
    log.recordSignal("hideCloudDisk", {});
    log.record({{QStringLiteral("event"), QStringLiteral("late")}});
    QFile file(fileName);
    // Read while `log` still exists, so the lines must have reached the file without waiting for
    // its destructor.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(timeless(file.readAll()),
             QByteArray("{\"event\":\"signal\",\"args\":[],\"name\":\"hideCloudDisk\",\"ms\":0}\n"
                        "{\"event\":\"quit\",\"reason\":\"title\",\"ms\":0}\n"));
}

QTEST_GUILESS_MAIN(TestEventLines)
#include "tst_eventlines.moc"
