// Group logs and thumbnails of the multi-supply console with 32 full logs
// (32 x 1801 samples): the redraw of 32 thumbnails (goal <= 10 ms), saving
// the group log to the store (goal <= 0.3 s), opening it beside a plain
// SELECT of the same rows, and importing the .xls file beside exporting it
// (each reader within 2x its limit).
//
//   QT_QPA_PLATFORM=offscreen bench_multi_groups [--runs N]
// Prints the median of N runs (default 5) of each; never fails on a figure.
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/closing_signal.h"
#include "multi/digit_panel.h"
#include "multi/session/group_log.h"
#include "multi/session/group_log_readers.h"
#include "multi/multifrm.h"
#include "store/shared_state.h"
#include "store/sql.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double timeMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("N"), QStringLiteral("5")});
    parser.process(app);
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store) {
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
        return 1;
    }
    SharedState shared;
    ClosingSignal closing;
    auto* console = new MultiFrm(*opened.store, shared, &closing);
    console->resize(1600, 1000);
    console->show();
    SlotSelection all{};
    for (int i = 0; i < MaxSupplies; ++i) {
        SupplySlot& s = console->session().SupplySlots[size_t(i)];
        s.ID = SlotId(i);
        s.Location = QStringLiteral("Bench %1").arg(i);
        s.Connect = s.Visible = true;
        s.MaxV = 40, s.MaxC = 10, s.MaxW = 200, s.MaxT = 7200;
        for (int k = 0; k < LogCapacity; ++k)
            s.Samples[k] = {float(10 + 5 * std::sin(k / 50.0)), float(1 + 0.5 * std::cos(k / 30.0))};
        all[size_t(i)] = true;
    }
    console->session().SamplePeriod = 4;
    console->ViewMode = 2;
    console->LayoutThumbnails();
    console->ArrangeThumbnails();
    QCoreApplication::processEvents();

    std::vector<double> redraw, save, open, select, exportMs, importMs;
    const QString xls = dir.filePath(QStringLiteral("group.xls"));
    for (int run = 0; run < runs; ++run) {
        redraw.push_back(timeMs([&] {
            // One paint of the panel holding the thumbnails, as the event
            // loop would do after the pass's redraw.
            console->RefreshPanels();
            console->PBM->repaint();
        }));
        const GroupLog log = GroupLogFromSlots(console->session().SupplySlots.data(), all, 4);
        save.push_back(timeMs([&] { SaveGroupLog(opened.store->db(), QStringLiteral("Bench"), log, QDateTime::currentDateTime()); }));
        open.push_back(timeMs([&] {
            const auto back = OpenGroupLog(opened.store->db(), QStringLiteral("Bench"));
            if (back)
                ApplyGroupLog(*back, console->session().SupplySlots.data());
        }));
        // The limit of opening: a plain SELECT of the same rows, each
        // column's text touched, nothing parsed.
        select.push_back(timeMs([&] {
            Statement q(opened.store->db(),
                        QStringLiteral("SELECT \"Time\", \"Voltage\", \"Current\" FROM \"Group_Bench\" ORDER BY \"ID\", rowid"));
            qsizetype bytes = 0;
            while (q.step() == Statement::Step::Row)
                bytes += q.columnText(0).size() + q.columnText(1).size() + q.columnText(2).size();
            if (bytes == 0)
                std::fprintf(stderr, "no rows\n");
        }));
        exportMs.push_back(timeMs([&] {
            QFile f(xls);
            if (f.open(QIODevice::WriteOnly))
                f.write(WriteGroupXls(GroupLogFromSlots(console->session().SupplySlots.data(), all, 4)));
        }));
        importMs.push_back(timeMs([&] {
            QFile f(xls);
            if (f.open(QIODevice::ReadOnly))
                if (const auto back = ReadGroupXls(f.readAll()))
                    ApplyGroupLog(*back, console->session().SupplySlots.data());
        }));
    }
    std::printf("32 x 1801 samples, median of %d runs: redraw of 32 thumbnails %.2f ms (goal <= 10); save %.0f ms "
                "(goal <= 300)\n",
                runs, median(redraw), median(save));
    // Readers beside their limits: opening against a plain SELECT of the
    // same rows, importing against exporting (goal <= 2x each).
    std::printf("open %.1f ms, plain SELECT of the same rows %.1f ms: %.2fx (goal <= 2x)\n", median(open),
                median(select), median(open) / std::max(median(select), 1e-9));
    std::printf("import .xls %.1f ms, export .xls %.1f ms: %.2fx (goal <= 2x)\n", median(importMs), median(exportMs),
                median(importMs) / std::max(median(exportMs), 1e-9));
    delete console;
    return 0;
}
