#pragma once
#include <QStringList>

// The machine's local IPv4 addresses, one per interface that is up (its first
// IPv4 address). Network interfaces come first and loopback last, so the
// first entry is a real network when there is one and a supply simulated on
// this machine can still be reached.
QStringList LocalIpv4Addresses();
