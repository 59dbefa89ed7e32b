#include "link/wait.h"

#include "link/closing_signal.h"
#include "link/reply_buffer.h"

#include <QElapsedTimer>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <utility>

void Wake::post()
{
    QMetaObject::invokeMethod(this, &Wake::fire, Qt::QueuedConnection);
}

void Wake::postAfter(int ms)
{
    if (timerId_)
        killTimer(timerId_);
    timerId_ = startTimer(std::max(0, ms), Qt::PreciseTimer);
}

void Wake::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId_)
        return QObject::timerEvent(event);
    killTimer(timerId_);
    timerId_ = 0;
    post();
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

    // One object per wait: its own timer, no QTimer beside it.
    Wake wake;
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
        wake.postAfter(int((remainingNs + 999'999) / 1'000'000));
        co_await wake.next();
        if (closing && closing->isSet())
            co_return WaitEnd::Closing;
    }
}
