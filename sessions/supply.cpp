#include "sessions/supply.h"

QString LinkStateName(LinkState state)
{
    switch (state) {
    case LinkState::Up: return QStringLiteral("up");
    case LinkState::Lost: return QStringLiteral("lost");
    case LinkState::Down: break;
    }
    return QStringLiteral("down");
}

LinkState Supply::linkState() const
{
    if (!available() || !identification().identified)
        return LinkState::Down;
    const SupplyReading r = latestReading();
    return !r.supply.isEmpty() && !r.ok ? LinkState::Lost : LinkState::Up;
}

namespace {

QCoro::Task<SupplyResult> Known(SupplyResult result)
{
    co_return result;
}

} // namespace

QCoro::Task<SupplyResult> Supply::setSetpoint(Setpoint which, double value)
{
    return setSetpointAs(nullptr, which, value);
}

QCoro::Task<SupplyResult> Supply::setOutput(bool on)
{
    return setOutputAs(nullptr, on);
}

QCoro::Task<SupplyResult> Supply::setSetpointAs(const QObject* holder, Setpoint which, double value)
{
    if (holder_ && holder != holder_)
        return Known(SupplyResult::refused(SupplyResult::Fault::Conflict, holdReason_));
    return applySetpoint(which, value);
}

QCoro::Task<SupplyResult> Supply::setOutputAs(const QObject* holder, bool on)
{
    if (holder_ && holder != holder_)
        return Known(SupplyResult::refused(SupplyResult::Fault::Conflict, holdReason_));
    return applyOutput(on);
}

QString Supply::hold(const QObject* owner, const QString& reason)
{
    if (!owner)
        return QStringLiteral("no owner");
    if (holder_ && holder_ != owner)
        return holdReason_;
    if (!holder_) {
        if (const QString own = ownProgramReason(); !own.isEmpty())
            return own;
    }
    const bool changedNow = holder_ != owner || holdReason_ != reason;
    holder_ = owner;
    holdReason_ = reason;
    if (changedNow)
        emit holdChanged();
    return {};
}

void Supply::release(const QObject* owner)
{
    if (!holder_ || holder_ != owner)
        return;
    holder_ = nullptr;
    holdReason_.clear();
    moving_ = false;
    emit holdChanged();
}

void Supply::setSetpointMoving(const QObject* owner, bool moving)
{
    if (!holder_ || holder_ != owner || moving_ == moving)
        return;
    moving_ = moving;
    emit holdChanged();
}
