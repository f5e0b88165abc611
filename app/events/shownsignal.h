#ifndef SHOWNSIGNAL_H
#define SHOWNSIGNAL_H

#include <QSize>
#include <QString>
#include <QTypeInfo>

// A manager signal as the host window's list keeps it: its name and its
// arguments (texts shared, not copied), made into the line people read only
// when a row shows it, so that a burst of requests builds no line it does
// not paint.
struct ShownSignal
{
    static const int kMaxArgs = 5;

    struct Value
    {
        enum Kind { Text, Number, Size } kind = Text;
        QString text;
        int number = 0;
        QSize size;
    };

    const char *name = nullptr; // a signal's name: static text
    int count = 0;
    Value values[kMaxArgs];

    // False (and the argument dropped) once kMaxArgs are kept.
    bool add(const Value &value);
    // "name(first, second, …)", as EventSummary::summary() shows the event.
    QString text() const;
};

Q_DECLARE_TYPEINFO(ShownSignal::Value, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(ShownSignal, Q_MOVABLE_TYPE);

#endif // SHOWNSIGNAL_H
