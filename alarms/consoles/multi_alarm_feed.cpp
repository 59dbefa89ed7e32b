#include "alarms/consoles/multi_alarm_feed.h"

#include <cmath>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "multi/session/multi_session.h"
#include "multi/session/slot_supply.h"

namespace {

QCoro::Task<void> SlotOutputOff(std::shared_ptr<MultiSession> session, int slot, QPointer<AlarmEngine> engine,
                                int handle)
{
    const bool ok = co_await session->SendOutput(slot, false);
    if (engine)
        engine->outputOffAnswered(handle, ok, BenchNowMs());
}

QCoro::Task<void> EveryOutputOff(std::shared_ptr<MultiSession> session, QPointer<AlarmEngine> engine,
                                 QList<int> slotIndexes, QList<int> handles)
{
    const QStringList failed = co_await session->AllOutputsOff();
    if (!engine)
        co_return;
    for (qsizetype k = 0; k < slotIndexes.size(); ++k) {
        const SupplySlot& s = session->slot(slotIndexes[k]);
        const QString id = s.ID.isEmpty() ? SlotId(slotIndexes[k]) : s.ID;
        engine->outputOffAnswered(handles[k], !failed.contains(id) && session->settings(slotIndexes[k]).output == 0,
                                  BenchNowMs());
    }
}

// A setpoint as the panel shows it (0.01 V, 0.001 A); unknown as -1.
double SetpointValue(float value, double steps)
{
    return value < 0 ? AlarmEngine::Unknown : std::round(double(value) * steps) / steps;
}

} // namespace

MultiAlarmFeed::MultiAlarmFeed(std::shared_ptr<MultiSession> session, AlarmEngine& engine, QObject* parent)
    : QObject(parent), session_(session), engine_(&engine)
{
    for (int i = 0; i < MaxSupplies; ++i)
        handles_[size_t(i)] = engine.supply(SlotSupplyName(i));
    connect(session.get(), &MultiSession::rosterLoaded, this, &MultiAlarmFeed::rosterLoaded);
    connect(session.get(), &MultiSession::slotPolled, this, &MultiAlarmFeed::polled);
    engine.addActions(this, this);
}

void MultiAlarmFeed::rosterLoaded()
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s || !engine_)
        return;
    // What "GALL" found is what each output is meant to be.
    for (int i = 0; i < MaxSupplies; ++i) {
        const SupplySlot& slot = s->slot(i);
        const bool on = s->settings(i).output == 1;
        lastOutputOn_[size_t(i)] = on;
        if (!slot.Connect)
            // Out of the roster: its alarms end.
            engine_->supplyRemoved(handles_[size_t(i)], BenchNowMs());
        else if (slot.RatedV > 0)
            engine_->setOutputIntent(handles_[size_t(i)], on);
    }
}

void MultiAlarmFeed::polled(int i)
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s || !engine_ || i < 0 || i >= MaxSupplies)
        return;
    const SupplySlot& slot = s->slot(i);
    const int h = handles_[size_t(i)];
    const bool on = s->settings(i).output == 1;
    if (on != lastOutputOn_[size_t(i)]) {
        lastOutputOn_[size_t(i)] = on;
        engine_->setOutputIntent(h, on);
    }
    // The setpoints identified, then those sent.
    engine_->setSetpoint(h, SetpointValue(s->settings(i).volts, 100), SetpointValue(s->settings(i).amps, 1000));
    engine_->setSetpointMoving(h, s->supply(i).setpointMoving());
    const MultiSample sample = slot.Samples[0];
    // -1 marks a pass without a reading (-2 would be no pass at all).
    const bool ok = sample.voltage >= 0;
    // At the precision the panel shows (0.01 V, 0.001 A).
    engine_->reading(h, BenchNowMs(), ok, std::round(double(sample.voltage) * 100) / 100,
                     std::round(double(sample.current) * 1000) / 1000);
}

bool MultiAlarmFeed::switchOutputOff(const QString& supply)
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s)
        return false;
    for (int i = 0; i < MaxSupplies; ++i)
        if (supply == SlotSupplyName(i)) {
            if (!s->slot(i).Connect)
                return false;
            s->launch(SlotOutputOff(s, i, engine_, handles_[size_t(i)]));
            return true;
        }
    return false;
}

QStringList MultiAlarmFeed::switchAllOutputsOff()
{
    const std::shared_ptr<MultiSession> s = session_.lock();
    if (!s)
        return {};
    QStringList names;
    QList<int> slotIndexes;
    QList<int> handles;
    for (int i = 0; i < MaxSupplies; ++i)
        if (s->slot(i).Connect) {
            names << SlotSupplyName(i);
            slotIndexes << i;
            handles << handles_[size_t(i)];
        }
    s->launch(EveryOutputOff(s, engine_, slotIndexes, handles));
    return names;
}
