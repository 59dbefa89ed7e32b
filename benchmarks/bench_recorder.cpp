// The recorder's costs, printed as figures (never a pass or fail):
//   1. processor time of recording 32 supplies at the fastest pass (one
//      supply every 125 ms: a 4 s pass) and at a 1 s pass, above the same
//      bench not recording (goal <= 0.3 % of one core);
//   2. bytes on disk per reading, tiers included (goal <= 32), for a
//      synthetic day at one reading a second and at a 4 s pass;
//   3. krn-record export of one supply-day (goal <= 1 s) and the whole
//      range's tier query of one supply (goal <= 20 ms), after one day and
//      after a week of 32 supplies (about 19 M readings), written by
//      krn-record-synth through the recorder's writer (the first day one
//      flush a second as the recorder does it, the other six in 10 s flushes).
//
//   bench_recorder [--cpu-seconds S] [--runs N] [--skip-cpu] [--skip-week]
// Defaults: 20 s per CPU measurement, 3 runs; medians are printed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchmarks/process_figures.h"
#include "common/bench_events.h"
#include "record/record_reader.h"
#include "record/record_schema.h"
#include "record/recorder.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Percent of one core this process used while a bench of 32 supplies
// reported a reading every `spacingMs`, recording or not.
double benchCpuPercent(int seconds, int spacingMs, bool recording)
{
    QTemporaryDir dir;
    BenchEvents hub;
    std::unique_ptr<Recorder> recorder;
    if (recording) {
        recorder = std::make_unique<Recorder>(RecorderSettings{dir.path(), QStringLiteral("bench"), {}});
        recorder->attach(&hub);
    }
    int slot = 0;
    qint64 k = 0;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++k;
        hub.reportReading(SupplyReading{SlotSupplyName(slot), BenchNowMs(), 12 + (k % 50) / 100.0, 1.5, true});
        slot = (slot + 1) % 32;
    });
    poll.start(spacingMs);
    QEventLoop loop;
    const double cpu0 = ProcessCpuSecondsNow();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = ProcessCpuSecondsNow() - cpu0;
    const double percent = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
    if (recorder)
        recorder->stop();
    return percent;
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

qint64 readingCount(const QString& folder)
{
    qint64 n = 0;
    for (const QString& path : DayFilesIn(folder)) {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        Statement s(db, QStringLiteral("SELECT COUNT(*) FROM readings"));
        if (s.step() == Statement::Step::Row)
            n += s.columnInt64(0);
    }
    return n;
}

bool synthesize(const QString& folder, const QDate& first, int days, int periodMs, int flushSeconds = 1)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(KRN_RECORD_SYNTH), {folder, QStringLiteral("--first-day"), first.toString(Qt::ISODate),
                                               QStringLiteral("--days"), QString::number(days),
                                               QStringLiteral("--period-ms"), QString::number(periodMs),
                                               QStringLiteral("--flush-seconds"), QString::number(flushSeconds)});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// Seconds krn-record takes to export one supply's day to a file.
double exportSeconds(const QString& folder, const QDate& day, qint64* lines)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("day.csv"));
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral(KRN_RECORD_TOOL),
            {QStringLiteral("export"), folder, QStringLiteral("--supply"), QStringLiteral("slot-05"), QStringLiteral("--from"),
             day.startOfDay().toString(Qt::ISODateWithMs), QStringLiteral("--to"),
             day.addDays(1).startOfDay().addMSecs(-1).toString(Qt::ISODateWithMs), QStringLiteral("-o"), file});
    p.waitForFinished(-1);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    QFile f(file);
    *lines = 0;
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            f.readLine();
            ++*lines;
        }
    return seconds;
}

void printRange(const QString& folder, const QDate& first, int days)
{
    const qint64 bytes = folderBytes(folder);
    const qint64 readings = readingCount(folder);
    std::printf("  %d day(s): %lld readings, %.1f MB, %.1f bytes a reading (tiers included)\n", days,
                (long long)readings, bytes / 1e6, double(bytes) / double(std::max<qint64>(readings, 1)));
    std::vector<double> exports;
    qint64 lines = 0;
    for (int i = 0; i < 5; ++i)
        exports.push_back(exportSeconds(folder, first.addDays(days - 1), &lines));
    std::printf("  krn-record export of one supply-day (%lld lines): median %.3f s of 5\n", (long long)lines,
                median(exports));
    const RecordReader reader(folder);
    const qint64 from = LocalDayStartMs(first);
    const qint64 to = LocalDayStartMs(first.addDays(days)) - 1;
    for (int tier : TierSeconds) {
        std::vector<double> ms;
        qsizetype windows = 0;
        for (int i = 0; i < 21; ++i) {
            QList<TierWindow> out;
            QElapsedTimer t;
            t.start();
            reader.tiers(QStringLiteral("slot-05"), tier, from, to, out);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            windows = out.size();
        }
        std::printf("  tier query %4d s over the whole range, one supply (%lld windows): median %.2f ms of 21\n", tier,
                    (long long)windows, median(ms));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int seconds = 20, runs = 3;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--cpu-seconds"))
            seconds = std::max(args[i + 1].toInt(), 1);
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(args[i + 1].toInt(), 1);
    }

    if (!args.contains(QStringLiteral("--skip-cpu"))) {
        for (const int spacing : {125, 31}) {
            std::vector<double> with, without;
            for (int r = 0; r < runs; ++r) {
                without.push_back(benchCpuPercent(seconds, spacing, false));
                with.push_back(benchCpuPercent(seconds, spacing, true));
                std::printf("run %d, a reading every %d ms: %.3f %% of a core recording, %.3f %% not\n", r + 1,
                            spacing, with.back(), without.back());
            }
            std::printf("recording 32 supplies at a %.0f s pass costs %.3f %% of a core (median of %d runs of %d s)\n",
                        spacing * 32 / 1000.0, median(with) - median(without), runs, seconds);
        }
    }

    QTemporaryDir work;
    const QDate first = QDate::currentDate().addDays(-8);
    {
        const QString pass4 = work.filePath(QStringLiteral("pass4"));
        if (!synthesize(pass4, first, 1, 4000))
            return 1;
        const qint64 bytes = folderBytes(pass4);
        const qint64 readings = readingCount(pass4);
        std::printf("a day at a 4 s pass: %lld readings, %.1f MB, %.1f bytes a reading (tiers included)\n",
                    (long long)readings, bytes / 1e6, double(bytes) / double(std::max<qint64>(readings, 1)));
    }
    const QString week = work.filePath(QStringLiteral("week"));
    std::printf("synthetic bench of 32 supplies, one reading each a second:\n");
    if (!synthesize(week, first, 1, 1000))
        return 1;
    printRange(week, first, 1);
    if (args.contains(QStringLiteral("--skip-week")))
        return 0;
    // The other six days in 10 s flushes: the same rows, sooner.
    if (!synthesize(week, first.addDays(1), 6, 1000, 10))
        return 1;
    printRange(week, first, 7);
    return 0;
}
