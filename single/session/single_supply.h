#pragma once
#include "sessions/supply.h"

class SupplySession;

// The single-supply console's supply ("single") through the supply
// interface. Setpoints and the output go through the session's request
// flags, exactly as the operator's controls do: the window shows the new
// text in its box, the next poll tick sends it clamped to the UVL/UCL, and
// the action is done once it went out. Owned by its session.
class SingleSupply : public Supply {
    Q_OBJECT
public:
    // How long an action waits for the poll tick to serve it.
    static constexpr int ServeTimeoutMs = 5000;

    explicit SingleSupply(SupplySession& session);

    QString name() const override;
    bool available() const override;
    SupplyIdentification identification() const override;
    SupplyReading latestReading() const override;
    SupplySettings settings() const override;
    SupplyLimitValues limits() const override;
    SetpointClamp clamp(Setpoint which) const override;
    // The step program or the waveform runs.
    QString ownProgramReason() const override;
    QCoro::Task<SupplyResult> allOutputsOff() override;
    QCoro::Task<QString> send(QString command, QString parameter, int minLength, float timeout) override;

protected:
    QCoro::Task<SupplyResult> applySetpoint(Setpoint which, double value) override;
    QCoro::Task<SupplyResult> applyOutput(bool on) override;

private:
    friend class SingleSupplyTasks;
    // Why the supply cannot take a setting now; Fault::None when it can.
    SupplyResult unavailable() const;

    SupplySession& session_;
    int sentCount_[2] = {0, 0};
    double sent_[2] = {kUnknownValue, kUnknownValue}; // since the last identification
    int switchCount_ = 0;
};
