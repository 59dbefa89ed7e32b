#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <coroutine>

class ClosingSignal;
class ReplyBuffer;

// One suspended coroutine and the means to resume it later. The coroutine is
// always resumed from a posted event (a queued call of fire()), never from
// inside the emitter's stack: a socket does not report new data while its
// read handler is still running, and an exchange started from there would
// never see its reply.
class Wake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    struct Awaiter {
        Wake *wake;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wake->handle_ = handle; }
        void await_resume() const noexcept {}
    };

    // co_await wake.next(): suspends until the next fire().
    Awaiter next() { return Awaiter{this}; }
    bool isWaiting() const { return bool(handle_); }
    // Queues fire(); safe to call from any handler.
    void post();
    // Queues fire() once `ms` milliseconds have passed (a precise timer;
    // arming again replaces the time).
    void postAfter(int ms);

public slots:
    // Resumes the waiting coroutine, if any. The coroutine may finish and
    // destroy this object; nothing here touches it afterwards.
    void fire();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    std::coroutine_handle<> handle_;
    int timerId_ = 0;
};

enum class WaitEnd {
    Reached,  // the reply buffer holds the minimum length
    TimedOut, // the time ran out first
    Closing,  // the console's closing signal is set
};

// Waits on the monotonic clock until `seconds` have passed, ending earlier
// when `buffer` (if given) holds at least `minLength` characters or when
// `closing` is set (already set, or raised during the wait). The tests are
// made in that order: a buffer that is already full, or no time at all, ends
// the wait before the closing test. The process is
// idle while it waits: one precise timer and the queued wake-ups.
QCoro::Task<WaitEnd> TimedWait(ClosingSignal *closing, float seconds, const ReplyBuffer *buffer = nullptr,
                               int minLength = 0);
