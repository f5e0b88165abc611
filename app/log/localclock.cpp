// The wall clock for the time stamps of log lines, without asking the C library for the time zone
// each time.
#include "localclock.h"

#include <cstdio>

namespace LocalClock {
namespace {

// The texts of one second of local time. Log lines may come from any
// thread: each keeps its own, in plain memory that stays usable for a last
// line while the thread ends.
struct Second
{
    qint64 utcSecond = -1;
    qint64 offsetMs = 0;
    char stamp[24] = {}; // "yyyy-MM-ddTHH:mm:ss"
    int stampLength = 0;
};

thread_local Second t_second;

qint64 floorSecond(qint64 ms)
{
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The second of utcMs, formatted anew when it differs from the last one. A
// change of the offset (daylight saving time) shows within a second; the
// offset is whole seconds, so local seconds begin with UTC ones.
const Second &secondOf(qint64 utcMs)
{
    Second &second = t_second;
    const qint64 utcSecond = floorSecond(utcMs);
    if (utcSecond == second.utcSecond)
        return second;
    second.utcSecond = utcSecond;
    second.offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcSecond * 1000 + second.offsetMs,
                                                           Qt::UTC);
    int year = 0, month = 0, day = 0;
    local.date().getDate(&year, &month, &day);
    const QTime time = local.time();
    second.stampLength = std::snprintf(second.stamp, sizeof second.stamp,
                                       "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day,
                                       time.hour(), time.minute(), time.second());
    return second;
}

int millisecondOf(qint64 utcMs)
{
    return int(utcMs - floorSecond(utcMs) * 1000);
}

} // namespace

QDateTime now()
{
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(utcMs + secondOf(utcMs).offsetMs, Qt::UTC);
}

void appendIsoStamp(std::string &out)
{
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    const Second &second = secondOf(utcMs);
    const int ms = millisecondOf(utcMs);
    out.append(second.stamp, size_t(second.stampLength));
    const char millis[] = {'.', char('0' + ms / 100), char('0' + ms / 10 % 10),
                           char('0' + ms % 10)};
    out.append(millis, sizeof millis);
}

QString isoStamp()
{
    std::string text;
    appendIsoStamp(text);
    return QString::fromLatin1(text.data(), int(text.size()));
}

QString timeOfDay()
{
    const Second &second = secondOf(QDateTime::currentMSecsSinceEpoch());
    return QString::fromLatin1(second.stamp + second.stampLength - 8, 8);
}

} // namespace LocalClock
