// The window list's kept form of a manager signal, and its line.
#include "shownsignal.h"

#include "eventsummary.h"

// The caller learns from false that the argument is not in the line.
bool ShownSignal::add(const Value &value)
{
    // With five values kept, index 5 would lie past the end of the array.
    if (count >= kMaxArgs)
        return false;
    values[count++] = value;
    return true;
}

// The name "moved" with a Text a and a Number 3 gives moved("a", 3).
QString ShownSignal::text() const
{
    QString line;
    line.reserve(160);
    line += QLatin1String(name);
    line += QLatin1Char('(');
    // Stops at count, as the places after it hold unset values.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += QLatin1String(", ");
        const Value &value = values[i];
        switch (value.kind) {
        case Value::Text:
            line += QLatin1Char('"');
            line += EventSummary::shortened(value.text);
            line += QLatin1Char('"');
            break;
        case Value::Number:
            line += EventSummary::shownNumber(value.number);
            break;
        case Value::Size:
            line += EventSummary::shownSize(value.size.width(), value.size.height());
            break;
        }
    }
    line += QLatin1Char(')');
    return line;
}
