// The host's log file: one message is one line with time, level, source
// file, line and function, whatever the message holds.
#include "eventdocs.h"
#include "eventlog.h"
#include "messagelog.h"
#include "pluginevents.h"

#include "clouddiskevents.h"
#include "clouddisklog.h"
#include "pluginmanager.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestMessageLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneLinePerMessage_data();
    void oneLinePerMessage();
    void unwritableFile();
    void pluginEvents_data();
    void pluginEvents();
    void logTextIsNoEvent_data();
    void logTextIsNoEvent();
    void pluginEventLineFromThePlugin();
    void documentedEventLines();
    void pluginEventsAsDocumented();

private:
    // What the log got since the previous call.
    QString newText();

    QTemporaryDir m_dir;
    // Stays open for the whole run: its read position marks how much of the log was seen. Declared
    // after m_dir, it is closed before the folder is removed.
    QFile m_file;
};

void TestMessageLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString fileName = m_dir.filePath(QStringLiteral("host.log"));
    QString error;
    // install() has to come before the open below, since ReadOnly does not create a missing file.
    QVERIFY2(MessageLog::install(fileName, &error), qPrintable(error));
    m_file.setFileName(fileName);
    QVERIFY(m_file.open(QIODevice::ReadOnly));
}

QString TestMessageLog::newText()
{
    // Reads from the last position to the present end, without waiting, so a message has to be in
    // the file by the time its logging call returns.
    return QString::fromUtf8(m_file.readAll());
}

void TestMessageLog::oneLinePerMessage_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");

    QTest::newRow("plain") << int(QtInfoMsg) << "PluginManager: loaded"
                           << "PluginManager: loaded";
    QTest::newRow("line feeds") << int(QtInfoMsg) << "a\nb\n"
                                << "a\\nb\\n";
    QTest::newRow("a report")
        << int(QtInfoMsg) << "\n\nGL Type: desktop\nSurface Type: OpenGL\nSurface Version: 4.5"
        << "\\n\\nGL Type: desktop\\nSurface Type: OpenGL\\nSurface Version: 4.5";
    // CR LF counts as one break and a lone CR as another, so three characters become two escapes.
    QTest::newRow("CR LF and CR") << int(QtWarningMsg) << "a\r\nb\rc"
                                  << "a\\nb\\nc";
    QTest::newRow("placeholders") << int(QtWarningMsg) << "%1 %2\n%3"
                                  << "%1 %2\\n%3";
    QTest::newRow("non-ASCII")
        << int(QtCriticalMsg)
        << QString::fromUtf8("\xe6\x88\x91\xe7\x9a\x84\xe4\xba\x91\xe7\x9b\x98\n.")
        << QString::fromUtf8("\xe6\x88\x91\xe7\x9a\x84\xe4\xba\x91\xe7\x9b\x98\\n.");
    // Tabs and quotes stay as they are, and a backslash in the message is not doubled.
    QTest::newRow("control characters kept") << int(QtInfoMsg) << "a\tb\x01c\x7f \"q\" \\"
                                             << "a\tb\x01c\x7f \"q\" \\";
    // The b in between keeps the high and the low surrogate from forming a pair. The expected text
    // comes from toUtf8() itself, so the row does not depend on which replacement Qt writes.
    const QString lone = QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b") + QChar(0xde00);
    QTest::newRow("lone surrogates as QString::toUtf8() writes them")
        << int(QtInfoMsg) << lone << QString::fromUtf8(lone.toUtf8());
    // Long texts go sixteen characters at a time, and into the line a
    // kilobyte at a time: breaks and non-ASCII on each side of both edges and
    // past the last whole block.
    for (int at : {0, 15, 16, 17, 32, 40, 1023, 1024, 1025, 2047, 2048}) {
        // 45 characters are two blocks of sixteen and 13 left over, so 40 lies in the rest; 2100
        // are two kilobytes and 52 more, so 2048 does.
        QString message = QString(at < 45 ? 45 : 2100, QLatin1Char('x'));
        QString logged = message;
        message[at] = QLatin1Char('\n');
        // The escape is one character longer than the break: at 15 the backslash is the last of
        // the first sixteen characters logged and the n falls beyond them.
        logged.replace(at, 1, QStringLiteral("\\n"));
        QTest::addRow("line feed at %d", at) << int(QtInfoMsg) << message << logged;
        message[at] = QChar(0x4e2d);
        QTest::addRow("non-ASCII at %d", at) << int(QtInfoMsg) << message << message;
    }
    const QString megabyte = QStringLiteral("data:") + QString(1 << 20, QLatin1Char('A'));
    QTest::newRow("a megabyte, CR LF at the end")
        << int(QtInfoMsg) << (megabyte + QStringLiteral("\r\n"))
        << (megabyte + QStringLiteral("\\n"));
}

void TestMessageLog::oneLinePerMessage()
{
    QFETCH(int, level);
    QFETCH(QString, message);
    QFETCH(QString, logged);

    newText();
    switch (level) {
    case QtInfoMsg:
        // Without noquote() QDebug would put the text in quotes and escape its line breaks itself,
        // and the log's own escaping would go untested.
        qInfo().noquote() << message;
        break;
    case QtWarningMsg:
        qWarning().noquote() << message;
        break;
    default:
        qCritical().noquote() << message;
        break;
    }
    const QString text = newText();
    QVERIFY2(text.endsWith(QLatin1Char('\n')), qPrintable(text));
    QCOMPARE(text.count(QLatin1Char('\n')), 1);
    QVERIFY2(!text.contains(QLatin1Char('\r')), qPrintable(text));
    // The \S* leaves room for a zone after the milliseconds, and .+ lets a function signature hold
    // spaces. The pattern has no end anchor; the message is compared as plain text below.
    const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* "
                       "(info|warning|critical) \\S+:\\d+ .+: "));
    const QRegularExpressionMatch match = line.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    // Indexed by the value of QtMsgType, where QtInfoMsg is 4 and comes after QtFatalMsg: a level
    // of 4 gives info.
    const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
    QCOMPARE(match.captured(1), QLatin1String(levels[level]));
    QVERIFY2(text.endsWith(QLatin1String(": ") + logged + QLatin1Char('\n')), qPrintable(text));
}

void TestMessageLog::unwritableFile()
{
    QString error;
    QVERIFY(
        !MessageLog::install(m_dir.filePath(QStringLiteral("no/such/folder/host.log")), &error));
    QVERIFY2(error.contains(QLatin1String("--log")), qPrintable(error));
    // The log in use stays.
    qInfo("still here");
    QVERIFY(newText().endsWith(QLatin1String(": still here\n")));
}

namespace {

// The plugin's event object in the pool, as a loaded plugin puts it there,
// with the host's reading of every event it carries.
class PoolEvents
{
public:
    PoolEvents()
    {
        ExtensionSystem::PluginManager::addObject(&m_source);
        QObject::connect(&m_source, &CloudDiskEvents::pageEvent,
                         [this](const QString &kind, const QJsonObject &fields) {
                             ++m_signals;
                             const QJsonObject event = PluginEvents::eventLine(kind, fields);
                             if (!event.isEmpty())
                                 m_received << event;
                         });
    }
    ~PoolEvents() { ExtensionSystem::PluginManager::removeObject(&m_source); }
    PoolEvents(const PoolEvents &) = delete;
    PoolEvents &operator=(const PoolEvents &) = delete;

    // What the event log files, and how many signals came at all.
    QList<QJsonObject> received() const { return m_received; }
    int signalCount() const { return m_signals; }
    void clear()
    {
        m_received.clear();
        m_signals = 0;
    }

private:
    CloudDiskEvents m_source;
    QList<QJsonObject> m_received;
    int m_signals = 0;
};

} // namespace

// What the host files for each event the plugin reports through its pool
// object, from the plugin's macro to the host's event.
void TestMessageLog::pluginEvents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("fields");
    // Compact JSON of the event, or empty where the host files none.
    QTest::addColumn<QByteArray>("event");

    QTest::newRow("refused") << "refused"
                             << QByteArray(R"({"reason":"ppt data error","slot":"getPptId"})")
                             << QByteArray(R"({"event":"refused","reason":"ppt data error",)"
                                           R"("slot":"getPptId"})");
    QTest::newRow("loadFailed") << "loadFailed"
                                << QByteArray(
                                       R"({"code":-102,"error":"refused","url":"http://a/"})")
                                << QByteArray(R"({"code":-102,"error":"refused",)"
                                              R"("event":"loadFailed","url":"http://a/"})");
    QTest::newRow("event member ignored") << "alert" << QByteArray(R"({"event":"x","text":"t"})")
                                          << QByteArray(R"({"event":"alert","text":"t"})");
    QTest::newRow("no fields") << "renderer" << QByteArray("{}")
                               << QByteArray(R"({"event":"renderer"})");
    QTest::newRow("unknown kind") << "hello" << QByteArray(R"({"a":1})") << QByteArray();
    QTest::newRow("kind in another case") << "Retry" << QByteArray(R"({"a":1})") << QByteArray();
}

void TestMessageLog::pluginEvents()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, event);

    PoolEvents pool;
    newText();
    qCCloudDiskEvent(kind, QJsonDocument::fromJson(fields).object());
    QCOMPARE(pool.signalCount(), 1);
    QCOMPARE(pool.received().size(), event.isEmpty() ? 0 : 1);
    if (!event.isEmpty())
        QCOMPARE(QJsonDocument(pool.received().first()).toJson(QJsonDocument::Compact), event);
    // The log line stays as it was: the kind, a blank and the fields.
    const QString logged = newText();
    QVERIFY2(logged.contains(QLatin1String(" warning ")), qPrintable(logged));
    QVERIFY2(logged.endsWith(
                 QLatin1String(": ") + kind + QLatin1Char(' ') +
                 QString::fromUtf8(QJsonDocument::fromJson(fields).toJson(QJsonDocument::Compact)) +
                 QLatin1Char('\n')),
             qPrintable(logged));
}

// A log line never becomes an event, whatever it says: the host hears the
// plugin only through its pool object, so a changed log text cannot break
// the event log, and a text that looks like an event is only a line.
void TestMessageLog::logTextIsNoEvent_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");

    const QByteArray plugin = "classroom.clouddisk";
    const int warning = QtWarningMsg;
    QTest::newRow("refused") << plugin << warning
                             << R"(refused {"reason":"ppt data error","slot":"getPptId"})";
    QTest::newRow("loadFailed")
        << plugin << warning << R"(loadFailed {"code":-102,"error":"refused","url":"http://a/"})";
    QTest::newRow("event member") << plugin << warning << R"(alert {"event":"x","text":"t"})";
    QTest::newRow("unknown kind") << plugin << warning << R"(hello {"a":1})";
    QTest::newRow("not an object") << plugin << warning << R"(retry [1,2])";
    QTest::newRow("broken JSON") << plugin << warning << R"(retry {"a":)";
    QTest::newRow("no fields") << plugin << warning << "renderer";
    QTest::newRow("information level") << plugin << int(QtInfoMsg) << R"(retry {"a":1})";
    QTest::newRow("another category")
        << QByteArray("classroom.host") << warning << R"(retry {"a":1})";
    QTest::newRow("default category") << QByteArray("default") << warning << R"(retry {"a":1})";
}

void TestMessageLog::logTextIsNoEvent()
{
    QFETCH(QByteArray, category);
    QFETCH(int, level);
    QFETCH(QString, message);

    PoolEvents pool;
    newText();
    const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, category.constData());
    qt_message_output(QtMsgType(level), context, message);
    QCOMPARE(pool.signalCount(), 0);
    QVERIFY(pool.received().isEmpty());
    const QString logged = newText();
    QVERIFY2(logged.endsWith(QLatin1String(": ") + message + QLatin1Char('\n')),
             qPrintable(logged));
}

// The plugin's macro and the host's reading of it agree, and the line still
// reaches the log; without the pool object (no plugin loaded) there is only
// the line.
void TestMessageLog::pluginEventLineFromThePlugin()
{
    newText();
    const QString text = QStringLiteral("alertSystem('ppt data error!') \"\u00e9\u4e91");
    QList<QJsonObject> received;
    {
        PoolEvents pool;
        qCCloudDiskEvent("alert", QJsonObject{{QStringLiteral("text"), text}});
        qCWarning(lcCloudDisk) << "retry is only a word here";
        received = pool.received();
        QCOMPARE(pool.signalCount(), 1);
    }
    QVERIFY(!ExtensionSystem::PluginManager::getObject<CloudDiskEvents>());
    qCCloudDiskEvent("alert", QJsonObject{{QStringLiteral("text"), QStringLiteral("unheard")}});

    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().value(QStringLiteral("event")).toString(), QStringLiteral("alert"));
    QCOMPARE(received.first().value(QStringLiteral("text")).toString(), text);
    const QString logged = newText();
    QCOMPARE(logged.count(QLatin1Char('\n')), 3);
    QVERIFY2(logged.contains(QLatin1String(" warning ")), qPrintable(logged));
    QVERIFY2(logged.contains(QLatin1String("tst_messagelog.cpp:")), qPrintable(logged));
    QVERIFY2(logged.contains(QLatin1String(R"(: alert {"text":"unheard"})")), qPrintable(logged));
}

namespace {

// What the event log writes for an event.
QByteArray writtenLine(const QJsonObject &event, const QString &fileName)
{
    QString error;
    {
        // The scope ends the log before the file is read back, so whatever it writes on closing is
        // included.
        EventLog log;
        if (!log.open(fileName, &error))
            return error.toUtf8();
        log.record(event);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Every line the reference shows is what the event log writes for it: the
// kind first, the other keys in alphabetical order, then disk and the time.
void TestMessageLog::documentedEventLines()
{
    const QList<QByteArray> documented = EventDocs::documentedLines(QStringLiteral(PAGE_REFERENCE));
    QVERIFY(documented.size() >= 10);
    for (const QByteArray &line : documented) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QVERIFY2(document.isObject(), line.constData());
        // The time is the log's own, whatever the event held.
        QCOMPARE(EventDocs::timeless(writtenLine(document.object(),
                                                 m_dir.filePath(QStringLiteral("events.jsonl")))),
                 EventDocs::timeless(line + '\n'));
    }
}

// The failure and recovery kinds the plugin reports, from its macro to the
// event log, come out as the reference shows them; all five are there.
void TestMessageLog::pluginEventsAsDocumented()
{
    const QList<QByteArray> documented = EventDocs::documentedLines(QStringLiteral(PAGE_REFERENCE));
    QStringList kinds;
    PoolEvents pool;
    for (const QByteArray &line : documented) {
        const QString kind = EventDocs::kindOf(line);
        if (!QStringList{"loadFailed", "retry", "refused", "alert", "renderer"}.contains(kind))
            continue;
        kinds << kind;
        QJsonObject fields = QJsonDocument::fromJson(line).object();
        fields.remove(QStringLiteral("event"));
        // The plugin names the disk; the host adds the time.
        fields.remove(QStringLiteral("ms"));
        pool.clear();
        qCCloudDiskEvent(kind, fields);
        QCOMPARE(pool.received().size(), 1);
        QCOMPARE(EventDocs::timeless(writtenLine(pool.received().first(),
                                                 m_dir.filePath(QStringLiteral("events.jsonl")))),
                 EventDocs::timeless(line + '\n'));
    }
    kinds.removeDuplicates();
    QCOMPARE(kinds, (QStringList{"loadFailed", "retry", "refused", "alert", "renderer"}));
}

QTEST_GUILESS_MAIN(TestMessageLog)
#include "tst_messagelog.moc"
