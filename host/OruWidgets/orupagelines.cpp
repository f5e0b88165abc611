// Escaping of page-supplied texts for the log, and the cut of repeated lines.
#include "orupagelines.h"

namespace {

// Makes page-supplied text fit for a single log line and thins out repeated lines. Both forms of
// loggable() escape the characters needsEscape() picks, while OruPageLines keeps a clock and a
// count for each kind; take() hands out the count and leftOutNote() words it.
bool needsEscape(ushort c)
{
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    // Marks and embeddings, overrides and isolates that turn a line round.
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
        (c >= 0x2066 && c <= 0x2069);
}

} // namespace

namespace OruPageText {

QString loggable(const QString &text)
{
    int i = 0;
    while (i < text.size() && !needsEscape(text.at(i).unicode()))
        ++i;
    if (i == text.size())
        return text;
    QString escaped = text.left(i);
    for (; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (needsEscape(c))
            escaped += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        else
            escaped += text.at(i);
    }
    return escaped;
}

QString loggable(const QUrl &url)
{
    return loggable(url.toDisplayString());
}

} // namespace OruPageText

const int OruPageLines::spacingMs;

bool OruPageLines::take(const char *kind, int *leftOut)
{
    Record &record = m_records[QByteArray(kind)];
    // A kind's first line passes, its clock not yet started. Lines left out do not restart the
    // clock: of lines at 0, 400, 900 and 1100 ms, the first and last are written, the last with a
    // count of 2.
    if (record.last.isValid() && !record.last.hasExpired(spacingMs)) {
        ++record.leftOut;
        return false;
    }
    *leftOut = record.leftOut;
    record.leftOut = 0;
    record.last.start();
    return true;
}

QString OruPageLines::leftOutNote(int leftOut)
{
    return leftOut > 0 ? QStringLiteral(" (and %1 more like it left out)").arg(leftOut) : QString();
}
