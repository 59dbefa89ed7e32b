#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

// How much of a recording folder to keep: files of the last `keepDays`
// days (0: no limit by age) and at most `maxBytes` in all (0: no limit by
// size). The oldest file goes first; the file being written never goes.
struct RecordRetention {
    int keepDays = 0;
    qint64 maxBytes = 0;
    bool limited() const { return keepDays > 0 || maxBytes > 0; }
};

// Removes the day files the retention no longer keeps (with their WAL and
// shared-memory files) and returns the paths removed.
QStringList ApplyRetention(const QString& folder, const RecordRetention& retention, const QString& openFile,
                           const QDate& today);
