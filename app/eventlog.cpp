#include "eventlog.h"

#include <QFile>
#include <QJsonDocument>
#include <QSize>

#include <cstdio>

EventLog::EventLog(QObject *parent)
    : QObject(parent)
{ }

EventLog::~EventLog()
{
    delete m_file;
}

bool EventLog::open(const QString &fileName, QString *error)
{
    if (fileName.isEmpty())
        return true;
    m_file = new QFile;
    const bool ok = fileName == QLatin1String("-")
        ? m_file->open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
        : (m_file->setFileName(fileName), m_file->open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (!ok) {
        *error = QStringLiteral("option --events: cannot write '%1': %2")
                     .arg(fileName, m_file->errorString());
        delete m_file;
        m_file = nullptr;
    }
    return ok;
}

// QJsonObject orders its members by name; a reader skimming the log wants
// the kind of event first, so "event" is put in front of the others. The
// line is put together in place, so that a long text is not copied again.
QByteArray EventLog::eventLine(const QJsonObject &event)
{
    QJsonObject rest = event;
    const QJsonValue kind = rest.take(QStringLiteral("event"));
    // A one-element array gives the kind's JSON text between its brackets.
    const QByteArray kindText = QJsonDocument(QJsonArray{kind}).toJson(QJsonDocument::Compact);
    const QByteArray members = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    QByteArray line;
    line.reserve(kindText.size() + members.size() + 16);
    line += "{\"event\":";
    line.append(kindText.constData() + 1, kindText.size() - 2);
    if (members.size() > 2)
        line.append(',').append(members.constData() + 1, members.size() - 1);
    else
        line += '}';
    line += '\n';
    return line;
}

void EventLog::record(const QJsonObject &event)
{
    if (m_closed)
        return;
    if (m_file && !m_writeFailed) {
        const QByteArray line = eventLine(event);
        if (m_file->write(line) != line.size() || !m_file->flush()) {
            m_writeFailed = true;
            std::fprintf(stderr, "classroom-host: cannot write the event log: %s\n",
                         qPrintable(m_file->errorString()));
        }
    }
    emit recorded(event);
}

void EventLog::recordQuit(const QString &reason)
{
    record({{QStringLiteral("event"), QStringLiteral("quit")}, {QStringLiteral("reason"), reason}});
    // Set after the record, because record() drops everything once this is true.
    m_closed = true;
}

bool EventLog::writeFailed() const
{
    return m_writeFailed;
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
    // Any other type goes through its text form, so a 64-bit integer becomes a string with all its
    // digits.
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
