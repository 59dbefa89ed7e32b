#pragma once
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

#include "common/bench_events.h"
#include "record/record_writer.h"

// Recording tests run in a zone with an offset and summer time, so a
// local day is not a UTC day.
inline void UseBerlinTime()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

// Local wall-clock time in Berlin as milliseconds since the epoch.
inline qint64 BerlinMs(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch();
}

inline SupplyReading Reading(const QString& supply, qint64 time, double volts, double amps, bool ok = true)
{
    return SupplyReading{supply, time, ok ? volts : -1, ok ? amps : -1, ok};
}

// A file where a recording folder should be: the folder cannot be made
// until the file goes.
inline bool BlockFolder(const QString& folder)
{
    QFile blocker(folder);
    return blocker.open(QIODevice::WriteOnly);
}
