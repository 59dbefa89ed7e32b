#include "single/session/single_console.h"

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "single/session/data_logger.h"
#include "single/session/single_alarm_feed.h"
#include "single/session/single_supply.h"
#include "single/session/step_runner.h"
#include "single/session/supply_descriptions.h"
#include "single/session/waveform_program.h"

SingleConsole::SingleConsole(Store& store, SharedState& shared, ClosingSignal* closing, QObject* parent)
    : QObject(parent), session_(SupplySession::create(store, shared, closing))
{
    // In this order: the poll tick asks the step runner before the waveform.
    dataLogger_ = new DataLogger(session_, this);
    steps_ = new StepRunner(session_, store, this);
    waveform_ = new WaveformProgram(session_, this);
    descriptions_ = new SupplyDescriptions(store, this);
}

SingleConsole::~SingleConsole()
{
    session_->abandon();
}

SingleSupply& SingleConsole::supply()
{
    return session_->supply();
}

void SingleConsole::attachAlarms(AlarmEngine& engine)
{
    if (engine_ || feed_)
        return;
    engine_ = &engine;
    // Before the feed takes the engine's actions: the program stops first,
    // so no step switches the output on again behind the safety action.
    connect(&engine, &AlarmEngine::alarmRaised, this, &SingleConsole::alarmRaised);
    feed_ = new SingleAlarmFeed(session_, engine, this);
}

void SingleConsole::alarmRaised(int id)
{
    const Alarm* a = engine_ ? engine_->alarm(id) : nullptr;
    if (!a || a->rule.action == AlarmAction::Notify)
        return;
    if (a->rule.action == AlarmAction::OutputOff && a->supply != SingleSupplyName())
        return;
    if (!steps_->isRunning())
        return;
    steps_->stop();
    emit stepProgramStoppedByAlarm(id);
}
