#include "common/file_names.h"

#include <QDir>

namespace {

qsizetype nameStart(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path);
    return p.lastIndexOf(u'/') + 1;
}

} // namespace

QString ForceExtension(const QString& path, const QString& extension)
{
    const qsizetype point = path.indexOf(u'.', nameStart(path));
    const QString stem = point < 0 ? path : path.left(point);
    return stem + extension;
}

QString BareFileName(const QString& path)
{
    return path.mid(nameStart(path));
}

QString OverwriteQuestion(const QString& path)
{
    return QStringLiteral("File '%1' already exist. Overwrte it ?").arg(BareFileName(path));
}
