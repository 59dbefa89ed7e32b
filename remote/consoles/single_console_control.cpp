#include "remote/consoles/single_console_control.h"

#include "common/parse_unit_value.h"
#include "remote/remote_wait.h"
#include "single/session/setpoint_rules.h"
#include "single/session/supply_session.h"

SingleConsoleControl::SingleConsoleControl(std::shared_ptr<SupplySession> session, QObject* parent)
    : QObject(parent), session_(session)
{
    SupplySession* s = session.get();
    connect(s, &SupplySession::setpointSent, this, [this](int index, float value) {
        if (index < 0 || index > 1)
            return;
        ++sentCount_[index];
        sent_[index] = value;
    });
    connect(s, &SupplySession::outputSwitched, this, [this] { ++switchCount_; });
    connect(s, &SupplySession::identified, this, [this] { sent_[0] = sent_[1] = kUnknownValue; });
}

std::shared_ptr<SupplySession> SingleConsoleControl::live() const
{
    std::shared_ptr<SupplySession> s = session_.lock();
    return s && !s->closing() && !s->unloading() ? s : nullptr;
}

QStringList SingleConsoleControl::supplies() const
{
    return live() ? QStringList{SingleSupplyName()} : QStringList();
}

std::optional<SupplySnapshot> SingleConsoleControl::snapshot(const QString& supply) const
{
    const std::shared_ptr<SupplySession> s = live();
    if (!s || supply != SingleSupplyName())
        return std::nullopt;
    const SupplyIdentity& id = s->identity();
    SupplySnapshot out;
    out.name = supply;
    out.identified = id.connected;
    if (!id.connected)
        return out;
    out.output = id.outputOn;
    const int preset = qBound(0, s->presetIndex().toInt(), 2);
    out.setVolts = std::isnan(sent_[0]) ? double(id.presetTable[preset][0]) : sent_[0];
    out.setAmps = std::isnan(sent_[1]) ? double(id.presetTable[preset][1]) : sent_[1];
    out.uvl = id.upperVoltageLimit;
    out.ucl = id.upperCurrentLimit;
    out.ratedV = id.ratedV;
    out.ratedC = id.ratedC;
    out.model = id.modelCode;
    return out;
}

ScpiFault SingleConsoleControl::unavailable(const SupplySession* s) const
{
    if (!s)
        return {ScpiError::HardwareMissing, QStringLiteral("the single-supply console is closed")};
    if (!s->identity().connected)
        return {ScpiError::HardwareMissing, QStringLiteral("the supply is not identified")};
    return {};
}

QCoro::Task<ActionResult> SingleConsoleControl::setSetpoint(QString supply, Setpoint which, double value)
{
    std::shared_ptr<SupplySession> s = live();
    if (supply != SingleSupplyName())
        s = nullptr;
    if (const ScpiFault why = unavailable(s.get()))
        co_return ActionResult{why};
    const int index = int(which);
    const SupplyLimits limits = s->identity().limits();
    // The box of a limit not read back is disabled for the operator too.
    if ((index == 0 ? limits.upperVoltageLimit : limits.upperCurrentLimit) == 0)
        co_return ActionResult{{ScpiError::SettingsConflict, QStringLiteral("no upper limit read from the supply")}};
    // The text the operator's "Set" button would leave in the box, and what
    // the tick will send for it.
    const QString boxText = SetSetpointText(index, QString::number(value, 'f', 6));
    const SetpointSend send = SetpointToSend(index, boxText, s->presetIndex(), limits);
    const bool clamped = send.value != ParseUnitValue(boxText);

    const int before = sentCount_[index];
    if (!s->requestSetpoint(index, boxText))
        co_return ActionResult{{ScpiError::HardwareMissing, QStringLiteral("the console's window is gone")}};
    // Made in its own statement: GCC 12 may destroy a temporary of a
    // co_await expression twice.
    QCoro::Task<bool> wait = WaitUntil(s.get(), &SupplySession::setpointSent,
                                       [this, index, before] { return sentCount_[index] > before; }, kServeTimeoutMs);
    const bool served = co_await std::move(wait);
    if (!served)
        co_return ActionResult{{ScpiError::ExecutionError, QStringLiteral("the console is busy; the request waits")}};
    ActionResult result;
    result.applied = true;
    result.value = sent_[index];
    if (clamped)
        result.fault = {ScpiError::DataOutOfRange, QStringLiteral("clamped to %1").arg(QString::number(result.value))};
    co_return result;
}

QCoro::Task<ActionResult> SingleConsoleControl::setOutput(QString supply, bool on)
{
    std::shared_ptr<SupplySession> s = live();
    if (supply != SingleSupplyName())
        s = nullptr;
    if (const ScpiFault why = unavailable(s.get()))
        co_return ActionResult{why};
    const int before = switchCount_;
    switch (s->requestOutput(on)) {
    case SupplySession::OutputRequest::Refused:
        co_return ActionResult{{ScpiError::SettingsConflict, QStringLiteral("the step program owns the output")}};
    case SupplySession::OutputRequest::AlreadyThere:
        co_return ActionResult{{}, true, kUnknownValue};
    case SupplySession::OutputRequest::Raised:
        break;
    }
    QCoro::Task<bool> wait = WaitUntil(s.get(), &SupplySession::outputSwitched,
                                       [this, before] { return switchCount_ > before; }, kServeTimeoutMs);
    const bool switched = co_await std::move(wait);
    if (!switched)
        co_return ActionResult{
            {ScpiError::HardwareError, QStringLiteral("no \"OK\" from the supply yet; the console keeps trying")}};
    co_return ActionResult{{}, true, kUnknownValue};
}

QCoro::Task<ActionResult> SingleConsoleControl::allOutputsOff()
{
    std::shared_ptr<SupplySession> s = live();
    if (!s || !s->identity().connected)
        co_return ActionResult{{}, true, kUnknownValue};
    ActionResult r = co_await setOutput(SingleSupplyName(), false);
    if (r.fault)
        r.fault.detail = SingleSupplyName();
    co_return r;
}
