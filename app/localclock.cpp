#include "localclock.h"

namespace LocalClock {
namespace {

const qint64 kOffsetCheckMs = 1000;

// Log lines may come from any thread: each keeps its own copy.
thread_local qint64 t_offsetCheckedAt = -kOffsetCheckMs - 1;
thread_local qint64 t_offsetMs = 0;

} // namespace

QDateTime now()
{
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // A change of the offset (daylight saving time) shows within a second.
    if (utcMs - t_offsetCheckedAt > kOffsetCheckMs || utcMs < t_offsetCheckedAt) {
        t_offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        t_offsetCheckedAt = utcMs;
    }
    return QDateTime::fromMSecsSinceEpoch(utcMs + t_offsetMs, Qt::UTC);
}

QString isoStamp()
{
    const QDateTime local = now();
    int year = 0, month = 0, day = 0;
    local.date().getDate(&year, &month, &day);
    const QTime time = local.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, time.hour(),
                             time.minute(), time.second(), time.msec());
}

QString timeOfDay()
{
    const QTime time = now().time();
    return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
}

} // namespace LocalClock
