#include "store/store_lock.h"

#include "store/store.h"

#include <QDir>

std::unique_ptr<QLockFile> LockFileInFolder(const QString& folder, const QString& fileName, LockInfo* holder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(fileName));
    // An instance may run for weeks: its lock is stale only once it is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (holder && lock->error() == QLockFile::LockFailedError) {
        holder->held = true;
        lock->getLockInfo(&holder->pid, &holder->host, &holder->application);
    }
    return nullptr;
}

StoreLockResult LockStoreFolder(const QString& folder)
{
    StoreLockResult result;
    LockInfo holder;
    result.lock = LockFileInFolder(folder, QLatin1String(StoreLockFileName), &holder);
    if (result.lock || !holder.held)
        return result;
    const QString store = QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(StoreFileName)));
    result.heldElsewhere =
        QStringLiteral("%1: the store is in use by another running instance (%2, process %3 on %4). "
                       "Close that instance first.")
            .arg(store, holder.application.isEmpty() ? QStringLiteral("KRN Control") : holder.application,
                 QString::number(holder.pid),
                 holder.host.isEmpty() ? QStringLiteral("this computer") : holder.host);
    return result;
}
