#include "service/systemd_notify.h"

#include <systemd/sd-daemon.h>

namespace SystemdNotify {
void ready()
{
    sd_notify(0, "READY=1");
}

void reloading()
{
    sd_notify(0, "RELOADING=1");
}

void stopping()
{
    sd_notify(0, "STOPPING=1");
}

quint64 watchdogUsec()
{
    uint64_t usec = 0;
    return sd_watchdog_enabled(0, &usec) > 0 ? usec : 0;
}

void watchdog()
{
    // WATCHDOG_USEC (and WATCHDOG_PID, when set, naming this process) says
    // the unit has a watchdog; read once.
    static const bool enabled = [] {
        uint64_t usec = 0;
        return sd_watchdog_enabled(0, &usec) > 0;
    }();
    if (enabled)
        sd_notify(0, "WATCHDOG=1");
}
} // namespace SystemdNotify
