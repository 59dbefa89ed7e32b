#pragma once
#include <QObject>

#include <memory>

#include "remote/bench_control.h"

class SupplySession;

// The single-supply console's supply ("single") for the remote interfaces.
// Setpoints and the output go through the session's request flags, exactly
// as the operator's controls do: the window shows the new text in its box,
// the next poll tick sends it with the clamp to the UVL/UCL, and the action
// ends once it went out.
class SingleConsoleControl : public QObject, public ConsoleControl {
    Q_OBJECT
public:
    // How long an action waits for the poll tick to serve it.
    static constexpr int kServeTimeoutMs = 5000;

    explicit SingleConsoleControl(std::shared_ptr<SupplySession> session, QObject* parent = nullptr);

    QStringList supplies() const override;
    std::optional<SupplySnapshot> snapshot(const QString& supply) const override;
    QCoro::Task<ActionResult> setSetpoint(QString supply, Setpoint which, double value) override;
    QCoro::Task<ActionResult> setOutput(QString supply, bool on) override;
    QCoro::Task<ActionResult> allOutputsOff() override;

private:
    std::shared_ptr<SupplySession> live() const;
    // Why the supply cannot take a setting now; no fault when it can.
    ScpiFault unavailable(const SupplySession* session) const;

    std::weak_ptr<SupplySession> session_;
    int sentCount_[2] = {0, 0};
    double sent_[2] = {kUnknownValue, kUnknownValue}; // since the last identification
    int switchCount_ = 0;
};
