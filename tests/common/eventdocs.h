#ifndef EVENTDOCS_H
#define EVENTDOCS_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The event log as the page reference documents it: the example lines of
// its section "The event log", and the keys of a line in their written order.
namespace EventDocs {

// The lines of the first code block under the heading "## The event log".
inline QList<QByteArray> documentedLines(const QString &referenceFile)
{
    QFile file(referenceFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<QByteArray> lines;
    bool inSection = false;
    bool inBlock = false;
    for (const QByteArray &rawLine : file.readAll().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith("## "))
            inSection = line == "## The event log";
        else if (inSection && line.startsWith("```")) {
            if (inBlock)
                break;
            inBlock = true;
        } else if (inBlock && !line.isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

// The names of a JSON object's own members in the order they are written
// ({"a":{"b":1},"c":2} gives a, c); QJsonObject would sort them.
inline QStringList orderedKeys(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            int end = i + 1;
            while (end < json.size() && json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            if (depth == 1 && expectKey)
                keys << QString::fromUtf8(json.mid(i + 1, end - i - 1));
            expectKey = false;
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// The line with its time ("ms", the last member) as 0, so that a written
// line and a documented one compare; a line without it stays as it is.
inline QByteArray timeless(const QByteArray &line)
{
    QByteArray text = line;
    const bool newline = text.endsWith('\n');
    if (newline)
        text.chop(1);
    const int at = text.lastIndexOf(",\"ms\":");
    if (at < 0 || !text.endsWith('}'))
        return line;
    const QByteArray number = text.mid(at + 6, text.size() - at - 7);
    bool isNumber = false;
    number.toLongLong(&isNumber);
    if (!isNumber)
        return line;
    return text.left(at) + ",\"ms\":0}" + (newline ? "\n" : "");
}

// The kind of an event line: the value of its first member.
inline QString kindOf(const QByteArray &line)
{
    static const QByteArray start = "{\"event\":\"";
    if (!line.startsWith(start))
        return QString();
    const int end = line.indexOf('"', start.size());
    return end < 0 ? QString() : QString::fromUtf8(line.mid(start.size(), end - start.size()));
}

} // namespace EventDocs

#endif // EVENTDOCS_H
