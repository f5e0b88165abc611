#ifndef EVENTSUMMARY_H
#define EVENTSUMMARY_H

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One line per event of the event log, for people: long texts are shortened
// (the event log itself keeps them whole).
namespace EventSummary {

QString summary(const QJsonObject &event);
QString shortened(const QString &text);
QString shownValue(const QJsonValue &value);

} // namespace EventSummary

#endif // EVENTSUMMARY_H
