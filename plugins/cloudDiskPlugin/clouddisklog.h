#ifndef CLOUDDISKLOG_H
#define CLOUDDISKLOG_H

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

// The plugin's one logging category ("classroom.clouddisk"), so that a host
// can silence or raise the plugin's lines with QT_LOGGING_RULES. Debug-level
// lines are compiled out of the plugin (QT_NO_DEBUG_OUTPUT) and are off in
// the category as well.
Q_DECLARE_LOGGING_CATEGORY(lcCloudDisk)

// The page widget's own lines start with this, as the host's support tools
// expect.
const char kCloudDiskLogPrefix[] = "---classroom clouddisk print:";

// The page widget's entry line for a request from the page: "@@@@@" and
// the request's arguments, texts quoted as QDebug quotes them. QDebug looks
// at every character of a quoted text (under Qt 6 through QChar::isPrint,
// milliseconds for the megabytes of an image handed over as a data address);
// here a text of printable ASCII without '"' or '\\' is written between plain
// quotes instead, which is the same text. A macro, so that the line names the
// slot that logs it, used as qCCloudDiskEntry() << fileId << filename;
#define qCCloudDiskEntry() qCInfo(lcCloudDisk) << CloudDiskEntryLine::Start()

class CloudDiskEntryLine
{
public:
    struct Start
    { };

    explicit CloudDiskEntryLine(const QDebug &debug)
        : m_debug(debug)
    { }

    CloudDiskEntryLine &operator<<(const QString &text)
    {
        // A short text costs QDebug less than the three writes below.
        const int kPlainWriteFrom = 128;
        if (text.size() < kPlainWriteFrom || !isPlain(text)) {
            m_debug << text;
            return *this;
        }
        // A message's stream starts with spaces and quotes on; space() writes
        // the space after the text, as QDebug's own operator does.
        m_debug.noquote().nospace() << '"' << text << '"';
        m_debug.space().quote();
        return *this;
    }
    template<typename T>
    CloudDiskEntryLine &operator<<(const T &value)
    {
        m_debug << value;
        return *this;
    }

    // Whether QDebug writes the text unchanged between its quotes.
    static bool isPlain(const QString &text)
    {
        const ushort *chars = text.utf16();
        const int size = text.size();
        // Blocks without an early exit, which the compiler turns into vector
        // instructions; the rest one by one.
        const int kBlock = 64;
        int i = 0;
        for (; i + kBlock <= size; i += kBlock) {
            unsigned odd = 0;
            for (int k = 0; k < kBlock; ++k)
                odd |= unsigned(isOdd(chars[i + k]));
            if (odd)
                return false;
        }
        for (; i < size; ++i) {
            if (isOdd(chars[i]))
                return false;
        }
        return true;
    }

private:
    static bool isOdd(ushort c) { return c < 0x20 || c > 0x7e || c == '"' || c == '\\'; }

    // The message is written when the last copy of its stream goes, at the
    // end of the statement.
    QDebug m_debug;
};

inline CloudDiskEntryLine operator<<(QDebug debug, CloudDiskEntryLine::Start)
{
    return CloudDiskEntryLine(debug << "@@@@@");
}

// A failure or a recovery step, as one warning line "<kind> <compact JSON
// object>": readable in the host's log, and plain enough for a host to file
// it among its own records. A macro, so that the line names its caller;
// the fields are anything a QJsonObject is made from.
#define qCCloudDiskEvent(kind, ...) \
    qCWarning(lcCloudDisk).noquote().nospace() \
        << (kind) << ' ' \
        << QString::fromUtf8( \
               QJsonDocument(QJsonObject(__VA_ARGS__)).toJson(QJsonDocument::Compact))

#endif // CLOUDDISKLOG_H
