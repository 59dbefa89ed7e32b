#include "single/console_alarms.h"

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "single/link_state_view.h"
#include "single/mainfrm.h"
#include "single/session/single_alarm_feed.h"
#include "single/session/single_console.h"

void AttachConsoleAlarms(MainFrm* console, AlarmEngine& engine)
{
    SingleConsole& model = console->model();
    model.attachAlarms(engine);
    new SingleLinkStateView(console, engine, model.alarmFeed()->supplyHandle());
}
