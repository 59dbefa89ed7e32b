// krn-record-synth: fills a recording folder with synthetic days of a
// bench through the recorder's own writer.
//   krn-record-synth DIR [--first-day YYYY-MM-DD] [--days N] [--supplies N] [--period-ms MS]
//                        [--flush-seconds S]
// Defaults: from 7 days before today, 7 days, 32 supplies, one reading of
// each supply every 1000 ms (slot k answers k x 30 ms into each pass), a
// flush every second of bench time as the recorder does it (more seconds a
// flush write the same rows in fewer transactions, for a quicker week).
// Values drift slowly with a little noise; one poll in 500 gets no reply;
// every supply has a setpoint event each hour.
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

#include "common/bench_events.h"
#include "record/record_schema.h"
#include "record/record_writer.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fputs("usage: krn-record-synth DIR [--first-day YYYY-MM-DD] [--days N] [--supplies N] [--period-ms MS]"
                   " [--flush-seconds S]\n",
                   stderr);
        return 2;
    }
    const QString folder = args[1];
    QDate first = QDate::currentDate().addDays(-7);
    int days = 7, supplies = 32;
    qint64 periodMs = 1000;
    qint64 flushMs = 1000;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--first-day"))
            first = QDate::fromString(args[i + 1], Qt::ISODate);
        else if (args[i] == QLatin1String("--days"))
            days = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--supplies"))
            supplies = std::clamp(args[i + 1].toInt(), 1, 99);
        else if (args[i] == QLatin1String("--flush-seconds"))
            flushMs = std::max<qint64>(args[i + 1].toLongLong(), 1) * 1000;
        else if (args[i] == QLatin1String("--period-ms"))
            periodMs = std::max<qint64>(args[i + 1].toLongLong(), 100);
    }
    if (!first.isValid() || days < 1) {
        std::fputs("krn-record-synth: bad --first-day or --days\n", stderr);
        return 2;
    }
    RecordWriter writer(folder, QStringLiteral("synthetic"));
    QRandomGenerator rng(1234);
    for (int s = 0; s < supplies; ++s)
        writer.describe({SlotSupplyName(s), QStringLiteral("192.168.1.%1:4001").arg(10 + s),
                         QStringLiteral("rack %1").arg(s / 8 + 1), QStringLiteral("soak %1").arg(s), 36, 2.2});
    const qint64 start = LocalDayStartMs(first);
    const qint64 end = LocalDayStartMs(first.addDays(days));
    QElapsedTimer wall;
    wall.start();
    qint64 readings = 0;
    qint64 nextFlush = start + flushMs;
    for (qint64 pass = start; pass < end; pass += periodMs) {
        for (int s = 0; s < supplies; ++s) {
            const qint64 t = pass + s * std::min<qint64>(30, periodMs / supplies);
            const double hours = double(t - start) / 3.6e6;
            const double volts = std::round((12 + s * 0.5 + std::sin(hours + s) * 0.8 + rng.bounded(5) / 100.0) * 100) / 100;
            const double amps = std::round((1 + s * 0.03 + std::cos(hours / 3 + s) * 0.2 + rng.bounded(4) / 1000.0) * 1000) / 1000;
            const bool ok = rng.bounded(500) != 0;
            writer.addReading(SupplyReading{SlotSupplyName(s), t, ok ? volts : -1, ok ? amps : -1, ok});
            if ((t - start) % 3600000 < periodMs && s % 4 == 0)
                writer.addEvent({SlotSupplyName(s), t, QStringLiteral("setpoint"), QStringLiteral("volts=%1").arg(volts)});
            ++readings;
        }
        if (pass + periodMs >= nextFlush) {
            if (StoreResult r = writer.flush(); !r) {
                std::fprintf(stderr, "krn-record-synth: %s\n", qPrintable(r.error));
                return 1;
            }
            nextFlush += flushMs;
        }
    }
    if (StoreResult r = writer.close(); !r) {
        std::fprintf(stderr, "krn-record-synth: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%lld readings of %d supplies over %d day(s) written in %.1f s (%.2f us a reading)\n",
                (long long)readings, supplies, days, wall.elapsed() / 1000.0, wall.elapsed() * 1000.0 / double(readings));
    return 0;
}
