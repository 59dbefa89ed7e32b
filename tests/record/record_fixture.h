#pragma once
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

#include "common/bench_events.h"
#include "record/record_writer.h"
#include "record/recorder.h"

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

// A recorder on the hub whose folder cannot be made yet: a file stands
// where the folder should be, until unblock().
struct BlockedRecording {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("recordings"));
    bool blocked = QFile(folder).open(QIODevice::WriteOnly);
    BenchEvents hub;
    // Retries often: a test waits for the retry after unblock(), not 10 s.
    Recorder recorder{{folder, QStringLiteral("b"), {}, 500}};

    BlockedRecording() { recorder.attach(&hub); }
    bool unblock() { return QFile::remove(folder); }
};
