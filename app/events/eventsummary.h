#ifndef EVENTSUMMARY_H
#define EVENTSUMMARY_H

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// One line per event of the event log, for people: long texts are shortened
// (the event log itself keeps them whole).
namespace EventSummary {

QString summary(const QJsonObject &event);
QString shortened(const QString &text);
QString shownValue(const QJsonValue &value);

// The parts of a line, for a caller that has the values themselves.
QString shownText(const QString &text);
QString shownNumber(double number);
QString shownSize(int width, int height);
// "name(first, second, …)" from values already shown.
QString signalSummary(const QString &name, const QStringList &shownArgs);

} // namespace EventSummary

#endif // EVENTSUMMARY_H
