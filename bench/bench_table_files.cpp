// Saving and opening a full 1801-sample data log file: format and atomic
// write, then read and parse, each the median of 200 runs. The folder is the
// first argument (default: a temporary folder); the save includes the flush
// to disk that makes it survive a power cut, so it depends on the disk.
// Beside the open, its raw limit in the same run: the same file read with
// plain C (fopen, fread, each line's three numbers with strtod). Goal for
// the open: at most 2x that.
#include "single/log/table_file_io.h"
#include "single/log/table_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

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
    std::vector<float> volts, amps;
    const QByteArray cPath = QFile::encodeName(path);
    int rawRows = 0;
    const double raw = medianMicros([&] { rawRows = plainCRead(cPath.constData(), volts, amps); });
    std::printf("save log file, 1801 samples (%lld bytes): median %.0f us\n", static_cast<long long>(size), save);
    std::printf("  of which formatting the text:            median %.0f us\n", format);
    std::printf("open log file, %d samples read:           median %.0f us\n", samples, open);
    std::printf("  raw limit, plain C read of %d rows:     median %.0f us  (open = %.1fx, goal <= 2x)\n", rawRows, raw,
                raw > 0 ? open / raw : 0.0);
    return 0;
}
