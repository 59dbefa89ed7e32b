#include "link/wait.h"

#include "link/closing_signal.h"
#include "link/reply_buffer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

void Wake::post()
{
    QMetaObject::invokeMethod(this, &Wake::fire, Qt::QueuedConnection);
}

void Wake::fire()
{
    if (auto handle = std::exchange(handle_, {}))
        handle.resume();
}

namespace {

bool Filled(const ReplyBuffer *buffer, int minLength)
{
    return buffer && buffer->length() >= minLength;
}

} // namespace

QCoro::Task<WaitEnd> TimedWait(ClosingSignal *closing, float seconds, const ReplyBuffer *buffer, int minLength)
{
    QElapsedTimer clock;
    clock.start();
    // No time (or not a number) means no pause; a day is more than any wait.
    const double limitSeconds = seconds > 0 ? std::min(double(seconds), 86400.0) : 0.0;
    const qint64 limitNs = qint64(limitSeconds * 1e9);

    Wake wake;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &wake, &Wake::fire, Qt::QueuedConnection);
    if (closing)
        QObject::connect(closing, &ClosingSignal::raised, &wake, &Wake::fire, Qt::QueuedConnection);
    if (buffer)
        QObject::connect(buffer, &ReplyBuffer::replaced, &wake, &Wake::fire, Qt::QueuedConnection);

    for (;;) {
        if (Filled(buffer, minLength))
            co_return WaitEnd::Reached;
        const qint64 remainingNs = limitNs - clock.nsecsElapsed();
        if (remainingNs <= 0)
            co_return WaitEnd::TimedOut;
        if (closing && closing->isSet())
            co_return WaitEnd::Closing;
        // Round up: the wait must never end before its time. A timer that
        // fires a little early only makes the loop arm it again.
        timer.start(std::chrono::milliseconds((remainingNs + 999'999) / 1'000'000));
        co_await wake.next();
        if (closing && closing->isSet())
            co_return WaitEnd::Closing;
    }
}
