#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <iterator>

class Database;
struct StoreResult;

// One recording file holds one local day: "krn-YYYY-MM-DD.sqlite".
QString DayFileName(const QDate& day);
// The day a recording file name stands for; invalid for any other name.
QDate DayOfFileName(const QString& fileName);
// The recording files of a folder, oldest day first.
QStringList DayFilesIn(const QString& folder);
// The local day a time (ms since the epoch, UTC) falls on.
QDate LocalDayOf(qint64 timeMs);
// The local day's first and last millisecond.
qint64 LocalDayStartMs(const QDate& day);

// The tiers of min/avg/max rows kept beside the readings, in seconds: about
// a thousand windows chart a day, a week and a month. A window holds at
// least 15 readings at the slowest regular poll (a 4 s pass), so the tiers
// add little to the size of a day.
constexpr int TierSeconds[] = {60, 600, 3600};
constexpr int LongestTierSeconds = TierSeconds[std::size(TierSeconds) - 1];

// Status of a reading row.
constexpr int ReadingOk = 0;
constexpr int ReadingNoReply = 1;

// Creates the tables of a new recording file (a file that has them already
// is left as it is) and sets the connection up for writing.
StoreResult PrepareRecordingFile(Database& db, const QDate& day, const QString& bench);
