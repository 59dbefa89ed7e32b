#pragma once

// Tells systemd about the service when it runs as a Type=notify unit; does
// nothing otherwise (no NOTIFY_SOCKET in the environment).
namespace SystemdNotify {
void ready();
void reloading();
void stopping();
// One pet of the watchdog; only when WATCHDOG_USEC is set for this process.
void watchdog();
} // namespace SystemdNotify
