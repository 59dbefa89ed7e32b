#include "common/atomic_save.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// A temporary younger than this may belong to a save still in flight.
constexpr qint64 StaleAfterSeconds = 10;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The reason of a failed write: the device's, or the system's when the
// device kept none.
QString writeReason(const QSaveFile& file, int error)
{
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    if (error != 0)
        return systemReason(error);
    return QStringLiteral("the file could not be written whole");
}

} // namespace

int RemoveStaleSaveTemporaries(const QString& path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString name = target.fileName();
    if (name.isEmpty())
        return 0;
    const QRegularExpression form(QStringLiteral("^%1\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])[A-Za-z]{6}$")
                                      .arg(QRegularExpression::escape(name)));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-StaleAfterSeconds);
    int removed = 0;
    const QFileInfoList entries =
        folder.entryInfoList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!form.match(entry.fileName()).hasMatch() || entry.lastModified().toUTC() > before)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Left-overs of a killed save take room the new file may need.
    RemoveStaleSaveTemporaries(path);
    QSaveFile file(path);
    // No fallback to writing the target in place: that would empty it first.
    file.setDirectWriteFallback(false);
    // Unbuffered: every write reaches the system at once, so its error is
    // seen here. A buffered save only fails in commit(), which then still
    // puts the short temporary in the target's place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        errno = 0;
        // A short write is retried: the next one fails with the reason.
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            *reason = writeReason(file, errno);
            file.cancelWriting();
            return false;
        }
        data += written;
        left -= written;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *reason = writeReason(file, errno);
        file.cancelWriting();
        return false;
    }
    // The data must be on the disk before the rename; commit() ignores a
    // failed sync.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        if (error != EINVAL && error != EROFS) {
            *reason = systemReason(error);
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit() || file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    return true;
}
