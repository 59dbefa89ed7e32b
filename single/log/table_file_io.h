#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Files of the table actions on disk, without widgets.

// The most a table file is read of: far more than a full log (about 40 KB);
// anything beyond cannot hold rows that fit the tables anyway.
inline constexpr qint64 MaxTableFileBytes = 4 * 1024 * 1024;

// Writes `bytes` to `path` atomically: the old file stays as it was until the
// new one is complete. On failure returns false and the reason.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason);

// The first MaxTableFileBytes of the file, or nullopt and the reason.
std::optional<QByteArray> ReadTableFileBytes(const QString& path, QString* reason);
