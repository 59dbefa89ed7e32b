#include "single/console_alarms.h"

#include "single/link_state_view.h"
#include "single/mainfrm.h"
#include "single/single_alarm_feed.h"

void AttachConsoleAlarms(MainFrm* console, AlarmEngine& engine)
{
    auto* feed = new SingleAlarmFeed(console->sessionPtr(), engine, console);
    new SingleLinkStateView(console, engine, feed->supplyHandle());
}
