#pragma once
#include <QString>
#include <QStringList>

// What krn-record info and check report about a recording folder.

// Files, supplies, first and last times, gaps and row counts, as lines.
// A day file that cannot be read gets a line saying why, and sets
// `unreadable`.
QStringList RecordingInfo(const QString& folder, bool* unreadable = nullptr);

struct RecordingCheck {
    QStringList lines;   // one per file, and one per fault found
    bool damaged = false;
};
// Runs SQLite's integrity check on every day file and compares every tier
// row with the readings it sums up.
RecordingCheck CheckRecording(const QString& folder);
// The same for one day file.
RecordingCheck CheckRecordingFile(const QString& path);
