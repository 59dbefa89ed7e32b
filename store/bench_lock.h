#pragma once
#include <QString>

#include "store/store_lock.h"

// File name of the lock that marks the bench's owner, beside the store file.
// The bench service holds it for as long as it runs the bench; the GUI's
// multi-supply console looks at it before it reaches for the bench's port.
inline constexpr char BenchLockFileName[] = "KRN.bench.lock";

// File name of the lock that marks the owner of the single-supply console's
// supply, beside the store file: the GUI's single console while it is open,
// or the bench service run with --single.
inline constexpr char SingleSupplyLockFileName[] = "KRN.single.lock";

// Takes the bench lock in the store folder for this process. A lock left by
// a process that is no longer running is taken over.
StoreLockResult LockBench(const QString& folder);

// Who holds the bench in this folder, in plain words; empty when nobody
// running does (the lock is free or its holder has gone). Takes nothing.
QString BenchHolder(const QString& folder);

// Takes the single supply's lock in the store folder for this process; a
// lock left by a process that has gone is taken over. When another running
// process holds it, heldElsewhere says which, in plain words.
StoreLockResult LockSingleSupply(const QString& folder);
