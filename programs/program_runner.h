#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

#include "programs/program_file.h"
#include "programs/ramp_points.h"

class BenchEvents;
class Supply;

enum class ProgramState { Idle, Running, Paused, Done, Failed };
QString ProgramStateName(ProgramState state); // "IDLE", "RUNNING", ...

// Where one supply stands in a run.
struct ProgramSupplyStatus {
    QString supply;
    bool finished = false;
    bool failed = false;
    int step = 0;  // 1-based; 0 before the first
    int cycle = 0; // 1-based
    double secondsLeft = 0; // of the step's ramp, hold or wait; -1 for a wait without limit
    QString waitingFor;     // "current_below 0.1" while a condition is awaited
    QString reason;         // why it failed or stopped
};

// Where a run was, so that an interrupted one can go on from there.
struct ProgramResumePoint {
    int step = 0;  // 0-based
    int cycle = 1; // 1-based
    double secondsLeft = 0; // of that step's hold
};

// Runs one program over its supplies. Lockstep: every step starts on all of
// them together, once each has finished the step before. Times count from
// the program's start on a monotonic clock that stops while paused, so step
// boundaries do not drift however long the program runs. Each supply gets
// one command at a time, through its own request path (pacing and clamps
// are the supply's).
class ProgramRunner : public QObject {
    Q_OBJECT
public:
    explicit ProgramRunner(BenchEvents* events, QObject* parent = nullptr);
    ~ProgramRunner() override;

    // Checks the program against the supplies and starts it; the reason when
    // refused (nothing is sent then). The runner holds each supply until its
    // part ends: no one else sets it meanwhile (Supply::hold). `fileText` identifies the program in
    // the recording (its hash).
    QString start(const Program& program, const QByteArray& fileText, const QList<Supply*>& supplies,
                  std::optional<ProgramResumePoint> from = std::nullopt);
    void pause();
    void resume();
    // Ends the run; the outputs as the program's on_stop says.
    void stop(const QString& reason);
    // Ends the run on these supplies (lockstep: on all) as an alarm that
    // switched them off; their outputs are left to the alarm.
    void stopFor(const QStringList& supplies, const QString& reason);

    ProgramState state() const { return state_; }
    const Program& program() const { return program_; }
    QList<ProgramSupplyStatus> status() const;
    std::optional<ProgramSupplyStatus> status(const QString& supply) const;
    // Whether a running or paused program holds this supply.
    bool holds(const QString& supply) const;
    // Whether the supply's setpoint moves along a ramp now.
    bool ramping(const QString& supply) const;
    // Where the run stands, for keeping its progress (the lane furthest behind).
    std::optional<ProgramResumePoint> resumePoint() const;

    // Calls `then` once no switch-off of a stop is in flight any more (at
    // most after 2 s).
    void whenSettled(std::function<void()> then);

    // Milliseconds on the program's clock: since the start, pauses left out.
    qint64 clockMs() const;

signals:
    void stateChanged(ProgramState state);
    // A supply moved to another step, cycle or phase.
    void progressed();

private:
    enum class Phase { Apply, Ramp, Hold, Wait, StepDone, Finished, Failed };
    struct Command {
        enum Kind { Output, Voltage, Current } kind;
        double value;
    };
    struct Lane {
        QPointer<Supply> supply;
        QString name;
        Phase phase = Phase::Apply;
        int step = 0;
        int cycle = 1;
        qint64 stepStartMs = 0; // program clock: when the step was due
        qint64 stepEndMs = 0;   // when it ended (or is due to)
        qint64 holdMs = 0;      // this step's hold (shortened on resume)
        QList<Command> pending;
        QList<RampPoint> rampVolts;
        QList<RampPoint> rampAmps;
        int rampVoltsNext = 0;
        int rampAmpsNext = 0;
        bool busy = false;
        int sendFailures = 0;
        double volts = 0;
        double amps = 0;
        qint64 waitStartMs = 0;
        qint64 waitStartWallMs = 0;
        QString reason;
    };

    void tick();
    void schedule();
    void beginStep(Lane& lane, qint64 startMs);
    void advance(Lane& lane);
    void send(Lane& lane, Command command);
    void commandDone(const QString& name, bool ok, const QString& reason);
    void failLane(Lane& lane, const QString& reason, bool leaveOutputs);
    void switchOff(const QString& supply);
    void settle();
    void syncHolds();
    void finishIfDone();
    void report(const QString& supply, const QString& name, const QString& detail);
    bool conditionMet(const Lane& lane) const;
    Lane* laneOf(const QString& supply);
    const Lane* laneOf(const QString& supply) const;
    qint64 stepDurationMs(const Lane& lane) const;

    QPointer<BenchEvents> events_;
    Program program_;
    QList<Lane> lanes_;
    ProgramState state_ = ProgramState::Idle;
    QElapsedTimer clock_;
    qint64 pausedTotalMs_ = 0;
    qint64 pausedAtMs_ = -1;
    std::optional<ProgramResumePoint> resumeFrom_;
    QTimer timer_;
    bool inTick_ = false;
    bool endRecorded_ = false;
    int switchOffsInFlight_ = 0;
    QList<std::function<void()>> whenSettled_;
    QList<QMetaObject::Connection> supplyWatch_; // readings wake a wait
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
