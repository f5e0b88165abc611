#ifndef TESTLOG_H
#define TESTLOG_H

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace TestLog {

// A long text as its length and digest, so that a failure or a log stays
// readable; a text of at most limit characters as it is.
inline QString shortened(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
        QCryptographicHash::Md5);
    return QStringLiteral("<%1 chars, md5 %2>")
        .arg(text.size())
        .arg(QString::fromLatin1(digest.toHex().left(12)));
}

// While it lives, keeps the log lines of the given levels whose message
// contains a marker (every line of those levels for an empty marker), with the category
// and the function that wrote each. Every other message reaches the handler
// that was installed before; so do the kept ones unless held back. Messages
// of more than a few thousand characters are passed on shortened.
class LogLines
{
public:
    enum Forwarding { PassOn, HoldBack };

    explicit LogLines(const QString &marker = QString(),
                      const QVector<QtMsgType> &types = {QtInfoMsg}, Forwarding forwarding = PassOn)
        : m_marker(marker)
        , m_types(types)
        , m_forwarding(forwarding)
    {
        m_outer = current();
        current() = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        current() = m_outer;
    }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    void clear()
    {
        lines.clear();
        functions.clear();
        categories.clear();
    }

    // The kept lines that begin with start.
    QStringList startingWith(const QString &start) const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(start))
                found << line;
        }
        return found;
    }

    QStringList lines;
    QStringList functions;
    QStringList categories;

private:
    static LogLines *&current()
    {
        static LogLines *collector = nullptr;
        return collector;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogLines *self = current())
            self->take(type, context, message);
    }
    // An enclosing LogLines sees what this one passes on.
    void take(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (m_types.contains(type) && message.contains(m_marker)) {
            lines << message;
            functions << QString::fromLatin1(context.function ? context.function : "");
            categories << QString::fromLatin1(context.category ? context.category : "");
            if (m_forwarding == HoldBack)
                return;
        }
        if (m_outer)
            m_outer->take(type, context, message);
        else if (m_previous)
            m_previous(type, context, shortened(message, 2000));
    }

    QString m_marker;
    QVector<QtMsgType> m_types;
    Forwarding m_forwarding;
    LogLines *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace TestLog

#endif // TESTLOG_H
