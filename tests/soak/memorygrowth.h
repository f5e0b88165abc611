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
//
// A program's resident set also holds the pages malloc keeps after they
// were freed; it may grow by those while the program holds no more than at
// the start. hostLevelled() tells the two apart: what malloc has given out
// must level off, and so must the resident set, unless, once malloc has
// handed its free pages back, the resident set is no larger than in the
// first minute (and 8 MiB of noise).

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

const qint64 kFreePagesNoiseKiB = 8 * 1024;

// resident: the resident set over the run; inUse: what malloc has given out
// and not had back over the run; firstMinuteKiB: the resident set at the
// first minute; withoutFreePagesKiB: the resident set at the end once
// malloc has handed its free pages back (-1 where that cannot be done).
inline bool hostLevelled(const Verdict &resident, const Verdict &inUse, qint64 firstMinuteKiB,
                         qint64 withoutFreePagesKiB)
{
    const bool onlyFreePages = withoutFreePagesKiB >= 0 &&
        withoutFreePagesKiB <= firstMinuteKiB + kFreePagesNoiseKiB;
    return inUse.levelled && (resident.levelled || onlyFreePages);
}

} // namespace MemoryGrowth

#endif // MEMORYGROWTH_H
