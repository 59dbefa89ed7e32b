#include "single/session/sampling_schedule.h"

#include <QElapsedTimer>
#include <cmath>

QStringList SamplingIntervalEntries()
{
    return {QStringLiteral("0.5S"), QStringLiteral("1S"),  QStringLiteral("2S"),  QStringLiteral("3S"),
            QStringLiteral("5S"),   QStringLiteral("6S"),  QStringLiteral("10S"), QStringLiteral("12S"),
            QStringLiteral("15S"),  QStringLiteral("20S"), QStringLiteral("30S"), QStringLiteral("60S")};
}

int SamplingPeriodMs(float intervalSeconds)
{
    return static_cast<int>(std::lround(static_cast<double>(intervalSeconds) * 1000.0));
}

double MonotonicSeconds()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(started.nsecsElapsed()) / 1e9;
}

void SamplingSchedule::restart(double nowSeconds)
{
    startSecond_ = static_cast<qint32>(std::lround(nowSeconds));
    sampleCount_ = 0;
}

double SamplingSchedule::dueSeconds(float intervalSeconds) const
{
    return static_cast<double>(intervalSeconds) * sampleCount_ + startSecond_;
}

int SamplingSchedule::nextPeriodMs(double nowSeconds, float intervalSeconds)
{
    const int full = SamplingPeriodMs(intervalSeconds);
    const int period = nowSeconds > dueSeconds(intervalSeconds) ? full - 100 : full;
    ++sampleCount_;
    return period > 0 ? period : 1;
}
