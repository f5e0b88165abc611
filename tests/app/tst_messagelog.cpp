// The host's log file: one message is one line with time, level, source
// file, line and function, whatever the message holds.
#include "eventdocs.h"
#include "eventlog.h"
#include "messagelog.h"
#include "pluginevents.h"

#include "clouddisklog.h"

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
    void pluginEventLineFromThePlugin();
    void documentedEventLines();
    void pluginEventsAsDocumented();

private:
    // What the log got since the previous call.
    QString newText();

    QTemporaryDir m_dir;
    QFile m_file;
};

void TestMessageLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString fileName = m_dir.filePath(QStringLiteral("host.log"));
    QString error;
    QVERIFY2(MessageLog::install(fileName, &error), qPrintable(error));
    m_file.setFileName(fileName);
    QVERIFY(m_file.open(QIODevice::ReadOnly));
}

QString TestMessageLog::newText()
{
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
    QTest::newRow("CR LF and CR") << int(QtWarningMsg) << "a\r\nb\rc"
                                  << "a\\nb\\nc";
    QTest::newRow("placeholders") << int(QtWarningMsg) << "%1 %2\n%3"
                                  << "%1 %2\\n%3";
    QTest::newRow("non-ASCII")
        << int(QtCriticalMsg)
        << QString::fromUtf8("\xe6\x88\x91\xe7\x9a\x84\xe4\xba\x91\xe7\x9b\x98\n.")
        << QString::fromUtf8("\xe6\x88\x91\xe7\x9a\x84\xe4\xba\x91\xe7\x9b\x98\\n.");
    QTest::newRow("control characters kept") << int(QtInfoMsg) << "a\tb\x01c\x7f \"q\" \\"
                                             << "a\tb\x01c\x7f \"q\" \\";
    const QString lone = QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b") + QChar(0xde00);
    QTest::newRow("lone surrogates as QString::toUtf8() writes them")
        << int(QtInfoMsg) << lone << QString::fromUtf8(lone.toUtf8());
    // Long texts go sixteen characters at a time, and into the line a
    // kilobyte at a time: breaks and non-ASCII on each side of both edges and
    // past the last whole block.
    for (int at : {0, 15, 16, 17, 32, 40, 1023, 1024, 1025, 2047, 2048}) {
        QString message = QString(at < 45 ? 45 : 2100, QLatin1Char('x'));
        QString logged = message;
        message[at] = QLatin1Char('\n');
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
    const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* "
                       "(info|warning|critical) \\S+:\\d+ .+: "));
    const QRegularExpressionMatch match = line.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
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

void TestMessageLog::pluginEvents_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    // Compact JSON of the event, or empty where the message is no event.
    QTest::addColumn<QByteArray>("event");

    const QByteArray plugin = "classroom.clouddisk";
    const int warning = QtWarningMsg;
    QTest::newRow("refused") << plugin << warning
                             << R"(refused {"reason":"ppt data error","slot":"getPptId"})"
                             << QByteArray(R"({"event":"refused","reason":"ppt data error",)"
                                           R"("slot":"getPptId"})");
    QTest::newRow("loadFailed") << plugin << warning
                                << R"(loadFailed {"code":-102,"error":"refused","url":"http://a/"})"
                                << QByteArray(R"({"code":-102,"error":"refused",)"
                                              R"("event":"loadFailed","url":"http://a/"})");
    QTest::newRow("event member ignored")
        << plugin << warning << R"(alert {"event":"x","text":"t"})"
        << QByteArray(R"({"event":"alert","text":"t"})");
    QTest::newRow("unknown kind") << plugin << warning << R"(hello {"a":1})" << QByteArray();
    QTest::newRow("not an object") << plugin << warning << R"(retry [1,2])" << QByteArray();
    QTest::newRow("broken JSON") << plugin << warning << R"(retry {"a":)" << QByteArray();
    QTest::newRow("no fields") << plugin << warning << "renderer" << QByteArray();
    QTest::newRow("information level")
        << plugin << int(QtInfoMsg) << R"(retry {"a":1})" << QByteArray();
    QTest::newRow("another category")
        << QByteArray("classroom.host") << warning << R"(retry {"a":1})" << QByteArray();
    QTest::newRow("default category")
        << QByteArray("default") << warning << R"(retry {"a":1})" << QByteArray();
}

void TestMessageLog::pluginEvents()
{
    QFETCH(QByteArray, category);
    QFETCH(int, level);
    QFETCH(QString, message);
    QFETCH(QByteArray, event);

    QJsonObject parsed;
    const bool isEvent = PluginEvents::parse(category.constData(), QtMsgType(level), message,
                                             &parsed);
    QCOMPARE(isEvent, !event.isEmpty());
    if (isEvent)
        QCOMPARE(QJsonDocument(parsed).toJson(QJsonDocument::Compact), event);
}

// The plugin's macro and the host's reading of it agree, and the line still
// reaches the log.
void TestMessageLog::pluginEventLineFromThePlugin()
{
    QList<QJsonObject> received;
    MessageLog::setPluginEventSink([&received](const QJsonObject &event) { received << event; });
    newText();
    const QString text = QStringLiteral("alertSystem('ppt data error!') \"\u00e9\u4e91");
    qCCloudDiskEvent("alert", QJsonObject{{QStringLiteral("text"), text}});
    qCWarning(lcCloudDisk) << "retry is only a word here";
    MessageLog::setPluginEventSink(nullptr);
    qCCloudDiskEvent("alert", QJsonObject{{QStringLiteral("text"), QStringLiteral("unheard")}});

    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().value(QStringLiteral("event")).toString(), QStringLiteral("alert"));
    QCOMPARE(received.first().value(QStringLiteral("text")).toString(), text);
    const QString logged = newText();
    QCOMPARE(logged.count(QLatin1Char('\n')), 3);
    QVERIFY2(logged.contains(QLatin1String(" warning ")), qPrintable(logged));
    QVERIFY2(logged.contains(QLatin1String("tst_messagelog.cpp:")), qPrintable(logged));
}

namespace {

// What the event log writes for an event.
QByteArray writtenLine(const QJsonObject &event, const QString &fileName)
{
    QString error;
    {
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
    QList<QJsonObject> received;
    MessageLog::setPluginEventSink([&received](const QJsonObject &event) { received << event; });
    for (const QByteArray &line : documented) {
        const QString kind = EventDocs::kindOf(line);
        if (!QStringList{"loadFailed", "retry", "refused", "alert", "renderer"}.contains(kind))
            continue;
        kinds << kind;
        QJsonObject fields = QJsonDocument::fromJson(line).object();
        fields.remove(QStringLiteral("event"));
        // The plugin names the disk; the host adds the time.
        fields.remove(QStringLiteral("ms"));
        received.clear();
        qCCloudDiskEvent(kind, fields);
        QCOMPARE(received.size(), 1);
        QCOMPARE(EventDocs::timeless(
                     writtenLine(received.first(), m_dir.filePath(QStringLiteral("events.jsonl")))),
                 EventDocs::timeless(line + '\n'));
    }
    MessageLog::setPluginEventSink(nullptr);
    kinds.removeDuplicates();
    QCOMPARE(kinds, (QStringList{"loadFailed", "retry", "refused", "alert", "renderer"}));
}

QTEST_GUILESS_MAIN(TestMessageLog)
#include "tst_messagelog.moc"
