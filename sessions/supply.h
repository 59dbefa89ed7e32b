#pragma once
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cmath>
#include <limits>
#include <optional>

#include "common/bench_events.h"

// One supply as everything above the consoles' sessions takes it: the
// single-supply console's supply (SingleSupply) or one multi slot
// (SlotSupply). The recorder, the alarms, the remote interfaces, bench
// programs and views read it and act on it only through this, so a feature
// written once drives either.
//
// - Numbers, never text: a view formats what it shows.
// - Actions go through the console's own request paths, under its exchange
//   lock and with its clamps, as the operator's controls do.
// - A supply lives as long as its console's session; hold it by QPointer.
//   A task it returns keeps the session alive until it ends.
// - changed() follows every change of what the getters return (a reading,
//   an identification, a setpoint or output that went out).

inline constexpr double kUnknownValue = std::numeric_limits<double>::quiet_NaN();

// The link to a supply: identified and the latest poll answered (Up),
// identified but the latest poll went unanswered (Lost), or not identified,
// not polled or its console closed (Down).
enum class LinkState { Down, Up, Lost };
QString LinkStateName(LinkState state); // "down", "up", "lost"

enum class Setpoint { Voltage = 0, Current = 1 };

// Identity and rating, as the console's identification found them.
struct SupplyIdentification {
    bool identified = false;
    QString model;     // model code; empty where the console does not read one
    double ratedV = 0; // 0 when not identified
    double ratedC = 0;
    QString address;   // a slot's roster address "ip:port"; empty for the single supply
    QString location;  // where the roster says a slot stands; empty when it does not say
};

// Setpoints as last sent (or as identified) and the output as last known.
// Values not known are NaN.
struct SupplySettings {
    std::optional<bool> output;
    double volts = kUnknownValue;
    double amps = kUnknownValue;
};

// Upper voltage and current limits; NaN where the console keeps none.
struct SupplyLimitValues {
    double uvl = kUnknownValue;
    double ucl = kUnknownValue;
};

// The range a setpoint is clamped into before it goes out.
struct SetpointClamp {
    double low = 0;
    double high = 0;
};

// The outcome of an action. `reason` says why for the operator (or the
// remote client); `applied` with OutOfRange: sent clamped, `value` holds
// what went out.
struct SupplyResult {
    enum class Fault {
        None,
        Missing,    // console closed, supply not polled or not identified
        Conflict,   // refused by the console's state (a program owns it, no limit read)
        Busy,       // raised, but not served in time; it still waits
        NoReply,    // sent, without "OK"
        OutOfRange, // clamped (applied) or refused (not applied)
    };
    Fault fault = Fault::None;
    QString reason;
    bool applied = false;
    double value = kUnknownValue; // the value that went out (setpoints)

    static SupplyResult done(double value = kUnknownValue) { return {Fault::None, {}, true, value}; }
    static SupplyResult refused(Fault fault, QString reason) { return {fault, std::move(reason), false, kUnknownValue}; }
};

class Supply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "single", "slot-03": the name in recordings, remote commands and telemetry.
    virtual QString name() const = 0;
    // The console is open and polls this supply.
    virtual bool available() const = 0;
    virtual SupplyIdentification identification() const = 0;
    virtual LinkState linkState() const;
    // The latest poll's outcome, stamped with the reply's time (supply empty
    // and time 0 before the first poll).
    virtual SupplyReading latestReading() const = 0;
    virtual SupplySettings settings() const = 0;
    virtual SupplyLimitValues limits() const = 0;
    virtual SetpointClamp clamp(Setpoint which) const = 0;

    // A setpoint through the console's request path, clamped as its
    // operator's entry is; done once it went out. Refused (Conflict, with
    // heldReason()) while a bench program holds the supply.
    QCoro::Task<SupplyResult> setSetpoint(Setpoint which, double value);
    // The output through the console's request path; done on "OK". Refused
    // as a setpoint is while the supply is held.
    QCoro::Task<SupplyResult> setOutput(bool on);
    // The same for the holder of the supply (anyone while it is free).
    QCoro::Task<SupplyResult> setSetpointAs(const QObject* holder, Setpoint which, double value);
    QCoro::Task<SupplyResult> setOutputAs(const QObject* holder, bool on);
    // This supply's part of an "All outputs off", as its console does it:
    // the single supply as its output switch (an identified supply only),
    // a slot with "SOUT" "0" whether identified or not. Done when nothing
    // needed switching.
    virtual QCoro::Task<SupplyResult> allOutputsOff() = 0;
    // One command line, under the console's exchange lock, at least 0.2 s
    // after the supply's previous command; the reply as it came (empty when
    // none came, or when the supply cannot be sent anything now).
    virtual QCoro::Task<QString> send(QString command, QString parameter, int minLength, float timeout) = 0;

    // One owner at a time (a bench program) may hold the supply: then its
    // setpoints and output take that owner's actions only, and the console
    // refuses its own controls and programs with `reason`. An all-outputs-off
    // is never held back. hold() refuses (with the reason) a supply another
    // owner holds or whose console runs a program of its own.
    QString hold(const QObject* owner, const QString& reason);
    void release(const QObject* owner);
    bool held() const { return holder_ != nullptr; }
    QString heldReason() const { return holdReason_; }
    // The holder moves the setpoint along a ramp now: a deviation from the
    // setpoint means nothing meanwhile, so the alarms do not count it.
    bool setpointMoving() const { return moving_; }
    void setSetpointMoving(const QObject* owner, bool moving);
    // Why the console's own program (the single console's step program or
    // waveform) keeps the supply from a bench program; empty when none runs.
    virtual QString ownProgramReason() const { return {}; }

    // Someone is switching every output off (the operator's or a remote
    // client's "All outputs off"): whatever drives this supply stops.
    void announceAllOutputsOff(const QString& why) { emit allOutputsOffRequested(why); }

signals:
    void changed();
    void allOutputsOffRequested(const QString& why);
    // held(), heldReason() or setpointMoving() changed.
    void holdChanged();

protected:
    virtual QCoro::Task<SupplyResult> applySetpoint(Setpoint which, double value) = 0;
    virtual QCoro::Task<SupplyResult> applyOutput(bool on) = 0;

private:
    const QObject* holder_ = nullptr;
    QString holdReason_;
    bool moving_ = false;
};

// The least time between two commands to one supply.
inline constexpr qint64 SupplyCommandSpacingMs = 200;
