#pragma once
// Shared by the store tests: a store folder in a temporary directory.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "store/store.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Runs a script in the sqlcipher command-line shell on a file; returns its
// standard output, or a text starting "shell failed" on error.
inline QString RunSqlcipherShell(const QString& path, const QString& script)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    if (!shell.waitForStarted())
        return QStringLiteral("shell failed: not started");
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(30000);
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    if (shell.exitCode() != 0 || !err.isEmpty())
        return QStringLiteral("shell failed: ") + err;
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// For its lifetime, file permission bits apply to this thread even when it
// runs as root: the capabilities that override them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER) leave the effective set and come back
// at the end. Without root there is nothing to drop.
class PermissionChecksForRoot {
public:
    PermissionChecksForRoot()
    {
        if (geteuid() != 0)
            return;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionChecksForRoot()
    {
        if (dropped_)
            syscall(SYS_capset, &header_, saved_);
    }
    PermissionChecksForRoot(const PermissionChecksForRoot&) = delete;
    PermissionChecksForRoot& operator=(const PermissionChecksForRoot&) = delete;

    // Permission bits are in force now.
    bool ok() const { return geteuid() != 0 || dropped_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};
