#pragma once
#include <QList>
#include <QtGlobal>

#include <optional>

#include "single/session/step_table.h"

// What the poll tick sends for one step boundary.
struct PendingStep {
    int step = 0;        // 1-based row
    int pass = 0;        // the pass of the table under way, from 1
    float volts = 0;     // the cells' values (clamped to the limits when sent)
    float amps = 0;
    bool outputOn = false;
    qint64 dueMs = 0;    // the step's boundary on the schedule's clock
    // Filled when the step is taken: how long after its boundary, and, for
    // a step whose end came before it was taken, the timer to arm now.
    qint64 lateMs = 0;
    qint64 resumeIntervalMs = 0;
};

// How late a step may be taken before it counts as late: a poll period
// plus a poll exchange with its resend (its pause and two time-outs), the
// most a step normally waits for the tick that sends it.
qint64 StepLateToleranceMs(int pollIntervalMs);

// The step program's timing (the step timer) and its pending-step flag, without a
// timer: the owner arms a one-shot timer for intervalMs after every call.
//
// Step boundaries lie on a schedule of deadlines on a monotonic clock: a
// step starts where the one before was due to end, not where its timer
// happened to fire, so lateness does not add up over steps or cycles. Long
// steps are timed in pieces of at most 60 s; only the last piece of a step
// ends it. Each boundary hands over one step, and every step is applied,
// in order: when a step's end comes before it was taken (the supply did not
// answer), the schedule holds there, and the step, once taken, gets its
// whole time from then on; the program runs late instead of dropping it.
class StepSchedule {
public:
    static constexpr qint64 PieceMs = 60000;

    // Starts with a snapshot of the rows and the cycle count (0 = endless);
    // the first boundary falls due 1 ms after nowMs. False (and not running)
    // when step 1 has no time.
    bool start(const StepRows& rows, int cycles, qint64 nowMs);
    // Stop: not running, nothing pending, no further boundary.
    void stop();

    struct Outcome {
        bool boundary = false;  // a step became pending
        bool finished = false;  // the last cycle ended: the program is over
        qint64 lateMs = 0;      // how late the boundary came after its deadline
        qint64 intervalMs = 0;  // arm the timer for this long (>= 1), unless finished or held
        bool held = false;      // the step before was not taken yet: no timer until it is
    };
    // The timer fell due at nowMs.
    Outcome timerFired(qint64 nowMs);

    bool running() const { return running_; }
    bool stepPending() const { return pending_.has_value(); }
    // The schedule waits for the pending step to be taken.
    bool held() const { return held_; }
    // Takes the pending step at nowMs (clearing the flag), with its
    // lateness; a held schedule starts the step's time now.
    std::optional<PendingStep> takePendingStep(qint64 nowMs);

    int stepCount() const { return stepCount_; }
    int nextStep() const { return nextStep_; }
    int cycleCounter() const { return cycleCounter_; }
    qint64 deadlineMs() const { return deadline_; }

private:
    struct Step {
        float volts;
        float amps;
        bool outputOn;
        qint64 durationMs;
    };
    QList<Step> steps_;
    int cycles_ = 0;
    bool running_ = false;
    bool stepDue_ = false;
    bool held_ = false;
    int stepCount_ = 0;
    int nextStep_ = 0;     // CurrentStep: the step the next boundary starts
    qint32 cycleCounter_ = 0;
    qint32 pass_ = 0;
    qint64 remainingMs_ = 0;
    qint64 deadline_ = 0;  // when the timer is due next
    std::optional<PendingStep> pending_;
};
