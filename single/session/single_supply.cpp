#include "single/session/single_supply.h"

#include "common/parse_unit_value.h"
#include "sessions/wait_until.h"
#include "single/session/setpoint_rules.h"
#include "single/session/supply_session.h"

// The actions' coroutines hold the session: it (and its supply) outlive them.
class SingleSupplyTasks {
public:
    static QCoro::Task<SupplyResult> setSetpoint(std::shared_ptr<SupplySession> s, Setpoint which, double value)
    {
        SingleSupply& supply = s->supply();
        if (SupplyResult why = supply.unavailable(); why.fault != SupplyResult::Fault::None)
            co_return why;
        const int index = int(which);
        const SupplyLimits limits = s->identity().limits();
        // The box of a limit not read back is disabled for the operator too.
        if ((index == 0 ? limits.upperVoltageLimit : limits.upperCurrentLimit) == 0)
            co_return SupplyResult::refused(SupplyResult::Fault::Conflict,
                                            QStringLiteral("no upper limit read from the supply"));
        // The text the operator's "Set" button would leave in the box, and
        // what the tick will send for it.
        const QString boxText = SetSetpointText(index, QString::number(value, 'f', 6));
        const SetpointSend sendNow = SetpointToSend(index, boxText, s->presetIndex(), limits);
        const bool clamped = sendNow.value != ParseUnitValue(boxText);

        const int before = supply.sentCount_[index];
        if (!s->requestSetpoint(index, boxText, SupplySession::RequestFrom::SupplyInterface))
            co_return SupplyResult::refused(SupplyResult::Fault::Missing, QStringLiteral("the console's window is gone"));
        SingleSupply* p = &supply;
        // Made in its own statement: GCC 12 may destroy a temporary of a
        // co_await expression twice.
        QCoro::Task<bool> wait = WaitUntil(s.get(), &SupplySession::setpointSent,
                                           [p, index, before] { return p->sentCount_[index] > before; },
                                           SingleSupply::ServeTimeoutMs);
        const bool served = co_await std::move(wait);
        if (!served)
            co_return SupplyResult::refused(SupplyResult::Fault::Busy,
                                            QStringLiteral("the console is busy; the request waits"));
        SupplyResult result = SupplyResult::done(supply.sent_[index]);
        if (clamped) {
            result.fault = SupplyResult::Fault::OutOfRange;
            result.reason = QStringLiteral("clamped to %1").arg(QString::number(result.value));
        }
        co_return result;
    }

    static QCoro::Task<SupplyResult> setOutput(std::shared_ptr<SupplySession> s, bool on)
    {
        SingleSupply& supply = s->supply();
        if (SupplyResult why = supply.unavailable(); why.fault != SupplyResult::Fault::None)
            co_return why;
        const int before = supply.switchCount_;
        switch (s->requestOutput(on)) {
        case SupplySession::OutputRequest::Refused:
            co_return SupplyResult::refused(SupplyResult::Fault::Conflict,
                                            QStringLiteral("the step program owns the output"));
        case SupplySession::OutputRequest::AlreadyThere:
            co_return SupplyResult::done();
        case SupplySession::OutputRequest::Raised:
            break;
        }
        SingleSupply* p = &supply;
        QCoro::Task<bool> wait = WaitUntil(s.get(), &SupplySession::outputSwitched,
                                           [p, before] { return p->switchCount_ > before; }, SingleSupply::ServeTimeoutMs);
        const bool switched = co_await std::move(wait);
        if (!switched)
            co_return SupplyResult::refused(SupplyResult::Fault::NoReply,
                                            QStringLiteral("no \"OK\" from the supply yet; the console keeps trying"));
        co_return SupplyResult::done();
    }

    static QCoro::Task<SupplyResult> nothing() { co_return SupplyResult::done(); }

    static QCoro::Task<QString> send(std::shared_ptr<SupplySession> s, QString command, QString parameter,
                                     int minLength, float timeout)
    {
        auto guard = co_await s->exchangeLock().guard();
        if (s->closing() || s->unloading())
            co_return QString();
        // Whatever went before has ended (it held the lock): the spacing
        // counts from here.
        co_await s->WaitSeconds(float(SupplyCommandSpacingMs) / 1000.0f);
        if (s->closing())
            co_return QString();
        co_return co_await s->SendCommand(command, parameter, minLength, timeout);
    }
};

SingleSupply::SingleSupply(SupplySession& session) : Supply(&session), session_(session)
{
    connect(&session, &SupplySession::setpointSent, this, [this](int index, float value) {
        if (index < 0 || index > 1)
            return;
        ++sentCount_[index];
        sent_[index] = value;
        emit changed();
    });
    connect(&session, &SupplySession::outputSwitched, this, [this] { ++switchCount_; });
    connect(&session, &SupplySession::outputStateChanged, this, &Supply::changed);
    connect(&session, &SupplySession::identified, this, [this] {
        sent_[0] = sent_[1] = kUnknownValue;
        emit changed();
    });
    connect(&session, &SupplySession::limitsApplied, this, &Supply::changed);
    connect(&session, &SupplySession::readoutChanged, this, &Supply::changed);
    // A bench program's hold locks the console's own controls and programs.
    connect(this, &Supply::holdChanged, this, [this] { session_.locks().hold(LockHolder::BenchProgram, held()); });
}

QString SingleSupply::ownProgramReason() const
{
    const ProgramLocks& locks = session_.locks();
    for (LockHolder h : {LockHolder::StepProgram, LockHolder::WaveformStarting, LockHolder::WaveformRunning})
        if (locks.holds(h))
            return ProgramLocks::Reason(h);
    return {};
}

QString SingleSupply::name() const
{
    return SingleSupplyName();
}

bool SingleSupply::available() const
{
    return !session_.closing() && !session_.unloading();
}

SupplyIdentification SingleSupply::identification() const
{
    const SupplyIdentity& id = session_.identity();
    SupplyIdentification out;
    out.identified = id.connected;
    if (!id.connected)
        return out;
    out.model = id.modelCode;
    out.ratedV = id.ratedV;
    out.ratedC = id.ratedC;
    return out;
}

SupplyReading SingleSupply::latestReading() const
{
    return session_.latestReading();
}

SupplySettings SingleSupply::settings() const
{
    const SupplyIdentity& id = session_.identity();
    SupplySettings out;
    if (!id.connected)
        return out;
    out.output = id.outputOn;
    const int preset = qBound(0, session_.presetIndex().toInt(), 2);
    out.volts = std::isnan(sent_[0]) ? double(id.presetTable[preset][0]) : sent_[0];
    out.amps = std::isnan(sent_[1]) ? double(id.presetTable[preset][1]) : sent_[1];
    return out;
}

SupplyLimitValues SingleSupply::limits() const
{
    const SupplyIdentity& id = session_.identity();
    if (!id.connected)
        return {};
    return {id.upperVoltageLimit, id.upperCurrentLimit};
}

SetpointClamp SingleSupply::clamp(Setpoint which) const
{
    // SetpointToSend: below 0 goes out as 0, above the limit as the limit.
    const SupplyIdentity& id = session_.identity();
    return {0.0, double(which == Setpoint::Voltage ? id.upperVoltageLimit : id.upperCurrentLimit)};
}

SupplyResult SingleSupply::unavailable() const
{
    if (!available())
        return SupplyResult::refused(SupplyResult::Fault::Missing, QStringLiteral("the single-supply console is closed"));
    if (!session_.identity().connected)
        return SupplyResult::refused(SupplyResult::Fault::Missing, QStringLiteral("the supply is not identified"));
    return {};
}

QCoro::Task<SupplyResult> SingleSupply::applySetpoint(Setpoint which, double value)
{
    return SingleSupplyTasks::setSetpoint(std::static_pointer_cast<SupplySession>(session_.shared_from_this()), which,
                                          value);
}

QCoro::Task<SupplyResult> SingleSupply::applyOutput(bool on)
{
    return SingleSupplyTasks::setOutput(std::static_pointer_cast<SupplySession>(session_.shared_from_this()), on);
}

QCoro::Task<SupplyResult> SingleSupply::allOutputsOff()
{
    if (!available() || !session_.identity().connected)
        return SingleSupplyTasks::nothing();
    return applyOutput(false);
}

QCoro::Task<QString> SingleSupply::send(QString command, QString parameter, int minLength, float timeout)
{
    return SingleSupplyTasks::send(std::static_pointer_cast<SupplySession>(session_.shared_from_this()), command,
                                   parameter, minLength, timeout);
}
