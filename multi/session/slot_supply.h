#pragma once
#include "sessions/supply.h"

class MultiSession;

// One multi slot ("slot-KK") through the supply interface. Setpoints follow
// the operator's entry rules (the same "VOLT" and "CURR" parameters),
// clamped into what the supply accepts (MultiSetpointRange); they and the
// output go through the session, under its exchange lock, between the
// supplies of a poll pass. Owned by its session.
class SlotSupply : public Supply {
    Q_OBJECT
public:
    SlotSupply(MultiSession& session, int slot);

    int slot() const { return slot_; }

    QString name() const override;
    // The console is open and its roster polls the slot.
    bool available() const override;
    SupplyIdentification identification() const override;
    SupplyReading latestReading() const override;
    SupplySettings settings() const override;
    SupplyLimitValues limits() const override;
    SetpointClamp clamp(Setpoint which) const override;
    QCoro::Task<SupplyResult> allOutputsOff() override;
    QCoro::Task<QString> send(QString command, QString parameter, int minLength, float timeout) override;

protected:
    QCoro::Task<SupplyResult> applySetpoint(Setpoint which, double value) override;
    QCoro::Task<SupplyResult> applyOutput(bool on) override;

private:
    // Why the slot cannot take a setting now; Fault::None when it can.
    SupplyResult unavailable() const;

    MultiSession& session_;
    int slot_;
};
