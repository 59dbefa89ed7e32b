// Saving and opening a full 1801-sample data log file: format and atomic
// write, then read and parse, each the median of 200 runs. The folder is the
// first argument (default: a temporary folder); the save includes the flush
// to disk that makes it survive a power cut, so it depends on the disk.
// Beside the open, its raw limit in the same run: the same file read with
// plain C (fopen, fread, each line's three numbers with strtod). Goal for
// the open: at most 2x that. Beside the save, its raw limit: the same bytes
// written by plain C (snprintf "%.7g" into a buffer, then write, fsync and
// rename), and beside the formatting the same snprintf rows without the
// file; likewise with std::to_chars in place of snprintf. Goal for both: at
// most 1.3x.
#include "single/log/table_file_io.h"
#include "single/log/table_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double medianMicros(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The raw limit: the file read and its data rows converted in plain C.
int plainCRead(const char* path, std::vector<float>& volts, std::vector<float>& amps)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return -1;
    static char buf[1 << 20];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    volts.clear();
    amps.clear();
    char* p = buf;
    while (*p) {
        char* end = nullptr;
        if (*p >= '0' && *p <= '9') {
            std::strtod(p, &end);
            if (*end == ',') {
                volts.push_back(float(std::strtod(end + 1, &end)) / 1000.0f);
                if (*end == ',')
                    amps.push_back(float(std::strtod(end + 1, &end)) / 1000.0f);
            }
            p = end;
        }
        while (*p && *p != '\n')
            ++p;
        if (*p)
            ++p;
    }
    return int(volts.size());
}

// The raw limit of the save: the header and every row formatted with
// snprintf, as a C program would, into one buffer.
std::string plainCFormat(const std::string& head, const LogBuffer& log, float interval)
{
    std::string out = head;
    out.reserve(head.size() + size_t(log.dataCount()) * 24);
    char row[96];
    for (int i = 0; i < log.dataCount(); ++i) {
        const LogSample& s = log[i];
        const int n = std::snprintf(row, sizeof row, "%.7g,%.7g,%.7g\r\n", double(float(i) * interval),
                                    double(s.voltage * 1000.0f), double(s.current * 1000.0f));
        out.append(row, size_t(n));
    }
    return out;
}

// The same rows with std::to_chars at seven significant digits ("%.7g"
// without a format string; the shortest float form differs: 8129.9995
// where the file has 8130).
std::string toCharsFormat(const std::string& head, const LogBuffer& log, float interval)
{
    std::string out = head;
    out.reserve(head.size() + size_t(log.dataCount()) * 24);
    char row[96];
    for (int i = 0; i < log.dataCount(); ++i) {
        const LogSample& s = log[i];
        char* p = row;
        p = std::to_chars(p, row + sizeof row, double(float(i) * interval), std::chars_format::general, 7).ptr;
        *p++ = ',';
        p = std::to_chars(p, row + sizeof row, double(s.voltage * 1000.0f), std::chars_format::general, 7).ptr;
        *p++ = ',';
        p = std::to_chars(p, row + sizeof row, double(s.current * 1000.0f), std::chars_format::general, 7).ptr;
        *p++ = '\r';
        *p++ = '\n';
        out.append(row, size_t(p - row));
    }
    return out;
}

// ... written to a temporary file, flushed to the disk and renamed over the
// file, as the atomic save does.
bool plainCSave(const char* path, const std::string& bytes)
{
    const std::string temp = std::string(path) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(temp.c_str(), path) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid()) {
        std::printf("no folder to write in\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("Log-bench.csv"));
    std::printf("folder %s\n", qPrintable(dir.path()));
    LogBuffer log;
    for (int i = 0; i < LogCapacity; ++i) {
        // Readings as the readout gives them: volts to 0.01, amperes to 0.001.
        const float v = std::round((8.0f + 6.0f * std::sin(i * 0.05f)) * 100.0f) / 100.0f;
        const float a = std::round((1.5f + 1.2f * std::cos(i * 0.031f)) * 1000.0f) / 1000.0f;
        log[i] = (i % 97 == 50) ? LogSample{LogNoReading, LogNoReading} : LogSample{v, a};
    }
    const TableFileHeader header{QStringLiteral("192.168.1.20"), QStringLiteral("Bench 3"),
                                 QStringLiteral("Burn-in, day 2")};
    QString reason;
    qint64 size = 0;
    const double save = medianMicros([&] {
        const QByteArray bytes = WriteLogFile(header, &log, 0.5f);
        size = bytes.size();
        if (!SaveFileAtomically(path, bytes, &reason))
            std::printf("save failed: %s\n", qPrintable(reason));
    });
    const double format = medianMicros([&] { size = WriteLogFile(header, &log, 0.5f).size(); });
    int samples = 0;
    const double open = medianMicros([&] {
        const auto bytes = ReadTableFileBytes(path, &reason);
        const auto file = bytes ? ReadLogFile(*bytes) : std::nullopt;
        samples = file ? file->content.log.dataCount() : -1;
    });
    // The C writer's header is the application's own (fixed text); its rows
    // are its own formatting, checked to give the same bytes.
    const QByteArray written = WriteLogFile(header, &log, 0.5f);
    const qsizetype rowsStart = written.indexOf("Time(S)");
    const std::string head(written.constData(), size_t(written.indexOf('\n', rowsStart) + 1));
    const QString cSavePath = dir.filePath(QStringLiteral("Log-bench-c.csv"));
    const QByteArray cSaveName = QFile::encodeName(cSavePath);
    // A plain writer's formatting alone, its save, and whether its bytes are the file's.
    struct PlainWriter {
        double format = 0, save = 0;
        bool same = false;
    };
    const auto timeWriter = [&](std::string (*formatRows)(const std::string&, const LogBuffer&, float)) {
        PlainWriter w;
        std::string bytes;
        w.format = medianMicros([&] { bytes = formatRows(head, log, 0.5f); });
        w.save = medianMicros([&] {
            bytes = formatRows(head, log, 0.5f);
            if (!plainCSave(cSaveName.constData(), bytes))
                std::printf("plain C save failed\n");
        });
        w.same = bytes == std::string(written.constData(), size_t(written.size()));
        return w;
    };
    const PlainWriter printfWriter = timeWriter(plainCFormat);
    const PlainWriter toCharsWriter = timeWriter(toCharsFormat);
    const double cFormat = printfWriter.format, cSave = printfWriter.save, tFormat = toCharsWriter.format,
                 tSave = toCharsWriter.save;
    const bool same = printfWriter.same, tSame = toCharsWriter.same;

    std::vector<float> volts, amps;
    const QByteArray cPath = QFile::encodeName(path);
    int rawRows = 0;
    const double raw = medianMicros([&] { rawRows = plainCRead(cPath.constData(), volts, amps); });
    std::printf("save log file, 1801 samples (%lld bytes): median %.0f us\n", static_cast<long long>(size), save);
    std::printf("  of which formatting the text:            median %.0f us\n", format);
    std::printf("  raw limit, plain C save of the same bytes: median %.0f us  (save = %.2fx, goal <= 1.3x)\n", cSave,
                cSave > 0 ? save / cSave : 0.0);
    std::printf("  raw limit, plain C formatting (snprintf):  median %.0f us  (formatting = %.2fx, goal <= 1.3x)\n",
                cFormat, cFormat > 0 ? format / cFormat : 0.0);
    std::printf("  raw limit, C save with std::to_chars:      median %.0f us  (save = %.2fx, goal <= 1.3x)\n", tSave,
                tSave > 0 ? save / tSave : 0.0);
    std::printf("  raw limit, C formatting with std::to_chars: median %.0f us  (formatting = %.2fx, goal <= 1.3x)\n",
                tFormat, tFormat > 0 ? format / tFormat : 0.0);
    std::printf("  plain C bytes %s the saved file's, to_chars bytes %s\n", same ? "are the same as" : "DIFFER from",
                tSame ? "the same" : "DIFFERENT");
    std::printf("open log file, %d samples read:           median %.0f us\n", samples, open);
    std::printf("  raw limit, plain C read of %d rows:     median %.0f us  (open = %.1fx, goal <= 2x)\n", rawRows, raw,
                raw > 0 ? open / raw : 0.0);
    return 0;
}
