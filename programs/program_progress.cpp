#include "programs/program_progress.h"

#include <QDir>
#include <QFile>

#include "common/atomic_save.h"

QString ProgramProgressFile(const QString& storeFolder)
{
    return QDir(storeFolder).filePath(QStringLiteral("KRN.program.json"));
}

void KeepProgramProgress(const QString& file, const QString& text)
{
    QString reason;
    if (!SaveFileAtomically(file, text.toUtf8(), &reason))
        qWarning("program progress not kept in %s: %s", qPrintable(file), qPrintable(reason));
}

std::optional<QString> KeptProgramProgress(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.read(64 * 1024));
}
