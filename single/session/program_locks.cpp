#include "single/session/program_locks.h"

namespace {

constexpr LockHolder Holders[] = {LockHolder::StepProgram, LockHolder::WaveformStarting, LockHolder::WaveformRunning,
                                  LockHolder::BenchProgram};

unsigned bit(LockHolder holder)
{
    return 1u << unsigned(holder);
}

} // namespace

void ProgramLocks::hold(LockHolder holder, bool held)
{
    const unsigned before = held_;
    held_ = held ? held_ | bit(holder) : held_ & ~bit(holder);
    if (held_ != before)
        emit changed();
}

bool ProgramLocks::holds(LockHolder holder) const
{
    return held_ & bit(holder);
}

QString ProgramLocks::reason(LockedControl control) const
{
    for (LockHolder holder : Holders)
        if (holds(holder) && Locks(holder, control))
            return Reason(holder);
    return QString();
}

bool ProgramLocks::Locks(LockHolder holder, LockedControl control)
{
    using C = LockedControl;
    switch (holder) {
    case LockHolder::StepProgram:
        // The program owns the setpoints, the preset it sends to and the
        // output; the waveform can neither be uploaded nor started.
        switch (control) {
        case C::Setpoints:
        case C::PresetRecall:
        case C::PresetOptions:
        case C::RangeApply:
        case C::LinkApply:
        case C::LimitsApply:
        case C::WaveformUpload:
        case C::WaveformRunStop:
        case C::StepTable:
            return true;
        default:
            return false;
        }
    case LockHolder::WaveformStarting:
    case LockHolder::WaveformRunning:
        // The supply runs (or is about to run) the uploaded tables: they, the
        // presets, range, link and limits, and the step program stay as
        // they are. While starting, its own button waits for "RUNP".
        switch (control) {
        case C::PresetRecall:
        case C::PresetOptions:
        case C::RangeApply:
        case C::LinkApply:
        case C::LimitsApply:
        case C::WaveformTables:
        case C::WaveformUpload:
        case C::StepRunStop:
        case C::StepTable:
            return true;
        case C::WaveformRunStop:
            return holder == LockHolder::WaveformStarting;
        default:
            return false;
        }
    case LockHolder::BenchProgram:
        // The bench program owns the setpoints and the output; nothing that
        // sends to the supply on its own (presets, range, link, limits, the
        // waveform, the step program) may start. The tables stay editable.
        return control != C::WaveformTables && control != C::StepTable;
    }
    return false;
}

QString ProgramLocks::Reason(LockHolder holder)
{
    switch (holder) {
    case LockHolder::StepProgram:
        return QStringLiteral("A step program is running");
    case LockHolder::WaveformStarting:
        return QStringLiteral("The waveform is being started");
    case LockHolder::WaveformRunning:
        return QStringLiteral("The supply is running a waveform");
    case LockHolder::BenchProgram:
        return QStringLiteral("A bench program runs on this supply");
    }
    return QString();
}
