#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "link/closing_signal.h"
#include "link/command_set.h"
#include "link/console_session.h"
#include "link/single_link.h"
#include "single/session/program_locks.h"
#include "single/session/readout.h"
#include "single/session/setpoint_rules.h"

class Store;
struct SharedState;

// What the identification ("GALL") found out about the supply.
struct SupplyIdentity {
    bool connected = false;
    float ratedV = 0; // rated maxima of the output range (0 when not identified)
    float ratedC = 0;
    QString modelCode;
    QString rangeIndex = QStringLiteral("0");
    float upperVoltageLimit = 0; // UVL / UCL as last read back
    float upperCurrentLimit = 0;
    float presetTable[3][2] = {}; // presets A, B, C: volts, amperes
    int dwellTimes[3] = {};       // seconds, presets A, B, C
    int transitTimes[6] = {};     // seconds: A-B, B-A, A-C, C-A, B-C, C-B
    int presetInUse = -1;         // 0..2, -1 when the supply named none
    bool outputOn = false;

    SupplyLimits limits() const { return {ratedV, ratedC, upperVoltageLimit, upperCurrentLimit}; }
};

// The identity a good "GALL" reply describes.
SupplyIdentity IdentityFromGall(const GallStatus& status);

// What the session reads from and writes to the operator's controls while it
// serves a request. Implemented by the console window; the session reaches it
// only while that window exists.
class SessionControls {
public:
    virtual ~SessionControls() = default;
    virtual QString setpointText(int index) const = 0; // TextSetVC(index)
    virtual void setSetpointText(int index, const QString& text) = 0;
    virtual QString limitText(int index) const = 0; // 0 TextUVL, 1 TextUCL
    virtual int outputPicture() const = 0;          // the output switch's picture index
    virtual void setOutputPicture(int picture, const QString& tooltip) = 0;
    // The newest live-log sample has a negative voltage (no reading or end).
    virtual bool newestSampleNegative() const = 0;
    // The output switch takes a click now (the step program does not own it).
    virtual bool outputSwitchAccepted() const { return true; }
};

// A component that takes part in the poll tick (the waveform tables, the step
// runner). The hooks return tasks that must not touch the component after a
// suspension: build them from free coroutines that take what they need by
// value (and the session by shared pointer), and hand results back through a
// guarded pointer or a signal.
class PollTickParticipant {
public:
    virtual ~PollTickParticipant() = default;
    // After a voltage setpoint went out: write it into the active preset's
    // cell and upload the preset table.
    virtual QCoro::Task<void> afterVoltageSetpoint(QString presetCell);
    // The timed program's pending step, after the requests and before "GETD".
    virtual QCoro::Task<void> applyPendingStep();
};

// One supply's session in the single-supply console, without widgets: the
// link and its exchange lock, the poll timer, the running-task count, the
// identification result, the request flags and the sequences that talk to
// the supply (identification, poll tick, limits, range, presets, goodbye).
//
// Lifetime (ConsoleSession): made by create() and shared; the console window
// holds it too and abandons it when it goes. The window is reached only
// through guarded pointers and signals.
class SupplySession : public ConsoleSession {
    Q_OBJECT
public:
    static std::shared_ptr<SupplySession> create(Store& store, SharedState& shared, ClosingSignal* closing);
    ~SupplySession() override;

    // --- link ---
    SingleLink& link() { return link_; }
    ExchangeLock& exchangeLock() { return link_.exchangeLock(); }
    // Exchanges with the supply, over whichever transport LinkMode selects.
    QCoro::Task<QString> SendCommand(QString command, QString parameter, int minLength, float timeout);
    QCoro::Task<void> WaitSeconds(float seconds);
    // The timing's pause, then the exchange with its minimum length and time-out.
    QCoro::Task<QString> Exchange(QString command, QString parameter, ExchangeTiming timing);

    // --- tasks ---
    // An exclusive sequence: awaits the exchange lock, stops the poll timer,
    // runs `body`, then restarts the poll timer unless the console is closing.
    // Give `body` a plain lambda that captures by value and returns a task.
    // An operator's sequence names the control that started it: once it
    // holds the lock it runs only if no program has locked that control
    // meanwhile, so a click queued behind a program's start never reaches
    // the running program.
    QCoro::Task<void> Exclusive(std::function<QCoro::Task<void>()> body,
                                std::optional<LockedControl> startedBy = std::nullopt);
    QTimer& TimerGETD() { return pollTimer_; }

    // --- state ---
    const SupplyIdentity& identity() const { return identity_; }
    SupplyIdentity& identity() { return identity_; }
    bool Connected() const { return identity_.connected; }
    bool Loading = false;
    bool Unloading = false;
    // The active preset digit "0", "1", "2" (A, B, C).
    QString PresetIndex = QStringLiteral("0");
    QString SupplyAddress = QStringLiteral("00");
    RequestFlags requests;
    // What the running programs lock (one reason per holder).
    ProgramLocks& locks() { return locks_; }
    const ProgramLocks& locks() const { return locks_; }
    ReadoutState readout;
    QString LastReply;
    // The newest live-log sample holds no reading (no sample yet, a failed
    // poll or the end marker); the data logger keeps it up to date.
    bool newestSampleMissing() const { return newestSampleMissing_; }
    void setNewestSampleMissing(bool missing) { newestSampleMissing_ = missing; }

    Store& store() { return store_; }
    SharedState& shared() { return shared_; }

    // --- collaborators ---
    void setControls(QObject* owner, SessionControls* controls);
    void addParticipant(QObject* owner, PollTickParticipant* participant);

    // --- sequences ---
    // Identifies the supply with "GALL" and its resends. Returns true when a
    // supply answered.
    QCoro::Task<bool> ConnectSupply();
    // One poll tick: at most one request, the timed program's step, "GETD".
    // The caller holds the exchange lock.
    QCoro::Task<void> PollTick();
    // Applies the limit boxes ("SOVP", "GOVP", "SOCP", "GOCP").
    QCoro::Task<void> ApplyUpperLimits();
    // Range change ("SCHA" then a new identification), exclusive; the
    // operator's "Apply" (Command1), so not while a program locks it.
    QCoro::Task<void> ChangeRange(int rangeDigit);
    // Preset recall ("SABC" and "GETS" of A, B, C), exclusive. The
    // operator's recall passes PresetRecall (Command3); the step program's
    // own recall at its start passes nothing.
    QCoro::Task<void> RecallPreset(int preset, std::optional<LockedControl> startedBy = std::nullopt);
    // "SOUT" "0" once the lock is free (an alarm's safety action), as the
    // operator's switch sends it; true on "OK". A pending toggle is dropped:
    // it would switch the output on again.
    QCoro::Task<bool> SwitchOutputOff();
    // "ENDS" to an identified supply, once the lock is free.
    QCoro::Task<void> SayGoodbye();
    // Stops polling and ends every pending wait: the window is going.
    void abandon() override;

    // --- requests from outside the window (command server, MQTT) ---
    // They take the operator's path: the box shows the text, the request
    // flag is raised and the next tick serves it with the same clamp.
    // False when no window is there to show it.
    bool requestSetpoint(int index, const QString& boxText);
    enum class OutputRequest { Refused, AlreadyThere, Raised };
    // Refused without a window, or while the step program owns the output.
    OutputRequest requestOutput(bool on);

    // Tells the bench's listeners (recorder, alarms, remote) what happened
    // to this supply; nothing when nobody listens.
    void reportEvent(const QString& name, const QString& detail = {});

signals:
    // A setpoint went out ("VOLT" index 0, "CURR" index 1) with this value.
    void setpointSent(int index, float value);
    // "SOUT" was answered "OK": the output is now on (true) or off.
    void outputSwitched(bool on);
    void identificationStarted();
    // An identification has finished; identity() holds the result.
    void identified(bool ok);
    // A poll tick read "GETD": what the LCD panel must do.
    void readoutChanged(const ReadoutAction& action);
    // A limit apply finished (identity() holds the limits read back).
    void limitsApplied();
    // A preset was read back with "GETS".
    void presetRead(int preset, float volts, float amps);
    // A poll tick has finished.
    void tickDone();
    // A long sequence (limits, preset recall) started (true) or ended
    // (false): the window shows the busy pointer meanwhile.
    void busyChanged(bool busy);

private:
    SupplySession(Store& store, SharedState& shared, ClosingSignal* closing);
    QCoro::Task<bool> ServeRequests();
    QCoro::Task<bool> serveSetpoint(int index);
    QCoro::Task<void> serveOutputToggle();
    QCoro::Task<float> readBackLimit(bool voltage);
    QCoro::Task<void> identifyFromLink();
    QCoro::Task<void> pollTickLocked();
    QList<PollTickParticipant*> liveParticipants() const;
    QCoro::Task<void> changeRangeLocked(int rangeDigit);
    QCoro::Task<void> recallPresetLocked(int preset);
    SessionControls* controls() const;
    // Marks the session busy for the lifetime of the object.
    class BusyScope {
    public:
        explicit BusyScope(SupplySession& session);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        SupplySession& session_;
    };
    void reportReading(bool ok);
    void reportIdentification(bool ok);

    Store& store_;
    SharedState& shared_;
    SingleLink link_;
    QTimer pollTimer_;
    SupplyIdentity identity_;
    ProgramLocks locks_;
    bool connecting_ = false;
    bool newestSampleMissing_ = true;
    int busy_ = 0;
    QPointer<QObject> controlsOwner_;
    SessionControls* controls_ = nullptr;
    struct Participant {
        QPointer<QObject> owner;
        PollTickParticipant* hooks;
    };
    QList<Participant> participants_;
};

using SessionPtr = std::shared_ptr<SupplySession>;
