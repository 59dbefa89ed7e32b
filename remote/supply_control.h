#pragma once
#include <QList>
#include <QPointer>

#include "remote/bench_control.h"
#include "sessions/supply.h"

// One console's supplies for the remote interfaces, through the supply
// interface: the single supply, or the 32 slots of the multi-supply
// console (those its roster polls). Every action is the supply's own, under
// its console's exchange lock and clamps; faults keep the standard numbers
// (-241 missing, -221 conflict, -200 busy, -240 no reply, -222 clamped).
class SupplyControl : public ConsoleControl {
public:
    explicit SupplyControl(QList<Supply*> supplies);

    QStringList supplies() const override;
    bool polls(const QString& supply) const override;
    std::optional<SupplySnapshot> snapshot(const QString& supply) const override;
    QCoro::Task<ActionResult> setSetpoint(QString supply, Setpoint which, double value) override;
    QCoro::Task<ActionResult> setOutput(QString supply, bool on) override;
    QCoro::Task<ActionResult> allOutputsOff() override;

    // A supply's outcome as the command server reports it.
    static ActionResult Answer(const SupplyResult& result);

private:
    Supply* find(const QString& supply) const;

    QList<QPointer<Supply>> supplies_;
};
