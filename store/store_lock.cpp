#include "store/store_lock.h"

#include "store/store.h"

#include <QDir>

StoreLockResult LockStoreFolder(const QString& folder)
{
    StoreLockResult result;
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QLatin1String(StoreLockFileName)));
    // An instance may run for weeks: its lock is stale only once it is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        result.lock = std::move(lock);
        return result;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return result;
    qint64 pid = 0;
    QString host;
    QString application;
    lock->getLockInfo(&pid, &host, &application);
    const QString store = QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(StoreFileName)));
    result.heldElsewhere =
        QStringLiteral("%1: the store is in use by another running instance (%2, process %3 on %4). "
                       "Close that instance first.")
            .arg(store, application.isEmpty() ? QStringLiteral("KRN Control") : application, QString::number(pid),
                 host.isEmpty() ? QStringLiteral("this computer") : host);
    return result;
}
