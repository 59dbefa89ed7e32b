#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

#include "link/wait.h"

// Waits until `done()` holds: tested at once and after each emission of
// `signal` by `sender` (resumed from a posted event, never inside the
// emission), for at most `timeoutMs`. True when it held in time.
template <typename Sender, typename Signal>
QCoro::Task<bool> WaitUntil(Sender* sender, Signal signal, std::function<bool()> done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    Wake wake;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wake, &Wake::fire, Qt::QueuedConnection);
    QObject::connect(sender, signal, &wake, [w = &wake] { w->post(); });
    for (;;) {
        if (done())
            co_return true;
        const qint64 remaining = timeoutMs - clock.elapsed();
        if (remaining <= 0)
            co_return false;
        timer.start(std::chrono::milliseconds(remaining));
        co_await wake.next();
    }
}
