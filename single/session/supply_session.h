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
#include "common/bench_events.h"
#include "link/command_set.h"
#include "sessions/console_session.h"
#include "link/serial_ports.h"
#include "link/single_link.h"
#include "single/session/link_settings.h"
#include "single/session/program_locks.h"
#include "single/session/readout.h"
#include "single/session/setpoint_rules.h"

class SingleSupply;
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
// It owns the link settings and the values the requests carry; it reads no
// control: a window shows its state from its signals and forwards the
// operator's actions with the values typed.
//
// Lifetime (ConsoleSession): made by create() and shared; the console window
// holds it too and abandons it when it goes.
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
    // Set by load() and shutDown(); read by the components over the session.
    bool loading() const { return loading_; }
    bool unloading() const { return unloading_; }
    // The active preset digit "0", "1", "2" (A, B, C); selectPreset() and
    // the identification set it.
    const QString& presetIndex() const { return presetIndex_; }
    // The address the supply is spoken to at; changeAddress() sets it.
    const QString& supplyAddress() const { return supplyAddress_; }
    // The requests the next poll tick serves; the request methods raise them.
    const RequestFlags& requests() const { return requests_; }
    // What the running programs lock (one reason per holder).
    ProgramLocks& locks() { return locks_; }
    const ProgramLocks& locks() const { return locks_; }
    // The last reading the poll left, as numbers (the views make its texts).
    const ReadoutState& readout() const { return readout_; }
    // For tests only: the reading the data logger samples, set without a
    // round trip to the supply.
    ReadoutState& readoutForTest() { return readout_; }
    // The last "GETD" reply of a poll tick.
    const QString& lastReply() const { return lastReply_; }
    // That poll's outcome as decoded numbers, with the reply's time.
    const SupplyReading& latestReading() const { return latestReading_; }
    // The supply through the supply interface.
    SingleSupply& supply() { return *supply_; }
    // The newest live-log sample holds no reading (no sample yet, a failed
    // poll or the end marker); the data logger keeps it up to date.
    bool newestSampleMissing() const { return newestSampleMissing_; }
    void setNewestSampleMissing(bool missing) { newestSampleMissing_ = missing; }

    Store& store() { return store_; }
    SharedState& shared() { return shared_; }

    // The preset the console's "A B C" options show: setpoints go to its cells.
    void selectPreset(int preset);
    // The output switch takes the operator's click (the step program does
    // not own the output).
    bool outputTakesClicks() const
    {
        return !locks_.holds(LockHolder::StepProgram) && !locks_.holds(LockHolder::BenchProgram);
    }

    // --- link settings ---
    const LinkSettings& linkSettings() const { return settings_; }

    // --- collaborators ---
    void addParticipant(QObject* owner, PollTickParticipant* participant);

    // --- sequences ---
    // Opening the console: the stored link settings and the transports, then
    // the serial probe. Loading is set meanwhile.
    QCoro::Task<void> load();
    // Reads the link settings (adding missing ones), aims the socket at the
    // supply and binds it to the local address (the stored one when this
    // machine has it, else its first); linkSettingsChanged() follows.
    void openLink();
    // Under the exchange lock: the serial ports that open, each asked "GETD";
    // serialPortsFound() tells which answered.
    QCoro::Task<void> probeSerialPorts();
    // The operator chose the supply address: with the poll stopped, the
    // setpoint requests dropped (for an identified supply) and the supply
    // identified again at `address`.
    QCoro::Task<void> changeAddress(QString address);
    // "Apply" of the "PC Interface" frame, already checked by the caller:
    // under the exchange lock (not while a program locks it) switches the
    // transport, stores what changed, aims and binds the socket, then
    // identifies the supply again.
    QCoro::Task<void> applyLinkSettings(LinkSettings wanted);
    // The console's shut-down: no more polls, the socket closed, "ENDS" to
    // an identified supply, the setpoint requests dropped.
    QCoro::Task<void> shutDown();
    // Identifies the supply with "GALL" and its resends. Returns true when a
    // supply answered.
    QCoro::Task<bool> ConnectSupply();
    // One poll tick: at most one request, the timed program's step, "GETD".
    // The caller holds the exchange lock.
    QCoro::Task<void> PollTick();
    // Applies the upper limits as typed ("SOVP", "GOVP", "SOCP", "GOCP").
    QCoro::Task<void> ApplyUpperLimits(QString uvlText, QString uclText);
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

    // --- requests, served by the poll tick ---
    // A setpoint as its box reads: setpointTextShown() shows it, and the
    // next tick sends it with the clamps. The operator's "Set" and the
    // supply interface (command server, MQTT, bench programs) take this
    // path; the interface has already refused whoever a bench program's hold
    // keeps out. False once the session is closing, and for the operator
    // while a program locks the setpoints.
    enum class RequestFrom { Operator, SupplyInterface };
    bool requestSetpoint(int index, const QString& boxText, RequestFrom from = RequestFrom::Operator);
    // Drops the setpoint requests not yet served; setpointsCleared() follows.
    void clearSetpointRequests();
    // The operator's output switch: toggles the output the session knows of,
    // unless the step program owns it.
    void requestOutputToggle();
    enum class OutputRequest { Refused, AlreadyThere, Raised };
    // The supply interface's output: refused once closing, or while the
    // step program owns the output (a bench program's hold is the
    // interface's to check).
    OutputRequest requestOutput(bool on);
    // The limits "Apply" with the two texts typed; nothing while a program
    // locks it.
    void requestLimits(const QString& uvlText, const QString& uclText);

    // Tells the bench's listeners (recorder, alarms, remote) what happened
    // to this supply; nothing when nobody listens.
    void reportEvent(const QString& name, const QString& detail = {});

signals:
    // The text a setpoint box shows now (a request's, or the clamped text
    // that went out).
    void setpointTextShown(int index, const QString& text);
    // The setpoint requests were dropped: the boxes are cleared.
    void setpointsCleared();
    // The output the session knows of changed (the operator's or a remote
    // toggle, a safety switch-off).
    void outputStateChanged(bool on);
    // linkSettings() or the socket's addresses changed (opened, applied).
    void linkSettingsChanged();
    // The serial probe listed `ports`; `chosen` answered (-1: none did).
    void serialPortsFound(const QList<SerialPortEntry>& ports, int chosen);
    // An address change holds the link and is about to identify.
    void addressChanging();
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
    // Binds the socket to `address` on the settings' local port; the bound
    // address becomes the settings' local address.
    void bindLocalAddress(const QString& address);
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
    void reportReading(const SupplyReading& reading);
    void reportIdentification(bool ok);

    Store& store_;
    SharedState& shared_;
    SingleLink link_;
    QTimer pollTimer_;
    SupplyIdentity identity_;
    ProgramLocks locks_;
    bool connecting_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    QString presetIndex_ = QStringLiteral("0");
    QString supplyAddress_ = QStringLiteral("00");
    RequestFlags requests_;
    QString lastReply_;
    SupplyReading latestReading_;
    SingleSupply* supply_ = nullptr; // a child
    bool newestSampleMissing_ = true;
    int busy_ = 0;
    LinkSettings settings_;
    QString pendingSetpointTexts_[2];
    QString pendingLimitTexts_[2];
    struct Participant {
        QPointer<QObject> owner;
        PollTickParticipant* hooks;
    };
    QList<Participant> participants_;
    ReadoutState readout_;
};

using SessionPtr = std::shared_ptr<SupplySession>;
