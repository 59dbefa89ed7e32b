#include "single/session/single_alarm_feed.h"

#include <cmath>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "link/command_set.h"
#include "single/session/single_supply.h"
#include "single/session/supply_session.h"

namespace {

QCoro::Task<void> OutputOff(std::shared_ptr<SupplySession> session, QPointer<AlarmEngine> engine, int handle)
{
    const bool ok = co_await session->SwitchOutputOff();
    if (engine)
        engine->outputOffAnswered(handle, ok, BenchNowMs());
}

// A decoded field at the precision the supply sends it (0.01 V, 0.001 A).
double Rounded(float value, double steps)
{
    return std::round(double(value) * steps) / steps;
}

} // namespace

SingleAlarmFeed::SingleAlarmFeed(std::shared_ptr<SupplySession> session, AlarmEngine& engine, QObject* parent)
    : QObject(parent), session_(session), engine_(&engine), handle_(engine.supply(SingleSupplyName()))
{
    lastOutputOn_ = session->identity().outputOn;
    connect(session.get(), &SupplySession::readoutChanged, this, &SingleAlarmFeed::polled);
    connect(session.get(), &SupplySession::identified, this, &SingleAlarmFeed::identified);
    engine.addActions(this, this);
}

void SingleAlarmFeed::polled()
{
    const std::shared_ptr<SupplySession> s = session_.lock();
    if (!s || !engine_)
        return;
    const SupplyIdentity& id = s->identity();
    // Only the program changes the output between identifications: the
    // operator's switch, a step, a safety action.
    if (id.outputOn != lastOutputOn_) {
        lastOutputOn_ = id.outputOn;
        engine_->setOutputIntent(handle_, id.outputOn);
    }
    const int preset = s->presetIndex().toInt();
    if (id.connected && preset >= 0 && preset <= 2)
        engine_->setSetpoint(handle_, Rounded(id.presetTable[preset][0], 100), Rounded(id.presetTable[preset][1], 1000));
    else
        engine_->setSetpoint(handle_, AlarmEngine::Unknown, AlarmEngine::Unknown);
    engine_->setSetpointMoving(handle_, s->supply().setpointMoving());
    const GetdReading r = DecodeGetd(s->lastReply());
    const bool ok = IsGoodGetd(s->lastReply()) && r.valid;
    engine_->reading(handle_, BenchNowMs(), ok, ok ? Rounded(r.volts, 100) : -1, ok ? Rounded(r.amps, 1000) : -1);
}

void SingleAlarmFeed::identified(bool ok)
{
    const std::shared_ptr<SupplySession> s = session_.lock();
    if (!s || !engine_)
        return;
    engine_->identification(handle_, ok, BenchNowMs());
    if (!ok)
        return;
    const bool on = s->identity().outputOn;
    lastOutputOn_ = on;
    // The first identification tells what the output is meant to be; a
    // later one (after an outage) tells what the supply came back with.
    if (!engine_->outputIntentKnown(handle_))
        engine_->setOutputIntent(handle_, on);
    else
        engine_->observeOutput(handle_, on);
}

bool SingleAlarmFeed::switchOutputOff(const QString& supply)
{
    const std::shared_ptr<SupplySession> s = session_.lock();
    if (supply != SingleSupplyName() || !s)
        return false;
    s->launch(OutputOff(s, engine_, handle_));
    return true;
}

QStringList SingleAlarmFeed::switchAllOutputsOff()
{
    if (!switchOutputOff(SingleSupplyName()))
        return {};
    return {SingleSupplyName()};
}
