// Printing to PDF: a full live log (1801 samples, the window showing all of
// it) and a 32-supply group log (32 pages of 1801 samples each), each written
// as a PDF file through RenderPdf; median of 15 runs. Goal: 0.5 s each.
#include "ui/print_preview.h"
#include "multi/print_group_log.h"
#include "single/log/print_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A busy log: every sample differs, with a failed poll now and then.
void fill(LogBuffer& log, float phase)
{
    for (int i = 0; i < LogCapacity; ++i) {
        const float v = 8.0f + 6.0f * std::sin(i * 0.05f + phase) + 0.3f * std::sin(i * 1.7f);
        const float a = 1.5f + 1.2f * std::cos(i * 0.031f + phase);
        log[i] = (i % 97 == 50) ? LogSample{LogNoReading, LogNoReading} : LogSample{v, a};
    }
}

void report(const char* what, const PrintJob& job, const QString& path)
{
    std::vector<double> ms;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer t;
        t.start();
        if (!RenderPdf(job, path)) {
            std::printf("%s: FAILED\n", what);
            return;
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms  (min %.1f, max %.1f; %lld kB)\n", what, ms[ms.size() / 2], ms.front(),
                ms.back(), QFileInfo(path).size() / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();

    auto live = std::make_shared<LogPrintInput>();
    live->description = QStringLiteral("bench");
    live->location = QStringLiteral("lab");
    live->view = LogView::Now;
    fill(live->data.LiveLog, 0);
    live->scales.VMax = 16;
    live->scales.CMax = 5;
    live->scales.WMax = 80;
    live->scales.TLeft = 5400;
    live->now = now;
    PrintJob single{QStringLiteral("Data Log"), {}, [live](QPagedPaintDevice& d) { return PrintLogChart(d, *live); }};
    report("live log, 1801 samples, 1 page:", single, dir.filePath(QStringLiteral("live.pdf")));

    std::array<SupplySlot, MaxSupplies> roster{};
    SlotSelection all{};
    for (int i = 0; i < MaxSupplies; ++i) {
        SupplySlot& s = roster[std::size_t(i)];
        s.Location = QStringLiteral("Rack %1").arg(i);
        fill(s.Samples, float(i));
        s.MaxV = 16;
        s.MaxC = 5;
        s.MaxW = 80;
        s.MaxT = 1801 * 6;
        all[std::size_t(i)] = true;
    }
    const PrintJob group = GroupLogPrintJob(GroupPrintOf(roster.data(), all, 6, now));
    report("group log, 32 supplies x 1801 samples, 32 pages:", group, dir.filePath(QStringLiteral("group.pdf")));
    return 0;
}
