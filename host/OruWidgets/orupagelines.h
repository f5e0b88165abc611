#ifndef ORUPAGELINES_H
#define ORUPAGELINES_H

// How the library's log lines carry what a page supplies: its texts with
// every control and bidi character escaped, and its refusals cut to one
// line a second of each kind, with a count of the lines left out.

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QUrl>

namespace OruPageText {
// text with C0 and C1 controls, DEL and the bidi controls (and marks) as
// \uXXXX, so that a page can neither end a log line nor turn it round.
QString loggable(const QString &text);
// An address as the log shows it, escaped the same way.
QString loggable(const QUrl &url);
} // namespace OruPageText

class OruPageLines
{
public:
    static const int spacingMs = 1000;

    // True when a line of kind may be written now; then *leftOut holds how
    // many of that kind were left out since the last one written.
    bool take(const char *kind, int *leftOut);
    // What a line says of the lines left out before it: nothing, or
    // " (and N more like it left out)".
    static QString leftOutNote(int leftOut);

private:
    struct Record
    {
        QElapsedTimer last;
        int leftOut = 0;
    };
    QHash<QByteArray, Record> m_records;
};

#endif // ORUPAGELINES_H
