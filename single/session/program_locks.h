#pragma once
#include <QObject>
#include <QString>

// Who may lock the console's controls while a program runs on the supply.
enum class LockHolder {
    StepProgram,      // the step program runs (from "Run" to its end)
    WaveformStarting, // the waveform's "Run" sequence: uploads, then "RUNP"
    WaveformRunning,  // the supply runs a waveform ("RUNP" accepted until "STOP" is)
    BenchProgram,     // a bench program holds the supply (its setpoints and output)
};

// The controls (or groups of them) a holder locks.
enum class LockedControl {
    Setpoints,       // Frame6: the setpoint boxes, their mode and buttons
    PresetRecall,    // Command3, the "A B C Recalls" button
    PresetOptions,   // OptionABC(0..2)
    RangeApply,      // Command1
    LinkApply,       // CmdSetPS_IP
    LimitsApply,     // CmdSetUL
    WaveformTables,  // FGrid1(0), FGrid1(1) and CmbSW
    WaveformUpload,  // CmdSDLT(0), CmdSDLT(1)
    WaveformRunStop, // CmdRunStopSWT
    StepRunStop,     // CmdRunStop
    StepTable,       // FGridE
};

// One lock state for the console: each holder holds its own reason, and a
// control is locked while any holder that locks it holds. A holder ending
// therefore never frees what another still locks. Widget-free: the views
// enable their controls from it (and their own state) on changed(), and a
// queued sequence asks it again before it sends.
class ProgramLocks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void hold(LockHolder holder, bool held);
    bool holds(LockHolder holder) const;
    bool locked(LockedControl control) const { return !reason(control).isEmpty(); }
    // Why the control is locked (the first holder's reason), empty when free.
    QString reason(LockedControl control) const;

    // The fixed table: whether `holder` locks `control`.
    static bool Locks(LockHolder holder, LockedControl control);
    // What the operator is told a holder is doing.
    static QString Reason(LockHolder holder);

signals:
    void changed();

private:
    unsigned held_ = 0;
};
