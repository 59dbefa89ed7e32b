#include "remote/supply_control.h"

namespace {

int ScpiCode(SupplyResult::Fault fault)
{
    switch (fault) {
    case SupplyResult::Fault::None: return ScpiError::None;
    case SupplyResult::Fault::Missing: return ScpiError::HardwareMissing;
    case SupplyResult::Fault::Conflict: return ScpiError::SettingsConflict;
    case SupplyResult::Fault::Busy: return ScpiError::ExecutionError;
    case SupplyResult::Fault::NoReply: return ScpiError::HardwareError;
    case SupplyResult::Fault::OutOfRange: return ScpiError::DataOutOfRange;
    }
    return ScpiError::ExecutionError;
}

QCoro::Task<ActionResult> NotPolled()
{
    co_return ActionResult{{ScpiError::HardwareMissing, QStringLiteral("not polled by this console")}};
}

// The supply lives as long as its session; its tasks hold the session.
QCoro::Task<ActionResult> Answered(QCoro::Task<SupplyResult> task)
{
    const SupplyResult result = co_await std::move(task);
    co_return SupplyControl::Answer(result);
}

} // namespace

SupplyControl::SupplyControl(QList<Supply*> supplies)
{
    for (Supply* s : supplies)
        supplies_.append(s);
}

ActionResult SupplyControl::Answer(const SupplyResult& result)
{
    ActionResult out;
    out.fault = {ScpiCode(result.fault), result.reason};
    out.applied = result.applied;
    out.value = result.value;
    return out;
}

Supply* SupplyControl::find(const QString& supply) const
{
    for (const QPointer<Supply>& s : supplies_)
        if (s && s->name() == supply)
            return s;
    return nullptr;
}

QStringList SupplyControl::supplies() const
{
    QStringList names;
    for (const QPointer<Supply>& s : supplies_)
        if (s && s->available())
            names.append(s->name());
    return names;
}

bool SupplyControl::polls(const QString& supply) const
{
    const Supply* s = find(supply);
    return s && s->available();
}

std::optional<SupplySnapshot> SupplyControl::snapshot(const QString& supply) const
{
    const Supply* s = find(supply);
    if (!s || !s->available())
        return std::nullopt;
    const SupplyIdentification id = s->identification();
    SupplySnapshot out;
    out.name = supply;
    out.identified = id.identified;
    out.address = id.address;
    out.location = id.location;
    if (!id.identified)
        return out;
    const SupplySettings set = s->settings();
    const SupplyLimitValues limits = s->limits();
    out.output = set.output;
    out.setVolts = set.volts;
    out.setAmps = set.amps;
    out.uvl = limits.uvl;
    out.ucl = limits.ucl;
    out.ratedV = id.ratedV;
    out.ratedC = id.ratedC;
    out.model = id.model;
    return out;
}

QCoro::Task<ActionResult> SupplyControl::setSetpoint(QString supply, Setpoint which, double value)
{
    Supply* s = find(supply);
    if (!s)
        return NotPolled();
    return Answered(s->setSetpoint(which, value));
}

QCoro::Task<ActionResult> SupplyControl::setOutput(QString supply, bool on)
{
    Supply* s = find(supply);
    if (!s)
        return NotPolled();
    return Answered(s->setOutput(on));
}

QCoro::Task<ActionResult> SupplyControl::allOutputsOff()
{
    // In roster order, one after the other; the supplies that did not
    // confirm are named in the fault.
    const QList<QPointer<Supply>> all = supplies_;
    // Whatever drives a supply stops before the first switch-off goes out.
    for (const QPointer<Supply>& s : all)
        if (s)
            s->announceAllOutputsOff(QStringLiteral("all outputs off"));
    QStringList failed;
    for (const QPointer<Supply>& s : all) {
        if (!s)
            continue;
        const QString name = s->name();
        QCoro::Task<SupplyResult> task = s->allOutputsOff();
        const SupplyResult r = co_await std::move(task);
        if (r.fault != SupplyResult::Fault::None)
            failed.append(name);
    }
    ActionResult out{{}, true, kUnknownValue};
    if (!failed.isEmpty())
        out.fault = {ScpiError::HardwareError, failed.join(QLatin1Char(','))};
    co_return out;
}
