#include "single/session/step_schedule.h"

#include <algorithm>

#include "link/command_set.h"

qint64 StepLateToleranceMs(int pollIntervalMs)
{
    const ExchangeTiming poll = GetdPollTiming;
    return pollIntervalMs + qint64((poll.pause + 2 * poll.timeout) * 1000);
}

bool StepSchedule::start(const StepRows& rows, int cycles, qint64 nowMs)
{
    stop();
    const int count = StepCount(rows);
    if (count == 0)
        return false;
    steps_.clear();
    for (int i = 0; i < count; ++i) {
        const StepRow& row = rows[i];
        steps_.append({StepCellValue(row, VoltageColumn), StepCellValue(row, CurrentColumn),
                       StepWantsOutputOn(row[OutputColumn]), StepDurationMs(row)});
    }
    stepCount_ = count;
    cycles_ = std::max(0, cycles);
    running_ = true;
    stepDue_ = true;
    cycleCounter_ = 1;
    nextStep_ = 1;
    pass_ = 0;
    remainingMs_ = 0;
    deadline_ = nowMs + 1;
    return true;
}

void StepSchedule::stop()
{
    running_ = false;
    stepDue_ = false;
    held_ = false;
    pending_.reset();
    nextStep_ = 0;
}

StepSchedule::Outcome StepSchedule::timerFired(qint64 nowMs)
{
    Outcome out;
    if (!running_)
        return out;
    if (nowMs < deadline_) {
        // Early: wait for the rest.
        out.intervalMs = deadline_ - nowMs;
        return out;
    }
    if (stepDue_ && pending_) {
        // The step before has not gone out yet: it is not replaced; the
        // schedule waits until it is taken.
        held_ = true;
        out.held = true;
        return out;
    }
    if (stepDue_) {
        if (nextStep_ > stepCount_) {
            // One pass of the table is complete.
            if (cycles_ != 0) {
                ++cycleCounter_;
                if (cycles_ < cycleCounter_) {
                    stop();
                    out.finished = true;
                    return out;
                }
            }
            nextStep_ = 1;
        }
        const Step& s = steps_[nextStep_ - 1];
        if (nextStep_ == 1)
            ++pass_;
        pending_ = PendingStep{nextStep_, pass_, s.volts, s.amps, s.outputOn, deadline_};
        remainingMs_ = s.durationMs;
        out.boundary = true;
        out.lateMs = nowMs - deadline_;
        ++nextStep_;
    }
    stepDue_ = remainingMs_ <= PieceMs;
    const qint64 piece = stepDue_ ? remainingMs_ : PieceMs;
    remainingMs_ -= piece;
    deadline_ += piece;
    out.intervalMs = std::max<qint64>(1, deadline_ - nowMs);
    return out;
}

std::optional<PendingStep> StepSchedule::takePendingStep(qint64 nowMs)
{
    std::optional<PendingStep> step = pending_;
    pending_.reset();
    if (!step)
        return step;
    step->lateMs = std::max<qint64>(0, nowMs - step->dueMs);
    if (held_) {
        // The step's whole time starts now, in pieces as from its boundary.
        held_ = false;
        remainingMs_ = steps_[step->step - 1].durationMs;
        stepDue_ = remainingMs_ <= PieceMs;
        const qint64 piece = stepDue_ ? remainingMs_ : PieceMs;
        remainingMs_ -= piece;
        deadline_ = nowMs + piece;
        step->resumeIntervalMs = std::max<qint64>(1, piece);
    }
    return step;
}
