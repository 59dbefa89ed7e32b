#pragma once
#include <QtGlobal>

// Tells systemd about the service when it runs as a Type=notify unit; does
// nothing otherwise (no NOTIFY_SOCKET in the environment).
namespace SystemdNotify {
// The unit's watchdog time-out in microseconds (WatchdogSec), 0 without one.
quint64 watchdogUsec();
void ready();
void reloading();
void stopping();
// One pet of the watchdog; only when WATCHDOG_USEC is set for this process.
void watchdog();
} // namespace SystemdNotify
