#pragma once
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The choices of the sampling-interval list CboAS, in order; "3S" (index 3)
// is selected when the tab is built.
QStringList SamplingIntervalEntries();
inline constexpr int DefaultSamplingEntry = 3;
// Period of the sampling timer before its first tick.
inline constexpr int InitialSamplingPeriodMs = 5000;

// An interval in seconds as whole milliseconds of timer period.
int SamplingPeriodMs(float intervalSeconds);

// Seconds on a monotonic clock: it neither jumps at midnight nor follows
// changes of the wall clock. Shared by the whole process.
double MonotonicSeconds();
// A clock source in seconds; tests hand in their own.
using SecondsClock = std::function<double()>;

// Keeps live sampling on schedule: sample n is due n intervals after the
// (re)start. A tick that comes after its due time shortens the next period
// by 100 ms, so a late timer catches up a little per tick until it is on time.
class SamplingSchedule {
public:
    // Starts counting again from now (rounded to a whole second).
    void restart(double nowSeconds);
    // Called once per sampling tick, after the sample is taken: the next timer
    // period in milliseconds for the given interval; counts the tick.
    int nextPeriodMs(double nowSeconds, float intervalSeconds);
    // The time at which the current tick was due.
    double dueSeconds(float intervalSeconds) const;

    // The clock second of the last (re)start and the ticks since then.
    qint32 startSecond() const { return startSecond_; }
    qint32 sampleCount() const { return sampleCount_; }

private:
    qint32 startSecond_ = 0;
    qint32 sampleCount_ = 0;
};
