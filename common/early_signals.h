#pragma once
// Termination (SIGINT, SIGTERM) and reload (SIGHUP) signals caught from the
// first line of main. A signal that arrives while the program still starts
// (key derivation, the window, the remote interfaces) waits as one byte in a
// socket pair until the program's own handling reads it, instead of killing
// a half-started program. A second termination signal before the program
// has ended ends the process at once (exit 1): a stuck shut-down must not
// keep the bench.
namespace EarlySignals {
// Catches SIGINT and SIGTERM, and SIGHUP too with `withHangUp`; another call
// only adds SIGHUP when asked. False when the socket pair cannot be made
// (the signals keep their default action).
bool install(bool withHangUp = false);
// The reading end, one byte per signal: 'T' for SIGINT/SIGTERM, 'H' for
// SIGHUP. -1 before install().
int fd();
// Reads the next byte from fd(); 0 when none is there.
char take();
} // namespace EarlySignals
