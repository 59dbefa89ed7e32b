#pragma once
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>

class ClosingSignal;

// After an exchange timed out, the supply's reply may still come, late, and
// would be read as the answer to the next command of the same layout: nothing
// in a reply says which command it answers. So after a time-out the link
// discards what arrives until it has been quiet for twice the failed
// exchange's time-out (a supply that missed it may well take as long again),
// and never less than ShortestQuietMs, before it sends again: the short
// exchanges (0.1 s) time out long before a slow supply answers, so twice
// their time-out would let a reply 0.3 s after the send through. A link whose
// exchanges succeed never waits here.
class LateReplySettle {
public:
    // Quiet time after any time-out: a reply up to this long after its
    // exchange timed out is always discarded, whatever the time-out.
    static constexpr int ShortestQuietMs = 400;
    // Longest quiet time wanted.
    static constexpr int LongestQuietMs = 500;
    // Longest wait: a peer that never stops sending must not hold the link
    // for ever.
    static constexpr int LongestSettleMs = 1000;

    // The exchange just ended without its whole reply; `timeout` is the
    // time-out its caller gave it, in seconds.
    void timedOut(float timeout)
    {
        pending_ = true;
        settleMs_ = QuietMs(timeout);
        quiet_.start();
    }
    // A late reply (or part of one) arrived and was discarded.
    void arrived()
    {
        if (pending_)
            quiet_.start();
    }
    bool pending() const { return pending_; }
    // The quiet time wanted after an exchange with `timeout` seconds timed out.
    static int QuietMs(float timeout)
    {
        if (!(timeout > 0))
            return 0;
        return int(std::clamp(2.0 * double(timeout) * 1000.0, double(ShortestQuietMs), double(LongestQuietMs)));
    }
    void clear() { pending_ = false; }

    // Waits until nothing has arrived for the settle time since the time-out or the
    // last arrival (at most LongestSettleMs), then clears the state. Returns
    // at once when no time-out is pending; false when the closing signal
    // ended the wait (the state then stays pending). `takeWaiting` reads
    // what the system already holds (calling arrived() for it) before each
    // look at the clock: after a stall of this thread a reply may wait
    // there while its notification is still queued behind the timer.
    QCoro::Task<bool> settle(ClosingSignal *closing, const std::function<void()> &takeWaiting = {});

private:
    bool pending_ = false;
    int settleMs_ = 0;
    QElapsedTimer quiet_;
};
