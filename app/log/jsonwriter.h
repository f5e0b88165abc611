#ifndef JSONWRITER_H
#define JSONWRITER_H

#include <QJsonValue>
#include <QStringView>

#include <string>

// Compact JSON text appended to a buffer, byte for byte what
// QJsonDocument::toJson(QJsonDocument::Compact) writes for the same value,
// without building a document first: the event log writes one line per
// request, some of them megabytes long.
namespace JsonWriter {

// A string between quotes: '"', '\\' and control characters escaped as
// QJsonDocument does, other text as UTF-8 (a lone surrogate as "\udxxx").
void appendString(std::string &out, QStringView text);
void appendInt(std::string &out, qint64 value);
void appendValue(std::string &out, const QJsonValue &value);
// Members in the object's own order (by key).
void appendObject(std::string &out, const QJsonObject &object);

} // namespace JsonWriter

#endif // JSONWRITER_H
