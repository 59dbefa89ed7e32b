#pragma once
// Shared by the store tests: a store folder in a temporary directory.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "store/store.h"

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
