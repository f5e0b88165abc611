#ifndef MEMORYGROWTH_H
#define MEMORYGROWTH_H

// Whether a process's memory, sampled now and then over a run, has levelled
// off or still grows.
//
// The rule: a straight line is fitted (least squares) to each half of the
// samples, the middle one in both. Memory has levelled off when the second
// half grows at most half as fast as the first half did, or by less than
// 1 MiB a minute (the noise of a resident set that pages come and go in).
// A steady growth grows both halves alike and fails; a start that fills
// caches and then stays passes. At least 8 samples are needed.

#include <QList>
#include <QPair>
#include <QtGlobal>

namespace MemoryGrowth {

// One sample: seconds since the start, and the size in KiB.
using Sample = QPair<double, qint64>;

const double kNoiseKiBPerMinute = 1024;
const int kMinimumSamples = 8;

// The least-squares slope of samples, in KiB a minute; 0 for fewer than two
// samples or samples all taken at one time.
inline double slopePerMinute(const QList<Sample> &samples)
{
    const int n = samples.size();
    if (n < 2)
        return 0;
    double sumTime = 0;
    double sumSize = 0;
    for (const Sample &sample : samples) {
        sumTime += sample.first;
        sumSize += double(sample.second);
    }
    const double meanTime = sumTime / n;
    const double meanSize = sumSize / n;
    double products = 0;
    double squares = 0;
    for (const Sample &sample : samples) {
        products += (sample.first - meanTime) * (double(sample.second) - meanSize);
        squares += (sample.first - meanTime) * (sample.first - meanTime);
    }
    return squares > 0 ? products / squares * 60 : 0;
}

struct Verdict
{
    double firstHalfKiBPerMinute = 0;
    double secondHalfKiBPerMinute = 0;
    bool levelled = false;
};

inline Verdict judge(const QList<Sample> &samples)
{
    Verdict verdict;
    const int half = samples.size() / 2;
    verdict.firstHalfKiBPerMinute = slopePerMinute(samples.mid(0, half + 1));
    verdict.secondHalfKiBPerMinute = slopePerMinute(samples.mid(half));
    verdict.levelled = samples.size() >= kMinimumSamples &&
        verdict.secondHalfKiBPerMinute <=
            qMax(kNoiseKiBPerMinute, verdict.firstHalfKiBPerMinute / 2);
    return verdict;
}

} // namespace MemoryGrowth

#endif // MEMORYGROWTH_H
