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

namespace {

// A one-element array gives the value's JSON text between its brackets.
void appendJson(QByteArray *line, const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    line->append(text.constData() + 1, text.size() - 2);
}

void appendMember(QByteArray *line, const QString &key, const QJsonValue &value)
{
    if (line->size() > 1)
        *line += ',';
    appendJson(line, key);
    *line += ':';
    appendJson(line, value);
}

} // namespace

// QJsonObject orders its members by name; a reader skimming the log wants
// the kind of event first, so "event" is put in front of the others. Each
// member is written on its own, so that a long text is not copied with the
// whole object.
QByteArray EventLog::eventLine(const QJsonObject &event)
{
    const QString kindKey = QStringLiteral("event");
    QByteArray line = QByteArrayLiteral("{");
    if (event.contains(kindKey))
        appendMember(&line, kindKey, event.value(kindKey));
    for (auto it = event.begin(); it != event.end(); ++it) {
        if (it.key() != kindKey)
            appendMember(&line, it.key(), it.value());
    }
    line += "}\n";
    return line;
}

void EventLog::record(const QJsonObject &event)
{
    if (m_closed)
        return;
    if (m_file) {
        m_file->write(eventLine(event));
        m_file->flush();
    }
    emit recorded(event);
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
