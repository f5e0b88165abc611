// The soak's memory check: a steady growth fails however it starts, a curve
// that fills up and stays passes.
#include "memorygrowth.h"

#include <QtTest>

#include <cmath>

// Sample lists travel through the QtTest data table as a meta-type, which addColumn and QFETCH
// below need. The macro has to stay outside any namespace.
Q_DECLARE_METATYPE(QList<MemoryGrowth::Sample>)

namespace {

// One sample a minute from minute 1, in MiB as a run prints them.
QList<MemoryGrowth::Sample> eachMinute(const QList<int> &mib)
{
    QList<MemoryGrowth::Sample> samples;
    // Index 0 becomes second 60, and MiB become KiB: a first value of 235 gives (60.0, 240640).
    for (int i = 0; i < mib.size(); ++i)
        samples << qMakePair(60.0 * (i + 1), qint64(mib.at(i)) * 1024);
    return samples;
}

// Every 15 s over minutes, the size in KiB given by f(seconds).
template<typename F>
QList<MemoryGrowth::Sample> every15s(int minutes, F f)
{
    QList<MemoryGrowth::Sample> samples;
    // Both ends are included, so 15 minutes give 61 samples, from 0 to 900 s.
    for (int s = 0; s <= minutes * 60; s += 15)
        samples << qMakePair(double(s), qint64(f(s)));
    return samples;
}

} // namespace

// QtTest pairs slots by name: judge runs once for each row that judge_data adds, so the two must
// be renamed together.
class TestMemoryGrowth : public QObject
{
    Q_OBJECT

private slots:
    void slopeOfAStraightLine();
    void judge_data();
    void judge();
    void hostLevelled_data();
    void hostLevelled();
};

void TestMemoryGrowth::slopeOfAStraightLine()
{
    // 3 MiB a minute from 200 MiB, with the samples out of step.
    QList<MemoryGrowth::Sample> samples;
    // At 10 s this gives 204800 + 512 KiB. The cast drops any fraction, hence a tolerance below
    // instead of an exact match.
    for (double s : {0.0, 10.0, 45.0, 100.0, 170.0})
        samples << qMakePair(s, qint64(200 * 1024 + s / 60 * 3 * 1024));
    QVERIFY(std::abs(MemoryGrowth::slopePerMinute(samples) - 3 * 1024) < 1);
    // With no samples, one, or two at the same second there is no span of time to divide by; the
    // slope must then be 0, not NaN.
    QCOMPARE(MemoryGrowth::slopePerMinute({}), 0.0);
    QCOMPARE(MemoryGrowth::slopePerMinute({qMakePair(5.0, qint64(7))}), 0.0);
    QCOMPARE(MemoryGrowth::slopePerMinute({qMakePair(5.0, qint64(7)), qMakePair(5.0, qint64(9))}),
             0.0);
}

void TestMemoryGrowth::judge_data()
{
    QTest::addColumn<QList<MemoryGrowth::Sample>>("samples");
    QTest::addColumn<bool>("levelled");

    // The 15-minute runs whose growth an earlier check let pass or that grew
    // about 6 MiB a minute.
    QTest::newRow("Qt 5 run growing 235 to 309 MiB")
        << eachMinute({235, 236, 237, 238, 241, 258, 267, 268, 271, 272, 286, 288, 297, 300, 309})
        << false;
    QTest::newRow("Qt 6 run growing 234 to 316 MiB")
        << eachMinute({234, 244, 244, 258, 259, 261, 265, 272, 279, 285, 288, 293, 293, 305, 316})
        << false;
    QTest::newRow("growing 206 to 302 MiB, a little slower later")
        << eachMinute({206, 226, 246, 266, 278, 290, 302, 314}) << false;
    // Multiplying before dividing keeps the integer line smooth: 15 s adds 1536 KiB, where s / 60
    // first would climb in one-minute steps.
    QTest::newRow("steady 6 MiB a minute")
        << every15s(15, [](int s) { return 240 * 1024 + s * 6 * 1024 / 60; }) << false;
    // Every third sample jumps by 3 MiB, six times the 512 KiB gained between samples, so the
    // trend must be found beneath larger swings.
    QTest::newRow("steady 2 MiB a minute with noise") << every15s(15, [](int s) {
        return 240 * 1024 + s * 2 * 1024 / 60 + (s % 45 ? 0 : 3 * 1024);
    }) << false;
    // Growth starts at 450 s, the middle of the run, so a flat first half must not excuse the
    // second.
    QTest::newRow("level, then 2 MiB a minute")
        << every15s(15, [](int s) { return 240 * 1024 + qMax(0, s - 450) * 2 * 1024 / 60; })
        << false;
    QTest::newRow("filling for a minute, then level")
        << every15s(15, [](int s) { return 246 * 1024 + qMin(s, 60) * 35 * 1024 / 60; }) << true;
    // The curve has gained about 39.7 of its 40 MiB by 450 s, leaving under 0.3 MiB for the second
    // half.
    QTest::newRow("filling slower and slower") << every15s(15, [](int s) {
        return 240 * 1024 + int(40 * 1024 * (1 - std::exp(-s / 90.0)));
    }) << true;
    // The sizes cycle through 259, 262 and 265 MiB without a trend.
    QTest::newRow("level with 3 MiB of noise")
        << every15s(15, [](int s) { return 262 * 1024 + ((s / 15) % 3 - 1) * 3 * 1024; }) << true;
    QTest::newRow("falling") << every15s(15, [](int s) { return 300 * 1024 - s * 1024 / 60; })
                             << true;
    // Even perfectly flat samples fail when there are only five: levelled needs enough evidence.
    QTest::newRow("too few samples to tell") << eachMinute({262, 262, 262, 262, 262}) << false;
}

void TestMemoryGrowth::judge()
{
    QFETCH(QList<MemoryGrowth::Sample>, samples);
    QFETCH(bool, levelled);
    const MemoryGrowth::Verdict verdict = MemoryGrowth::judge(samples);
    QVERIFY2(verdict.levelled == levelled,
             qPrintable(QStringLiteral("%1 then %2 KiB a minute")
                            .arg(verdict.firstHalfKiBPerMinute)
                            .arg(verdict.secondHalfKiBPerMinute)));
}

void TestMemoryGrowth::hostLevelled_data()
{
    QTest::addColumn<bool>("residentLevelled");
    QTest::addColumn<bool>("inUseLevelled");
    QTest::addColumn<int>("firstMinuteMiB");
    QTest::addColumn<int>("withoutFreePagesMiB");
    QTest::addColumn<bool>("levelled");

    // Passes although 300 is above 250: with both verdicts level, the sizes must not decide.
    QTest::newRow("both level") << true << true << 250 << 300 << true;
    // Grown only by the pages malloc keeps: handed back, below the start.
    QTest::newRow("resident grows by free pages only") << false << true << 239 << 225 << true;
    // 7 MiB above the first minute still passes, while 21 MiB in the next row fails, so the
    // allowance lies between them.
    QTest::newRow("free pages within the noise") << false << true << 239 << 246 << true;
    QTest::newRow("resident grows, and holds it") << false << true << 239 << 260 << false;
    // -1 means no size is available and must not be compared as a number, or it would count as
    // below 239.
    QTest::newRow("free pages cannot be handed back") << false << true << 239 << -1 << false;
    QTest::newRow("malloc'd memory grows") << true << false << 250 << 240 << false;
    QTest::newRow("malloc'd memory grows under free pages")
        << false << false << 239 << 225 << false;
}

void TestMemoryGrowth::hostLevelled()
{
    QFETCH(bool, residentLevelled);
    QFETCH(bool, inUseLevelled);
    QFETCH(int, firstMinuteMiB);
    QFETCH(int, withoutFreePagesMiB);
    QFETCH(bool, levelled);
    MemoryGrowth::Verdict resident;
    resident.levelled = residentLevelled;
    MemoryGrowth::Verdict inUse;
    inUse.levelled = inUseLevelled;
    // -1 is passed on unscaled, since multiplying would turn the marker into -1024.
    const qint64 without = withoutFreePagesMiB < 0 ? -1 : qint64(withoutFreePagesMiB) * 1024;
    QCOMPARE(MemoryGrowth::hostLevelled(resident, inUse, qint64(firstMinuteMiB) * 1024, without),
             levelled);
}

QTEST_APPLESS_MAIN(TestMemoryGrowth)
#include "tst_memorygrowth.moc"
