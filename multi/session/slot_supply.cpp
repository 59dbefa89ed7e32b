#include "multi/session/slot_supply.h"

#include <algorithm>

#include "multi/session/multi_session.h"
#include "multi/session/setpoint_entry.h"

namespace {

std::shared_ptr<MultiSession> Held(MultiSession& session)
{
    return std::static_pointer_cast<MultiSession>(session.shared_from_this());
}

// The coroutines hold the session: it (and its slots) outlive them.
QCoro::Task<SupplyResult> SendSlotSetpoint(std::shared_ptr<MultiSession> s, int slot, QString command,
                                           QString parameter, bool clamped)
{
    co_await s->SendSetpoint(slot, command, parameter);
    SupplyResult result = SupplyResult::done(SetpointFromParameter(parameter));
    if (clamped) {
        result.fault = SupplyResult::Fault::OutOfRange;
        result.reason = QStringLiteral("clamped to %1").arg(QString::number(result.value));
    }
    co_return result;
}

QCoro::Task<SupplyResult> SendSlotOutput(std::shared_ptr<MultiSession> s, int slot, bool on)
{
    const bool ok = co_await s->SendOutput(slot, on);
    if (!ok)
        co_return SupplyResult::refused(SupplyResult::Fault::NoReply, QStringLiteral("no \"OK\" from the supply"));
    co_return SupplyResult::done();
}

// An outcome known at once.
QCoro::Task<SupplyResult> Refused(SupplyResult why)
{
    co_return why;
}

QCoro::Task<QString> SendLine(std::shared_ptr<MultiSession> s, int slot, QString command, QString parameter,
                              int minLength, float timeout)
{
    co_return co_await s->SendLine(slot, command, parameter, minLength, timeout);
}

} // namespace

SlotSupply::SlotSupply(MultiSession& session, int slot) : Supply(&session), session_(session), slot_(slot)
{
    connect(&session, &MultiSession::slotPolled, this, [this](int i) {
        if (i == slot_)
            emit changed();
    });
    connect(&session, &MultiSession::setpointSent, this, [this](int i) {
        if (i == slot_)
            emit changed();
    });
    connect(&session, &MultiSession::rosterLoaded, this, &Supply::changed);
}

QString SlotSupply::name() const
{
    return SlotSupplyName(slot_);
}

bool SlotSupply::available() const
{
    return !session_.closing() && !session_.unloading() && session_.slot(slot_).Connect;
}

SupplyIdentification SlotSupply::identification() const
{
    const SupplySlot& slot = session_.slot(slot_);
    SupplyIdentification out;
    out.identified = slot.RatedV > 0;
    // "host:0" says nothing: the port is known once the roster row is read.
    if (!slot.Remote_IP.isEmpty() && slot.Remote_Port > 0)
        out.address = slot.Remote_IP + QLatin1Char(':') + QString::number(slot.Remote_Port);
    out.location = slot.Location;
    if (!out.identified)
        return out;
    out.ratedV = slot.RatedV;
    out.ratedC = slot.RatedC;
    return out;
}

SupplyReading SlotSupply::latestReading() const
{
    return session_.latestReading(slot_);
}

SupplySettings SlotSupply::settings() const
{
    const SupplySlot& slot = session_.slot(slot_);
    const SlotSettings& set = session_.settings(slot_);
    SupplySettings out;
    if (slot.RatedV <= 0)
        return out;
    if (set.output >= 0)
        out.output = set.output == 1;
    out.volts = set.volts >= 0 ? double(set.volts) : kUnknownValue;
    out.amps = set.amps >= 0 ? double(set.amps) : kUnknownValue;
    return out;
}

SupplyLimitValues SlotSupply::limits() const
{
    const SupplySlot& slot = session_.slot(slot_);
    SupplyLimitValues out;
    if (slot.RatedV > 0)
        out.uvl = slot.VulValue;
    return out;
}

SetpointClamp SlotSupply::clamp(Setpoint which) const
{
    const SupplySlot& slot = session_.slot(slot_);
    const SetpointRange range = MultiSetpointRange(int(which), slot.RatedV, slot.RatedC, slot.VulValue);
    return {range.low, range.high};
}

SupplyResult SlotSupply::unavailable() const
{
    if (!available())
        return SupplyResult::refused(SupplyResult::Fault::Missing,
                                     QStringLiteral("not polled by the multi-supply console"));
    if (session_.slot(slot_).RatedV <= 0)
        return SupplyResult::refused(SupplyResult::Fault::Missing, QStringLiteral("the supply is not identified"));
    return {};
}

QCoro::Task<SupplyResult> SlotSupply::applySetpoint(Setpoint which, double value)
{
    if (SupplyResult why = unavailable(); why.fault != SupplyResult::Fault::None)
        return Refused(why);
    const SupplySlot& slot = session_.slot(slot_);
    const int index = int(which);
    const SetpointClamp range = clamp(which);
    const double clampedValue = std::clamp(value, range.low, range.high);
    // The operator's Enter with that value in the box: the same parameter.
    const SetpointOutcome entry = SetpointEnter(index, QString::number(clampedValue, 'f', 6), slot.RatedC);
    if (!entry.accepted)
        return Refused(SupplyResult::refused(SupplyResult::Fault::OutOfRange,
                                             QStringLiteral("not accepted by the supply's limits")));
    return SendSlotSetpoint(Held(session_), slot_, entry.command, entry.parameter, clampedValue != value);
}

QCoro::Task<SupplyResult> SlotSupply::applyOutput(bool on)
{
    if (SupplyResult why = unavailable(); why.fault != SupplyResult::Fault::None)
        return Refused(why);
    return SendSlotOutput(Held(session_), slot_, on);
}

QCoro::Task<SupplyResult> SlotSupply::allOutputsOff()
{
    if (!available())
        return Refused(SupplyResult::done());
    return SendSlotOutput(Held(session_), slot_, false);
}

QCoro::Task<QString> SlotSupply::send(QString command, QString parameter, int minLength, float timeout)
{
    return SendLine(Held(session_), slot_, command, parameter, minLength, timeout);
}
