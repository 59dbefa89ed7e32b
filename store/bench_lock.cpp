#include "store/bench_lock.h"

#include <QDir>
#include <QFileInfo>

StoreLockResult LockBench(const QString& folder)
{
    StoreLockResult result;
    LockInfo holder;
    result.lock = LockFileInFolder(folder, QLatin1String(BenchLockFileName), &holder);
    if (!result.lock && holder.held)
        result.heldElsewhere = QStringLiteral("%1: the bench is run by another process (%2, process %3).")
                                   .arg(QDir::toNativeSeparators(folder), holder.application)
                                   .arg(holder.pid);
    return result;
}

QString BenchHolder(const QString& folder)
{
    // A holder keeps its lock file for as long as it holds it: with no file
    // nobody does, and nothing is written (the main window asks every few
    // seconds).
    if (!QFileInfo::exists(QDir(folder).filePath(QLatin1String(BenchLockFileName))))
        return QString();
    LockInfo holder;
    // Taking the lock for a moment is the one reliable test that its holder
    // has gone; it is let go again at once.
    if (LockFileInFolder(folder, QLatin1String(BenchLockFileName), &holder) || !holder.held)
        return QString();
    return QStringLiteral("The bench of this store is run by the bench service (%1, process %2): it polls and "
                          "records the supplies, so this console cannot reach them. Stop the service to use the "
                          "console here.")
        .arg(holder.application)
        .arg(holder.pid);
}

StoreLockResult LockSingleSupply(const QString& folder)
{
    StoreLockResult result;
    LockInfo holder;
    result.lock = LockFileInFolder(folder, QLatin1String(SingleSupplyLockFileName), &holder);
    if (!result.lock && holder.held)
        result.heldElsewhere =
            QStringLiteral("%1: the single-supply console's supply is run by another process (%2, process %3). "
                           "Close that console or stop that service to run it here.")
                .arg(QDir::toNativeSeparators(folder), holder.application)
                .arg(holder.pid);
    return result;
}
