// Group logs of the multi-supply console with 32 full logs (32 x 1801
// samples): saving the group log to the store (goal <= 0.3 s), opening it
// beside a plain SELECT of the same rows, and importing the .xls file beside
// exporting it (each reader within 2x its limit). The thumbnails' redraw is
// in bench_thumbnails.
//
//   QT_QPA_PLATFORM=offscreen bench_multi_groups [--runs N]
// Prints the median of N runs (default 5) of each; never fails on a figure.
#include <QApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>

#include "benchmarks/full_roster_console.h"
#include "multi/digit_panel.h"
#include "multi/session/group_log.h"
#include "multi/session/group_log_readers.h"
#include "store/sql.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = RunsOption(app, 5);

    FullRosterConsole bench;
    if (!bench.open())
        return 1;
    MultiFrm* console = bench.console.get();
    const std::unique_ptr<Store>& store = bench.opened.store;
    SlotSelection all{};
    all.fill(true);

    std::vector<double> save, open, select, exportMs, importMs;
    const QString xls = bench.dir.filePath(QStringLiteral("group.xls"));
    for (int run = 0; run < runs; ++run) {
        const GroupLog log = GroupLogFromSlots(console->session().roster(), all, 4);
        save.push_back(TimeMs([&] { SaveGroupLog(store->db(), QStringLiteral("Bench"), log, QDateTime::currentDateTime()); }));
        open.push_back(TimeMs([&] {
            const auto back = OpenGroupLog(store->db(), QStringLiteral("Bench"));
            if (back)
                ApplyGroupLog(*back, console->session().syntheticRoster().data());
        }));
        // The limit of opening: a plain SELECT of the same rows, each
        // column's text touched, nothing parsed.
        select.push_back(TimeMs([&] {
            Statement q(store->db(),
                        QStringLiteral("SELECT \"Time\", \"Voltage\", \"Current\" FROM \"Group_Bench\" ORDER BY \"ID\", rowid"));
            qsizetype bytes = 0;
            while (q.step() == Statement::Step::Row)
                bytes += q.columnText(0).size() + q.columnText(1).size() + q.columnText(2).size();
            if (bytes == 0)
                std::fprintf(stderr, "no rows\n");
        }));
        exportMs.push_back(TimeMs([&] {
            QFile f(xls);
            if (f.open(QIODevice::WriteOnly))
                f.write(WriteGroupXls(GroupLogFromSlots(console->session().roster(), all, 4)));
        }));
        importMs.push_back(TimeMs([&] {
            QFile f(xls);
            if (f.open(QIODevice::ReadOnly))
                if (const auto back = ReadGroupXls(f.readAll()))
                    ApplyGroupLog(*back, console->session().syntheticRoster().data());
        }));
    }
    std::printf("32 x 1801 samples, median of %d runs: save %.0f ms (goal <= 300)\n", runs, Median(save));
    // Readers beside their limits: opening against a plain SELECT of the
    // same rows, importing against exporting (goal <= 2x each).
    std::printf("open %.1f ms, plain SELECT of the same rows %.1f ms: %.2fx (goal <= 2x)\n", Median(open),
                Median(select), Median(open) / std::max(Median(select), 1e-9));
    std::printf("import .xls %.1f ms, export .xls %.1f ms: %.2fx (goal <= 2x)\n", Median(importMs), Median(exportMs),
                Median(importMs) / std::max(Median(exportMs), 1e-9));
    return 0;
}
