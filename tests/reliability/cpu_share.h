#pragma once
// Processor share of this process while the event loop runs: what an idle
// wait costs. A plain event loop, not QTest::qWait, which wakes every 10 ms
// and would count its own polling.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

inline double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms` milliseconds; returns the share of one core
// this process used meanwhile (0.05 = 5 %).
inline double CpuShareWhileRunning(int ms)
{
    QElapsedTimer wall;
    const double cpu0 = ProcessCpuSeconds();
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return (ProcessCpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}
