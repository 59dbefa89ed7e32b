#pragma once
#include <QObject>
#include <QPointer>

#include "single/session/supply_session.h"

class AlarmEngine;
class ClosingSignal;
class DataLogger;
class SingleAlarmFeed;
class SingleSupply;
class StepRunner;
class Store;
class SupplyDescriptions;
class WaveformProgram;
struct SharedState;

// The single-supply console's model, without widgets: the session and
// everything over it (the data logger, the step runner, the waveform
// program, the supply's descriptions) and, once alarms are attached, the
// alarm feed. The console window and `krn-benchd --single` both run one;
// the window is a view of it.
//
// The rule "a safety action for this supply stops the step program" lives
// here: a running program would switch the output on again at its next step.
class SingleConsole : public QObject {
    Q_OBJECT
public:
    SingleConsole(Store& store, SharedState& shared, ClosingSignal* closing, QObject* parent = nullptr);
    // Abandons the session: whatever still runs in it ends at once.
    ~SingleConsole() override;

    SupplySession& session() { return *session_; }
    const SupplySession& session() const { return *session_; }
    const SessionPtr& sessionPtr() const { return session_; }
    SingleSupply& supply();
    DataLogger& dataLogger() { return *dataLogger_; }
    StepRunner& steps() { return *steps_; }
    const StepRunner& steps() const { return *steps_; }
    WaveformProgram& waveform() { return *waveform_; }
    SupplyDescriptions& descriptions() { return *descriptions_; }

    // Feeds the engine as supply "single" and carries out its safety actions;
    // an output-off for this supply (or every supply) first stops a running
    // step program. Once; the engine may go first.
    void attachAlarms(AlarmEngine& engine);
    SingleAlarmFeed* alarmFeed() const { return feed_; }

signals:
    // A safety action stopped the step program.
    void stepProgramStoppedByAlarm(int alarmId);

private:
    void alarmRaised(int id);

    SessionPtr session_;
    DataLogger* dataLogger_ = nullptr;
    StepRunner* steps_ = nullptr;
    WaveformProgram* waveform_ = nullptr;
    SupplyDescriptions* descriptions_ = nullptr;
    QPointer<AlarmEngine> engine_;
    SingleAlarmFeed* feed_ = nullptr;
};
