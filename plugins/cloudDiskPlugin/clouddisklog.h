#ifndef CLOUDDISKLOG_H
#define CLOUDDISKLOG_H

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

// How the plugin writes its log: its logging category, the page widget's
// entry line for a request from the page, and the failure and recovery
// events that go to the host and into the log.

// The plugin's one logging category ("classroom.clouddisk"), so that a host
// can silence or raise the plugin's lines with QT_LOGGING_RULES. Debug-level
// lines are compiled out of the plugin (QT_NO_DEBUG_OUTPUT) and are off in
// the category as well.
Q_DECLARE_LOGGING_CATEGORY(lcCloudDisk)

// The page widget's own lines start with this, as the host's support tools
// expect.
const char kCloudDiskLogPrefix[] = "---classroom clouddisk print:";

// The page widget's entry line for a request from the page: "@@@@@" and
// the request's arguments, separated by spaces, as QDebug writes them (texts
// quoted). The line is put together in one text and handed to Qt's message
// output, as QDebug does in the end, without QDebug's stream per line, and
// a text of printable ASCII without '"' or '\\' (an image handed over as a
// data address: megabytes) goes between plain quotes without QDebug's look at
// every character, which is the same text. A macro, so that the line names the
// slot that logs it: qCCloudDiskEntry() << fileId << filename;
#define qCCloudDiskEntry() \
    for (bool enabled = lcCloudDisk().isInfoEnabled(); enabled; enabled = false) \
    CloudDiskEntryLine(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

class CloudDiskEntryLine
{
public:
    CloudDiskEntryLine(const char *file, int line, const char *function)
        : m_context(file, line, function, lcCloudDisk().categoryName())
    {
        // Room for the usual request's texts at once; a longer one grows it.
        m_text.reserve(kUsualLength);
        m_text += QLatin1String("@@@@@");
    }
    ~CloudDiskEntryLine() { qt_message_output(QtInfoMsg, m_context, m_text); }
    CloudDiskEntryLine(const CloudDiskEntryLine &) = delete;
    CloudDiskEntryLine &operator=(const CloudDiskEntryLine &) = delete;

    CloudDiskEntryLine &operator<<(const QString &text)
    {
        // Copied between plain quotes and looked at on the way, in one pass
        // over the text; a text that QDebug would change goes through QDebug.
        const int start = m_text.size();
        m_text.reserve(start + text.size() + 3);
        m_text.resize(start + text.size() + 3);
        QChar *out = m_text.data() + start;
        out[0] = QLatin1Char(' ');
        out[1] = QLatin1Char('"');
        if (!copyPlain(text.utf16(), text.size(), reinterpret_cast<ushort *>(out + 2))) {
            m_text.resize(start);
            return append<QString>(text);
        }
        out[text.size() + 2] = QLatin1Char('"');
        return *this;
    }
    CloudDiskEntryLine &operator<<(int value) { return append(value); }
    CloudDiskEntryLine &operator<<(bool value) { return append(value); }

    // Copies size characters and tells whether QDebug writes them unchanged
    // between its quotes. Blocks without an early exit, which the compiler
    // turns into vector instructions; the rest one by one.
    static bool copyPlain(const ushort *from, int size, ushort *to)
    {
        const int kBlock = 64;
        int i = 0;
        for (; i + kBlock <= size; i += kBlock) {
            ushort odd = 0;
            for (int k = 0; k < kBlock; ++k) {
                const ushort c = from[i + k];
                to[i + k] = c;
                odd |= ushort(isOdd(c));
            }
            if (odd)
                return false;
        }
        for (; i < size; ++i) {
            if (isOdd(from[i]))
                return false;
            to[i] = from[i];
        }
        return true;
    }

private:
    static const int kUsualLength = 160;

    static bool isOdd(ushort c) { return c < 0x20 || c > 0x7e || c == '"' || c == '\\'; }

    // Anything else as QDebug writes it, quoting and all.
    template<typename T>
    CloudDiskEntryLine &append(const T &value)
    {
        m_text += QLatin1Char(' ');
        QDebug(&m_text).nospace() << value;
        return *this;
    }

    QMessageLogContext m_context;
    QString m_text;
};

// A failure or a recovery step, reported twice: to the host, typed, through
// the pool's CloudDiskEvents (clouddiskevents.h), and as one warning line
// "<kind> <compact JSON object>" for the people who read the host's log. A
// macro, so that the line names its caller; the fields are anything a
// QJsonObject is made from.
#define qCCloudDiskEvent(kind, ...) \
    cloudDiskEvent(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC, (kind), \
                   QJsonObject(__VA_ARGS__))

void cloudDiskEvent(const char *file, int line, const char *function, const QString &kind,
                    const QJsonObject &fields);

// The compact JSON text of an event's fields, with the C1 and bidi controls
// a page may have put into them escaped as well (JSON escapes only C0).
QString cloudDiskEventText(const QJsonObject &fields);

// The fields of an event a page caused, with the disk type of its tab, by
// which the host tells the tabs apart (both load the same page); a page
// without a type yet has none.
// Not inline: a text literal in an inline function would keep the library
// loaded after it is unloaded.
QJsonObject cloudDiskPageEvent(QJsonObject fields, int disk);

#endif // CLOUDDISKLOG_H
