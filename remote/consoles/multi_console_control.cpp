#include "remote/consoles/multi_console_control.h"

#include <algorithm>

#include "multi/session/multi_session.h"
#include "multi/session/setpoint_entry.h"

SetpointRange MultiSetpointRange(int index, float ratedV, float ratedC, qint16 vulValue)
{
    if (index == 0) {
        double high = std::min(double(MultiVoltageEnterLimit), double(ratedV));
        if (vulValue > 0)
            high = std::min(high, double(vulValue));
        return {0.0, high};
    }
    // "CURR" carries hundredths: 0.01 A is the least current that is sent.
    return {0.01, double(ratedC)};
}

MultiConsoleControl::MultiConsoleControl(std::shared_ptr<MultiSession> session)
    : session_(session)
{
}

std::shared_ptr<MultiSession> MultiConsoleControl::live() const
{
    std::shared_ptr<MultiSession> s = session_.lock();
    return s && !s->closing() && !s->unloading() ? s : nullptr;
}

int MultiConsoleControl::slotOf(const MultiSession& s, const QString& supply)
{
    // "slot-KK", KK two digits below MaxSupplies.
    if (supply.size() != 7 || !supply.startsWith(QLatin1String("slot-")) || !supply[5].isDigit() ||
        !supply[6].isDigit())
        return -1;
    const int i = supply.mid(5).toInt();
    return i < MaxSupplies && s.SupplySlots[size_t(i)].Connect ? i : -1;
}

bool MultiConsoleControl::polls(const QString& supply) const
{
    const std::shared_ptr<MultiSession> s = live();
    return s && slotOf(*s, supply) >= 0;
}

QStringList MultiConsoleControl::supplies() const
{
    QStringList names;
    if (const std::shared_ptr<MultiSession> s = live())
        for (int i = 0; i < MaxSupplies; ++i)
            if (s->SupplySlots[size_t(i)].Connect)
                names.append(SlotSupplyName(i));
    return names;
}

std::optional<SupplySnapshot> MultiConsoleControl::snapshot(const QString& supply) const
{
    const std::shared_ptr<MultiSession> s = live();
    const int i = s ? slotOf(*s, supply) : -1;
    if (i < 0)
        return std::nullopt;
    const SupplySlot& slot = s->SupplySlots[size_t(i)];
    const SlotSettings& set = s->settings(i);
    SupplySnapshot out;
    out.name = supply;
    out.identified = slot.RatedV > 0;
    out.address = slot.Remote_IP + QLatin1Char(':') + QString::number(slot.Remote_Port);
    if (!out.identified)
        return out;
    if (set.output >= 0)
        out.output = set.output == 1;
    out.setVolts = set.volts >= 0 ? double(set.volts) : kUnknownValue;
    out.setAmps = set.amps >= 0 ? double(set.amps) : kUnknownValue;
    out.uvl = slot.VulValue;
    out.ratedV = slot.RatedV;
    out.ratedC = slot.RatedC;
    return out;
}

QCoro::Task<ActionResult> MultiConsoleControl::setSetpoint(QString supply, Setpoint which, double value)
{
    std::shared_ptr<MultiSession> s = live();
    const int i = s ? slotOf(*s, supply) : -1;
    if (i < 0)
        co_return ActionResult{{ScpiError::HardwareMissing, QStringLiteral("not polled by the multi-supply console")}};
    const SupplySlot& slot = s->SupplySlots[size_t(i)];
    if (slot.RatedV <= 0)
        co_return ActionResult{{ScpiError::HardwareMissing, QStringLiteral("the supply is not identified")}};
    const int index = int(which);
    const SetpointRange range = MultiSetpointRange(index, slot.RatedV, slot.RatedC, slot.VulValue);
    const double clampedValue = std::clamp(value, range.low, range.high);
    // The operator's Enter with that value in the box: the same parameter.
    const SetpointOutcome entry = SetpointEnter(index, QString::number(clampedValue, 'f', 6), slot.RatedC);
    if (!entry.accepted)
        co_return ActionResult{{ScpiError::DataOutOfRange, QStringLiteral("not accepted by the supply's limits")}};
    co_await s->SendSetpoint(i, entry.command, entry.parameter);
    ActionResult result;
    result.applied = true;
    result.value = SetpointFromParameter(entry.parameter);
    if (clampedValue != value)
        result.fault = {ScpiError::DataOutOfRange, QStringLiteral("clamped to %1").arg(QString::number(result.value))};
    co_return result;
}

QCoro::Task<ActionResult> MultiConsoleControl::setOutput(QString supply, bool on)
{
    std::shared_ptr<MultiSession> s = live();
    const int i = s ? slotOf(*s, supply) : -1;
    if (i < 0)
        co_return ActionResult{{ScpiError::HardwareMissing, QStringLiteral("not polled by the multi-supply console")}};
    if (s->SupplySlots[size_t(i)].RatedV <= 0)
        co_return ActionResult{{ScpiError::HardwareMissing, QStringLiteral("the supply is not identified")}};
    const bool ok = co_await s->SendOutput(i, on);
    if (!ok)
        co_return ActionResult{{ScpiError::HardwareError, QStringLiteral("no \"OK\" from the supply")}};
    co_return ActionResult{{}, true, kUnknownValue};
}

QCoro::Task<ActionResult> MultiConsoleControl::allOutputsOff()
{
    std::shared_ptr<MultiSession> s = live();
    if (!s)
        co_return ActionResult{{}, true, kUnknownValue};
    const QStringList failed = co_await s->AllOutputsOff();
    ActionResult r{{}, true, kUnknownValue};
    if (!failed.isEmpty()) {
        QStringList names;
        for (const QString& id : failed)
            names.append(SlotSupplyName(id.toInt()));
        r.fault = {ScpiError::HardwareError, names.join(QLatin1Char(','))};
    }
    co_return r;
}
