#pragma once
#include "common/atomic_save.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Files of the table actions on disk, without widgets.

// The most a table file is read of: far more than a full log (about 40 KB);
// anything beyond cannot hold rows that fit the tables anyway.
inline constexpr qint64 MaxTableFileBytes = 4 * 1024 * 1024;

// The first MaxTableFileBytes of the file, or nullopt and the reason.
std::optional<QByteArray> ReadTableFileBytes(const QString& path, QString* reason);
