#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

// File name of the lock beside the store file.
inline constexpr char StoreLockFileName[] = "KRN.DB.lock";

struct StoreLockResult {
    // Held while it lives; null when the folder could not be locked.
    std::unique_ptr<QLockFile> lock;
    // Set when another running instance holds the lock: names the store
    // and that process. Empty when the lock could not be made for another
    // reason (e.g. the folder is not writable), which opening the store
    // then reports in its own words.
    QString heldElsewhere;
};

// Locks the store folder for this process, so two instances never work on
// one store (the one closed last would write its old state over the
// other's). A lock left by a process that is no longer running (killed) is
// taken over; a lock never goes stale by age alone. Touches nothing else in
// the folder.
StoreLockResult LockStoreFolder(const QString& folder);

// The holder of a lock that could not be taken.
struct LockInfo {
    bool held = false; // a running process holds it
    qint64 pid = 0;
    QString host;
    QString application;
};

// Takes the lock file `fileName` in `folder` (stale only once its holder
// has gone). Null when it cannot be had; `holder` then says whether a
// running process holds it, and which.
std::unique_ptr<QLockFile> LockFileInFolder(const QString& folder, const QString& fileName, LockInfo* holder);
