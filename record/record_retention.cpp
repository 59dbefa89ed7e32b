#include "record/record_retention.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "record/record_schema.h"

namespace {

qint64 sizeWithCompanions(const QString& path)
{
    qint64 size = QFileInfo(path).size();
    for (const char* suffix : {"-wal", "-shm"})
        size += QFileInfo(path + QLatin1String(suffix)).size();
    return size;
}

bool removeWithCompanions(const QString& path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return QFile::remove(path);
}

} // namespace

QStringList ApplyRetention(const QString& folder, const RecordRetention& retention, const QString& openFile,
                           const QDate& today)
{
    QStringList removed;
    if (!retention.limited())
        return removed;
    const QString open = openFile.isEmpty() ? QString() : QFileInfo(openFile).absoluteFilePath();
    QStringList files = DayFilesIn(folder); // oldest first
    qint64 total = 0;
    for (const QString& f : files)
        total += sizeWithCompanions(f);
    for (const QString& f : files) {
        if (QFileInfo(f).absoluteFilePath() == open)
            continue;
        const QDate day = DayOfFileName(QFileInfo(f).fileName());
        const bool tooOld = retention.keepDays > 0 && day.daysTo(today) >= retention.keepDays;
        const bool tooBig = retention.maxBytes > 0 && total > retention.maxBytes;
        if (!tooOld && !tooBig)
            break;
        const qint64 size = sizeWithCompanions(f);
        if (removeWithCompanions(f)) {
            total -= size;
            removed.append(f);
        }
    }
    return removed;
}
