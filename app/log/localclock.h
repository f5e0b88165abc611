#ifndef LOCALCLOCK_H
#define LOCALCLOCK_H

#include <QDateTime>
#include <QString>

#include <string>

// The wall clock for time stamps of log lines and of the window's list.
// QDateTime::currentDateTime() asks the C library for the local time zone on
// every call, which re-reads /etc/localtime's status each time; with one time
// stamp per request that dominated the host's cost per request. Here the
// offset from UTC is asked for, and the date and time of day formatted, at
// most once a second; within the second only the milliseconds change.
namespace LocalClock {

// The local date and time, in a QDateTime marked Qt::UTC whose fields are
// the local ones: format it with an explicit format without a zone ("t").
QDateTime now();

// now() as "yyyy-MM-ddTHH:mm:ss.zzz" and as "HH:mm:ss".
QString isoStamp();
void appendIsoStamp(std::string &out);
QString timeOfDay();

} // namespace LocalClock

#endif // LOCALCLOCK_H
