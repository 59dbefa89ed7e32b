// krn-record: looks at, checks and exports a recording folder (krn-record --help).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <limits>
#include <unistd.h>

#include "common/bench_events.h"
#include "common/command_line.h"
#include "record/csv_export.h"
#include "record/record_inspect.h"
#include "record/record_schema.h"
#include "record/time_text.h"
#include "krn_record_alarms.h"

namespace {

CommandLine RecordCommandLine()
{
    CommandLine line(QStringLiteral("krn-record"),
                     QStringLiteral("krn-record info DIR\n"
                                    "  or:  krn-record check DIR\n"
                                    "  or:  krn-record export DIR [options]\n"
                                    "  or:  krn-record alarms DIR [--from T] [--to T]"),
                     QStringLiteral("Looks at, checks and exports a recording folder (the day files krn-control and\n"
                                    "krn-benchd write). info: files, supplies, first and last time, gaps, rows.\n"
                                    "check: integrity and tiers against readings (exit 1 on damage). export: CSV.\n"
                                    "alarms: the alarm load (per 10 minutes, busiest rules and supplies, time in\n"
                                    "flood, mean time to acknowledge) between --from and --to."));
    line.takesArguments()
        .value(QStringLiteral("from"), QStringLiteral("T"),
               QStringLiteral("export from T, inclusive (default: the first reading)"))
        .value(QStringLiteral("to"), QStringLiteral("T"),
               QStringLiteral("export up to T, exclusive: day-by-day exports meet without repeating a reading "
                              "(default: the last reading)"))
        .value(QStringLiteral("supply"), QStringLiteral("S"),
               QStringLiteral("export this supply only: single, slot-03, slot-3 or 3 (repeatable)"))
        .flag(QStringLiteral("events"), QStringLiteral("export the events instead of the readings"))
        .value(QStringLiteral("output"), QStringLiteral("FILE"),
               QStringLiteral("write the CSV to FILE, whole or not at all, outside the recording folder "
                              "(default: stdout)"),
               QLatin1Char('o'));
    line.section(QStringLiteral("Times"),
                 QStringLiteral("T is ISO 8601 (2026-12-25T08:00, local unless it names an offset;\n"
                                "2026-12-25 is its local midnight), now, or relative: -2h, -30m, -1d, -1w."));
    line.section(QStringLiteral("Exit status"),
                 QStringLiteral("0 when done, 1 for a damaged recording or a file that cannot be read or\n"
                                "written, 2 for refused arguments."));
    return line;
}

void printLines(const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
}

// Whether writing `output` could replace a file of the recording: the
// output lies in the folder or below it (symbolic links followed).
bool insideFolder(const QString& output, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo out(output);
    QString path = out.exists() ? out.canonicalFilePath() : QString();
    if (path.isEmpty()) {
        const QString parent = QFileInfo(out.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return false;
        path = QDir(parent).filePath(out.fileName());
    }
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// A folder that is not there is an error, not an empty recording.
bool folderExists(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    std::fprintf(stderr, "krn-record: %s: %s\n", qPrintable(folder),
                 info.exists() ? "not a folder (give the recording folder)" : "no such folder");
    return false;
}

int exportCommand(const QString& folder, const CommandLine::Parsed& options)
{
    ExportRequest request;
    request.from = std::numeric_limits<qint64>::min() / 4;
    request.to = std::numeric_limits<qint64>::max() / 4;
    QString output;
    bool haveFrom = false, haveTo = false;
    const qint64 now = BenchNowMs();
    for (const auto& [name, value] : options.options) {
        if (name == QLatin1String("from") || name == QLatin1String("to")) {
            const std::optional<qint64> t = ParseTimeArgument(value, now);
            if (!t) {
                std::fprintf(stderr, "krn-record: --%s needs a time (ISO 8601, now, or -2h)\n", qPrintable(name));
                return 2;
            }
            if (name == QLatin1String("from")) {
                request.from = *t;
                haveFrom = true;
            } else {
                request.to = *t;
                haveTo = true;
            }
        } else if (name == QLatin1String("supply")) {
            request.supplies.append(value);
        } else if (name == QLatin1String("events")) {
            request.events = true;
        } else if (name == QLatin1String("output")) {
            output = value;
        }
    }
    if (haveFrom && haveTo && request.from >= request.to) {
        std::fprintf(stderr, "krn-record: --from must come before --to (the range is empty)\n");
        return 2;
    }
    // --to is exclusive; the reader's ranges are inclusive milliseconds.
    if (haveTo)
        request.to -= 1;
    if (!folderExists(folder))
        return 1;
    if (!output.isEmpty() && output != QLatin1String("-") && insideFolder(output, folder)) {
        std::fprintf(stderr, "krn-record: %s is inside the recording folder %s; write the export elsewhere\n",
                     qPrintable(output), qPrintable(folder));
        return 2;
    }
    const RecordReader reader(folder);
    if (reader.files().isEmpty()) {
        std::fprintf(stderr, "krn-record: no recording files in %s\n", qPrintable(folder));
        return 1;
    }
    if (!request.supplies.isEmpty()) {
        const QStringList recorded = reader.supplyNames();
        for (const QString& s : request.supplies) {
            if (recorded.contains(CanonicalSupplyName(s)))
                continue;
            std::fprintf(stderr, "krn-record: no supply %s in %s; recorded: %s\n", qPrintable(s), qPrintable(folder),
                         recorded.isEmpty() ? "none" : qPrintable(recorded.join(QStringLiteral(", "))));
            return 2;
        }
    }
    // A progress line on a terminal only, so piped output stays clean.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    LocalTimeText times;
    ExportProgress progress;
    if (terminal)
        progress = [&times](qint64 rows, qint64 time) {
            std::fprintf(stderr, "\r%lld rows, up to %s ", (long long)rows, qPrintable(times.format(time)));
            std::fflush(stderr);
        };
    StoreResult result;
    if (output.isEmpty() || output == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        result = ExportCsv(reader, request, out, progress);
    } else {
        QSaveFile out(output);
        if (!out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "krn-record: cannot write %s: %s\n", qPrintable(output), qPrintable(out.errorString()));
            return 1;
        }
        result = ExportCsv(reader, request, out, progress);
        if (result && !out.commit())
            result = StoreResult::failure(out.errorString());
    }
    if (terminal)
        std::fputs("\n", stderr);
    if (!result) {
        std::fprintf(stderr, "krn-record: %s\n", qPrintable(result.error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = RecordCommandLine();
    const CommandLine::Parsed options = line.parse(app.arguments());
    if (const std::optional<int> rc = line.finish(options))
        return *rc;
    const QStringList& args = options.positional;
    if (args.size() < 2)
        return line.refuse(QStringLiteral("a command (info, check, export or alarms) and a recording folder are needed"));
    if (args.size() > 2)
        return line.refuse(QStringLiteral("unexpected argument \"%1\"").arg(args[2]));
    const QString& command = args[0];
    const bool exporting = command == QLatin1String("export");
    const bool alarms = command == QLatin1String("alarms");
    for (const auto& [name, value] : options.options) {
        Q_UNUSED(value);
        const bool timeOption = name == QLatin1String("from") || name == QLatin1String("to");
        if (!exporting && !(alarms && timeOption))
            return line.refuse(QStringLiteral("--%1 goes with %2").arg(name, timeOption ? QStringLiteral("export or alarms") : QStringLiteral("export")));
    }
    if (command == QLatin1String("info")) {
        if (!folderExists(args[1]))
            return 1;
        bool unreadable = false;
        printLines(RecordingInfo(args[1], &unreadable));
        return unreadable ? 1 : 0;
    }
    if (command == QLatin1String("check")) {
        if (!folderExists(args[1]))
            return 1;
        const RecordingCheck check = CheckRecording(args[1]);
        printLines(check.lines);
        return check.damaged ? 1 : 0;
    }
    if (exporting)
        return exportCommand(args[1], options);
    if (alarms) {
        QStringList alarmArgs{args[1]};
        for (const auto& [name, value] : options.options)
            alarmArgs << QStringLiteral("--") + name << value;
        return AlarmsCommand(alarmArgs);
    }
    return line.refuse(QStringLiteral("unknown command \"%1\"").arg(command));
}
