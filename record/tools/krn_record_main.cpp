// krn-record: looks at, checks and exports a recording folder.
//   krn-record info DIR
//   krn-record check DIR
//   krn-record export DIR [--from T] [--to T] [--supply S]... [--events] [-o FILE]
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
#include "record/csv_export.h"
#include "record/record_inspect.h"
#include "record/record_schema.h"
#include "record/time_text.h"

namespace {

int usage()
{
    std::fputs("usage: krn-record info DIR\n"
               "       krn-record check DIR\n"
               "       krn-record export DIR [--from T] [--to T] [--supply S]... [--events] [-o FILE]\n"
               "T: ISO 8601 (2026-12-25T08:00, local unless it names an offset), now, or -2h / -30m / -1d\n"
               "--from is inclusive, --to exclusive: day-by-day exports meet without repeating a reading\n",
               stderr);
    return 2;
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

int exportCommand(const QStringList& args)
{
    const QString folder = args.value(0);
    ExportRequest request;
    request.from = std::numeric_limits<qint64>::min() / 4;
    request.to = std::numeric_limits<qint64>::max() / 4;
    QString output;
    bool haveFrom = false, haveTo = false;
    const qint64 now = BenchNowMs();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            const std::optional<QString> text = value();
            const std::optional<qint64> t = text ? ParseTimeArgument(*text, now) : std::nullopt;
            if (!t) {
                std::fprintf(stderr, "krn-record: %s needs a time (ISO 8601, now, or -2h)\n", qPrintable(a));
                return 2;
            }
            if (a == QLatin1String("--from")) {
                request.from = *t;
                haveFrom = true;
            } else {
                request.to = *t;
                haveTo = true;
            }
        } else if (a == QLatin1String("--supply")) {
            const std::optional<QString> s = value();
            if (!s)
                return usage();
            request.supplies.append(*s);
        } else if (a == QLatin1String("--events")) {
            request.events = true;
        } else if (a == QLatin1String("-o")) {
            const std::optional<QString> o = value();
            if (!o)
                return usage();
            output = *o;
        } else {
            std::fprintf(stderr, "krn-record: unknown argument %s\n", qPrintable(a));
            return usage();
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
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("info")) {
        if (!folderExists(args[0]))
            return 1;
        bool unreadable = false;
        printLines(RecordingInfo(args[0], &unreadable));
        return unreadable ? 1 : 0;
    }
    if (command == QLatin1String("check")) {
        if (!folderExists(args[0]))
            return 1;
        const RecordingCheck check = CheckRecording(args[0]);
        printLines(check.lines);
        return check.damaged ? 1 : 0;
    }
    if (command == QLatin1String("export"))
        return exportCommand(args);
    return usage();
}
