// The event log: each record as one compact JSON line, handed to its kept file before the host goes
// on.
#include "eventlog.h"

#include "eventsummary.h"
#include "jsonwriter.h"

#include <QFile>
#include <QMetaMethod>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lines up to this size keep the buffer's memory for the next one.
const size_t kKeptBufferBytes = 64 * 1024;

} // namespace

QVariant EventLog::Arg::toVariant() const
{
    switch (m_kind) {
    case Text:
        return *m_text;
    case Number:
        return m_number;
    case Size:
        break;
    }
    return m_size;
}

QJsonValue EventLog::Arg::toJson() const
{
    if (m_kind == Size)
        return QJsonArray{m_size.width(), m_size.height()};
    return QJsonValue::fromVariant(toVariant());
}

void EventLog::Arg::appendJson(std::string &out) const
{
    switch (m_kind) {
    case Text:
        JsonWriter::appendString(out, *m_text);
        return;
    case Number:
        JsonWriter::appendInt(out, m_number);
        return;
    case Size:
        break;
    }
    out += '[';
    JsonWriter::appendInt(out, m_size.width());
    out += ',';
    JsonWriter::appendInt(out, m_size.height());
    out += ']';
}

ShownSignal::Value EventLog::Arg::kept() const
{
    ShownSignal::Value value;
    switch (m_kind) {
    case Text:
        // The list never shows more of a text than this, and must not keep
        // an 8 MB one alive for that; a usual text is only shared.
        value.text = EventSummary::shortened(*m_text);
        break;
    case Number:
        value.kind = ShownSignal::Value::Number;
        value.number = m_number;
        break;
    case Size:
        value.kind = ShownSignal::Value::Size;
        value.size = m_size;
        break;
    }
    return value;
}

EventLog::EventLog(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

void EventLog::setStartClock(const QElapsedTimer &clock)
{
    m_clock = clock;
}

void EventLog::appendWhenAndWhere(const QJsonObject &event)
{
    const auto disk = event.constFind(QLatin1String("disk"));
    if (disk != event.constEnd()) {
        m_line += ",\"disk\":";
        JsonWriter::appendValue(m_line, disk.value());
    }
    m_line += ",\"ms\":";
    JsonWriter::appendInt(m_line, m_clock.elapsed());
}

EventLog::~EventLog()
{
    m_log.finish();
    if (m_ownsFd)
        ::close(m_fd);
}

bool EventLog::open(const QString &fileName, QString *error, const std::string &keeperProgram)
{
    if (fileName.isEmpty())
        return true;
    if (fileName == QLatin1String("-")) {
        m_fd = STDOUT_FILENO;
        m_log.start(m_fd, std::string());
        return true;
    }
    // Not truncated before the lock is ours: the file may be another running
    // host's log.
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        *error = QStringLiteral("option --events: cannot write '%1': %2")
                     .arg(fileName, qt_error_string(errno));
        return false;
    }
    struct stat status;
    const bool regular = ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        // Held for the whole run (the keeper shares it); a reader waiting
        // for every line takes it shared.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(m_fd);
            m_fd = -1;
            *error = why == EWOULDBLOCK
                ? QStringLiteral("option --events: '%1' is the event log of another running "
                                 "host")
                      .arg(fileName)
                : QStringLiteral("option --events: cannot lock '%1': %2")
                      .arg(fileName, qt_error_string(why));
            return false;
        }
        if (::ftruncate(m_fd, 0) != 0) {
            *error = QStringLiteral("option --events: cannot write '%1': %2")
                         .arg(fileName, qt_error_string(errno));
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
    }
    m_ownsFd = true;
    m_log.start(m_fd, keeperProgram);
    return true;
}

// A log that lost a line says so once, and the run's exit code tells.
void EventLog::reportFailure()
{
    m_writeFailed = true;
    std::fprintf(stderr, "classroom-host: cannot write the event log: %s\n",
                 qPrintable(qt_error_string(errno)));
}

void EventLog::writeLine()
{
    if (!m_writeFailed && !m_log.append(m_line))
        reportFailure();
    if (m_line.capacity() > kKeptBufferBytes)
        std::string().swap(m_line);
}

// A reader skimming the log wants the kind of event first, so "event" is put
// in front of the other members, which follow in the object's order (by key).
void EventLog::record(const QJsonObject &event)
{
    if (m_closed)
        return;
    if (m_fd >= 0) {
        m_line.clear();
        m_line += "{\"event\":";
        JsonWriter::appendValue(m_line, event.value(QLatin1String("event")));
        for (auto it = event.begin(); it != event.end(); ++it) {
            // The host's own members come last, whatever the event holds.
            if (it.key() == QLatin1String("event") || it.key() == QLatin1String("disk") ||
                it.key() == QLatin1String("ms"))
                continue;
            m_line += ',';
            JsonWriter::appendString(m_line, it.key());
            m_line += ':';
            JsonWriter::appendValue(m_line, it.value());
        }
        appendWhenAndWhere(event);
        m_line += "}\n";
        writeLine();
    }
    emit recorded(event);
    static const QMetaMethod summarizedSignal = QMetaMethod::fromSignal(&EventLog::summarized);
    if (isSignalConnected(summarizedSignal))
        emit summarized(EventSummary::summary(event));
}

void EventLog::recordSignal(const char *name, std::initializer_list<Arg> args, int disk)
{
    if (m_closed)
        return;
    if (m_fd >= 0) {
        m_line.clear();
        m_line += "{\"event\":\"signal\",\"args\":[";
        bool first = true;
        for (const Arg &arg : args) {
            if (!first)
                m_line += ',';
            first = false;
            arg.appendJson(m_line);
        }
        // Signal names are identifiers: nothing in them needs escaping.
        m_line += "],\"name\":\"";
        m_line += name;
        m_line += '"';
        if (disk != 0) {
            m_line += ",\"disk\":";
            JsonWriter::appendInt(m_line, disk);
        }
        appendWhenAndWhere(QJsonObject());
        m_line += "}\n";
        writeLine();
    }
    static const QMetaMethod recordedSignal = QMetaMethod::fromSignal(&EventLog::recorded);
    if (isSignalConnected(recordedSignal)) {
        QJsonArray values;
        for (const Arg &arg : args)
            values.append(arg.toJson());
        QJsonObject event{{QStringLiteral("event"), QStringLiteral("signal")},
                          {QStringLiteral("name"), QLatin1String(name)},
                          {QStringLiteral("args"), values}};
        if (disk != 0)
            event.insert(QStringLiteral("disk"), disk);
        emit recorded(event);
    }
    static const QMetaMethod shownSignal = QMetaMethod::fromSignal(&EventLog::signalShown);
    if (isSignalConnected(shownSignal)) {
        ShownSignal shown;
        shown.name = name;
        for (const Arg &arg : args)
            shown.add(arg.kept());
        emit signalShown(shown);
    }
}

bool EventLog::writeFailed()
{
    if (!m_writeFailed && m_fd >= 0 && !m_log.flush(KeptLog::kFinishMs))
        reportFailure();
    return m_writeFailed;
}

void EventLog::recordQuit(const QString &reason)
{
    record({{QStringLiteral("event"), QStringLiteral("quit")}, {QStringLiteral("reason"), reason}});
    m_closed = true;
}

QJsonValue EventLog::toJson(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QJsonArray{size.width(), size.height()};
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
        return QJsonValue::fromVariant(value);
    default:
        return value.toString();
    }
}

QJsonArray EventLog::toJson(const QVariantList &values)
{
    QJsonArray array;
    for (const QVariant &value : values)
        array.append(toJson(value));
    return array;
}
