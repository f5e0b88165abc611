// Compact JSON written straight into a buffer, as QJsonDocument writes it, for the event log's
// lines.
#include "jsonwriter.h"

#include "asciirun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace JsonWriter {
namespace {

const char kHexDigits[] = "0123456789abcdef";

void appendEscape(std::string &out, char16_t c)
{
    out += '\\';
    switch (c) {
    case '"':
        out += '"';
        return;
    case '\\':
        out += '\\';
        return;
    case '\b':
        out += 'b';
        return;
    case '\f':
        out += 'f';
        return;
    case '\n':
        out += 'n';
        return;
    case '\r':
        out += 'r';
        return;
    case '\t':
        out += 't';
        return;
    default:
        out += 'u';
        out += kHexDigits[(c >> 12) & 0xf];
        out += kHexDigits[(c >> 8) & 0xf];
        out += kHexDigits[(c >> 4) & 0xf];
        out += kHexDigits[c & 0xf];
        return;
    }
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xd800 && c < 0xdc00;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xdc00 && c < 0xe000;
}

// One character from 0x80 on, or a surrogate pair; returns what follows it.
const char16_t *appendUtf8(std::string &out, const char16_t *p, const char16_t *end)
{
    const char32_t c = *p;
    if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (!isHighSurrogate(char16_t(c)) && !isLowSurrogate(char16_t(c))) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else if (isHighSurrogate(char16_t(c)) && p + 1 != end && isLowSurrogate(p[1])) {
        const char32_t code = 0x10000 + ((c - 0xd800) << 10) + (char32_t(p[1]) - 0xdc00);
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
        return p + 2;
    } else {
        // No UTF-8 for a lone half of a pair: QJsonDocument writes it escaped.
        appendEscape(out, char16_t(c));
    }
    return p + 1;
}

void appendDouble(std::string &out, double value)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 keeps every number as a double and writes whole ones in full;
    // those, which is every number the host records, go directly.
    if (std::isfinite(value) && value == std::trunc(value) &&
        std::fabs(value) < 9007199254740992.0 && !(value == 0 && std::signbit(value))) {
        appendInt(out, qint64(value));
        return;
    }
#endif
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(text.constData() + 1, size_t(text.size() - 2));
}

void appendArray(std::string &out, const QJsonArray &array)
{
    out += '[';
    bool first = true;
    for (const QJsonValue &item : array) {
        if (!first)
            out += ',';
        first = false;
        appendValue(out, item);
    }
    out += ']';
}

} // namespace

void appendString(std::string &out, QStringView text)
{
    out.reserve(out.size() + size_t(text.size()) + 2);
    out += '"';
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    while (p != end) {
        p = appendAsciiRun(out, p, end, false);
        if (p == end)
            break;
        if (*p < 0x80) {
            appendEscape(out, *p);
            ++p;
        } else {
            p = appendUtf8(out, p, end);
        }
    }
    out += '"';
}

void appendInt(std::string &out, qint64 value)
{
    char digits[24];
    char *cursor = digits + sizeof digits;
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--cursor = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--cursor = '-';
    out.append(cursor, size_t(digits + sizeof digits - cursor));
}

void appendValue(std::string &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Qt 6 keeps integers as integers and writes them in full.
        if (value.toVariant().userType() == QMetaType::LongLong) {
            appendInt(out, value.toInteger());
            return;
        }
#endif
        appendDouble(out, value.toDouble());
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array:
        appendArray(out, value.toArray());
        return;
    case QJsonValue::Object:
        appendObject(out, value.toObject());
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    out += "null";
}

void appendObject(std::string &out, const QJsonObject &object)
{
    out += '{';
    bool first = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, it.key());
        out += ':';
        appendValue(out, it.value());
    }
    out += '}';
}

} // namespace JsonWriter
