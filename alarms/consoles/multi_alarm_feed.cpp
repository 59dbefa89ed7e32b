#include "alarms/consoles/multi_alarm_feed.h"

#include <cmath>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "multi/session/multi_session.h"

namespace {

QCoro::Task<void> SlotOutputOff(std::shared_ptr<MultiSession> session, int slot)
{
    if (session->SupplySlots[size_t(slot)].Connect)
        co_await session->SendOutput(slot, false);
}

QCoro::Task<void> EveryOutputOff(std::shared_ptr<MultiSession> session)
{
    co_await session->AllOutputsOff();
}

} // namespace

MultiAlarmFeed::MultiAlarmFeed(std::shared_ptr<MultiSession> session, AlarmEngine& engine, QObject* parent)
    : QObject(parent), session_(session), engine_(&engine)
{
    for (int i = 0; i < MaxSupplies; ++i) {
        handles_[size_t(i)] = engine.supply(SlotSupplyName(i));
        setVolts_[size_t(i)] = AlarmEngine::Unknown;
        setAmps_[size_t(i)] = AlarmEngine::Unknown;
    }
    connect(session.get(), &MultiSession::rosterLoaded, this, &MultiAlarmFeed::rosterLoaded);
    connect(session.get(), &MultiSession::slotPolled, this, &MultiAlarmFeed::polled);
    connect(session.get(), &MultiSession::setpointSent, this, &MultiAlarmFeed::setpointSent);
    engine.addActions(this, this);
}

void MultiAlarmFeed::rosterLoaded()
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s || !engine_)
        return;
    // What "GALL" found is what each output is meant to be.
    for (int i = 0; i < MaxSupplies; ++i) {
        const SupplySlot& slot = s->SupplySlots[size_t(i)];
        const bool on = s->settings(i).output == 1;
        lastOutputOn_[size_t(i)] = on;
        if (slot.Connect && slot.RatedV > 0)
            engine_->setOutputIntent(handles_[size_t(i)], on);
    }
}

void MultiAlarmFeed::polled(int i)
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s || !engine_ || i < 0 || i >= MaxSupplies)
        return;
    const SupplySlot& slot = s->SupplySlots[size_t(i)];
    const int h = handles_[size_t(i)];
    const bool on = s->settings(i).output == 1;
    if (on != lastOutputOn_[size_t(i)]) {
        lastOutputOn_[size_t(i)] = on;
        engine_->setOutputIntent(h, on);
    }
    engine_->setSetpoint(h, setVolts_[size_t(i)], setAmps_[size_t(i)]);
    const MultiSample sample = slot.Samples[0];
    // -1 marks a pass without a reading (-2 would be no pass at all).
    const bool ok = sample.voltage >= 0;
    // At the precision the panel shows (0.01 V, 0.001 A).
    engine_->reading(h, BenchNowMs(), ok, std::round(double(sample.voltage) * 100) / 100,
                     std::round(double(sample.current) * 1000) / 1000);
}

void MultiAlarmFeed::setpointSent(int slot, int index, float value)
{
    if (slot < 0 || slot >= MaxSupplies || value < 0)
        return;
    if (index == 0)
        setVolts_[size_t(slot)] = double(value);
    else if (index == 1)
        setAmps_[size_t(slot)] = double(value);
}

void MultiAlarmFeed::switchOutputOff(const QString& supply)
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s)
        return;
    for (int i = 0; i < MaxSupplies; ++i)
        if (supply == SlotSupplyName(i)) {
            s->launch(SlotOutputOff(s, i));
            return;
        }
}

void MultiAlarmFeed::switchAllOutputsOff()
{
    if (const std::shared_ptr<MultiSession> s = session_.lock())
        s->launch(EveryOutputOff(s));
}
