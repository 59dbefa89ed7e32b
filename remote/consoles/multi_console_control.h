#pragma once
#include <memory>

#include "remote/bench_control.h"

class MultiSession;

// The multi-supply console's connected slots ("slot-00" ...) for the remote
// interfaces. Setpoints follow the operator's entry rules (the same "VOLT"
// and "CURR" parameters), clamped into what the supply accepts: 0 V up to
// its voltage limit (at most 36.8 V), 0.01 A up to its rated current. They
// and the output go through the session, under its exchange lock, between
// the supplies of a poll pass.
class MultiConsoleControl : public ConsoleControl {
public:
    explicit MultiConsoleControl(std::shared_ptr<MultiSession> session);

    QStringList supplies() const override;
    bool polls(const QString& supply) const override;
    std::optional<SupplySnapshot> snapshot(const QString& supply) const override;
    QCoro::Task<ActionResult> setSetpoint(QString supply, Setpoint which, double value) override;
    QCoro::Task<ActionResult> setOutput(QString supply, bool on) override;
    QCoro::Task<ActionResult> allOutputsOff() override;

private:
    std::shared_ptr<MultiSession> live() const;
    // The connected slot a name stands for, or -1.
    static int slotOf(const MultiSession& session, const QString& supply);

    std::weak_ptr<MultiSession> session_;
};

// The range a remote setpoint is clamped into on a slot with these ratings.
struct SetpointRange {
    double low = 0;
    double high = 0;
};
SetpointRange MultiSetpointRange(int index, float ratedV, float ratedC, qint16 vulValue);
