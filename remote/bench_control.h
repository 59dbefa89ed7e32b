#pragma once
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

#include "common/bench_events.h"
#include "sessions/supply.h"
#include "remote/scpi_errors.h"

class BenchPrograms;

// What the remote interfaces (command server, MQTT) may read and do on the
// bench. Every action goes through the consoles' own request paths, under
// their exchange lock and with their clamps; the windows show the result.

// What the bench knows about one supply. Values not known are NaN.
struct SupplySnapshot {
    QString name;
    bool identified = false;
    LinkState link = LinkState::Down;
    std::optional<bool> output;
    double setVolts = kUnknownValue; // setpoints as last sent (or as identified)
    double setAmps = kUnknownValue;
    double uvl = kUnknownValue;      // upper voltage and current limits
    double ucl = kUnknownValue;
    double ratedV = 0;
    double ratedC = 0;
    QString model;
    QString address;  // empty while not known
    QString location; // where the operator says it stands, if anywhere
};

// The outcome of a remote action. `fault` is 0 when the action was done as
// asked; -222 when a value was clamped and sent clamped (`applied` then
// holds what went out); any other fault means nothing was done.
struct ActionResult {
    ScpiFault fault;
    bool applied = false;
    double value = kUnknownValue; // the value that went out (setpoints)
};

// One console's supplies as the remote interfaces see them.
class ConsoleControl {
public:
    virtual ~ConsoleControl() = default;
    // The supplies this console polls now ("single", "slot-03", ...).
    virtual QStringList supplies() const = 0;
    // Whether `supply` is one of supplies(), without listing them.
    virtual bool polls(const QString& supply) const { return supplies().contains(supply); }
    virtual std::optional<SupplySnapshot> snapshot(const QString& supply) const = 0;
    virtual QCoro::Task<ActionResult> setSetpoint(QString supply, Setpoint which, double value) = 0;
    virtual QCoro::Task<ActionResult> setOutput(QString supply, bool on) = 0;
    // Switches every output of this console off; the fault names the
    // supplies that did not confirm.
    virtual QCoro::Task<ActionResult> allOutputsOff() = 0;
};

// The longest an alarm may be shelved (the alarm engine's bound).
inline constexpr int MaxAlarmShelveSeconds = 7 * 24 * 3600;

// One open alarm in full, for the interfaces that show more than its line.
struct AlarmDetail {
    int id = 0;
    QString supply;
    QString rule;
    QString severity = QStringLiteral("warning"); // "info", "warning", "critical"
    qint64 sinceMs = 0;                            // raised (UTC ms)
    QString message;
    bool acknowledged = false;
    qint64 shelvedUntilMs = 0; // 0: not shelved
    // The line activeAlarms() gives for it.
    QString text() const { return supply + QLatin1Char(' ') + rule; }
};

// Alarms as the remote interfaces see them. Until an alarm engine is
// attached there are none.
class AlarmSource {
public:
    virtual ~AlarmSource() = default;
    // The active alarms, each one short line ("slot-03 overvoltage").
    virtual QStringList activeAlarms() const = 0;
    // The open alarms in full, most severe first.
    virtual QList<AlarmDetail> openAlarms() const;
    // Acknowledges the alarm with this text, or all when it is empty;
    // returns how many were acknowledged.
    virtual int acknowledge(const QString& alarm) = 0;
    // The same in the name of `by` (a login name); the alarm may also be
    // named by its id.
    virtual int acknowledgeAs(const QString& alarm, const QString& by)
    {
        Q_UNUSED(by);
        return acknowledge(alarm);
    }
    // Shelves the open alarm with this text for `seconds` (0 returns it at
    // once) in the name of `by`; how many were shelved.
    virtual int shelve(const QString& alarm, int seconds, const QString& by) = 0;
};

// The whole bench.
class BenchControl {
public:
    virtual ~BenchControl() = default;
    virtual QStringList supplies() const = 0;
    // Nothing for a name that no console polls now.
    virtual std::optional<SupplySnapshot> snapshot(const QString& supply) const = 0;
    virtual std::optional<SupplyReading> latestReading(const QString& supply) const = 0;
    // `via` names the interface for the bench's events ("scpi", "mqtt").
    virtual QCoro::Task<ActionResult> setSetpoint(QString supply, Setpoint which, double value, QString via) = 0;
    virtual QCoro::Task<ActionResult> setOutput(QString supply, bool on, QString via) = 0;
    virtual QCoro::Task<ActionResult> allOutputsOff(QString via) = 0;
    virtual QStringList activeAlarms() const = 0;
    virtual QList<AlarmDetail> openAlarms() const { return {}; }
    virtual int acknowledgeAlarms(const QString& alarm, const QString& via) = 0;
    // In the name of `by`; the alarm by its text, its id, or all when empty.
    virtual int acknowledgeAlarmsAs(const QString& alarm, const QString& via, const QString& by)
    {
        Q_UNUSED(by);
        return acknowledgeAlarms(alarm, via);
    }
    // A number that changes with every reading (and every console come or
    // gone), so what was made from the readings can be kept until then;
    // nothing where the bench keeps none.
    virtual std::optional<quint64> readingGeneration() const { return std::nullopt; }
    // How often a supply's link was lost (a reading not answered after one
    // that was) since the bench started.
    virtual quint64 linkLosses() const { return 0; }
    // The bench's programs, where this bench runs them.
    virtual BenchPrograms* programs() const { return nullptr; }
    virtual int shelveAlarm(const QString& alarm, int seconds, const QString& via) = 0;
};
