#include "single/console_alarms.h"

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "single/link_state_view.h"
#include "single/mainfrm.h"
#include "single/single_alarm_feed.h"
#include "single/steps/step_tab.h"

void AttachConsoleAlarms(MainFrm* console, AlarmEngine& engine)
{
    // A running step program would switch the output on again at its next
    // step: a safety action for this supply ends it first (nothing is sent).
    QObject::connect(&engine, &AlarmEngine::alarmRaised, console,
                     [console, engine = QPointer<AlarmEngine>(&engine)](int id) {
                         const Alarm* a = engine ? engine->alarm(id) : nullptr;
                         if (!a || a->rule.action == AlarmAction::Notify)
                             return;
                         if (a->rule.action == AlarmAction::OutputOff && a->supply != SingleSupplyName())
                             return;
                         if (console->stepTab && console->stepTab->isRunning())
                             console->stepTab->runStopClicked();
                     });
    auto* feed = new SingleAlarmFeed(console->sessionPtr(), engine, console);
    new SingleLinkStateView(console, engine, feed->supplyHandle());
}
