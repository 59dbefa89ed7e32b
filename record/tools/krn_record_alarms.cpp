#include "krn_record_alarms.h"

#include <cstdio>
#include <limits>

#include "common/bench_events.h"
#include "record/alarm_load.h"
#include "record/record_reader.h"
#include "record/time_text.h"

int AlarmsCommand(const QStringList& args)
{
    const QString folder = args.value(0);
    qint64 from = std::numeric_limits<qint64>::min() / 4;
    qint64 to = std::numeric_limits<qint64>::max() / 4;
    bool openFrom = true;
    bool openTo = true;
    const qint64 now = BenchNowMs();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a != QLatin1String("--from") && a != QLatin1String("--to")) {
            std::fprintf(stderr, "krn-record: unknown argument %s\n"
                                 "usage: krn-record alarms DIR [--from T] [--to T]\n",
                         qPrintable(a));
            return 2;
        }
        const std::optional<qint64> t = i + 1 < args.size() ? ParseTimeArgument(args[++i], now) : std::nullopt;
        if (!t) {
            std::fprintf(stderr, "krn-record: %s needs a time (ISO 8601, now, or -2h)\n", qPrintable(a));
            return 2;
        }
        if (a == QLatin1String("--from")) {
            from = *t;
            openFrom = false;
        } else {
            to = *t;
            openTo = false;
        }
    }
    if (from > to) {
        std::fprintf(stderr, "krn-record: --from is after --to\n");
        return 2;
    }
    const RecordReader reader(folder);
    if (reader.files().isEmpty()) {
        std::fprintf(stderr, "krn-record: no recording files in %s\n", qPrintable(folder));
        return 1;
    }
    AlarmLoad load;
    if (const StoreResult r = ReadAlarmLoad(reader, from, to, openFrom, openTo, &load); !r) {
        std::fprintf(stderr, "krn-record: %s\n", qPrintable(r.error));
        return 1;
    }
    for (const QString& line : load.lines())
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    return 0;
}
