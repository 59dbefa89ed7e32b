// Saving and opening a full 1801-sample data log file: format and atomic
// write, then read and parse, each the median of 200 runs. The folder is the
// first argument (default: a temporary folder); the save includes the flush
// to disk that makes it survive a power cut, so it depends on the disk.
#include "single/log/table_file_io.h"
#include "single/log/table_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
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
    std::printf("save log file, 1801 samples (%lld bytes): median %.0f us\n", static_cast<long long>(size), save);
    std::printf("  of which formatting the text:            median %.0f us\n", format);
    std::printf("open log file, %d samples read:           median %.0f us\n", samples, open);
    return 0;
}
