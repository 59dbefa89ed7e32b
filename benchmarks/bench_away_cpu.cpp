// Processor share of the consoles while a supply is away: the single console
// on a UDP supply that never answered and on one that went away, and the
// multi console with one of three supplies away. Waiting for a supply should
// cost almost nothing (goal <= 5 % of one core each), beside the raw limit
// measured in the same run: the same event loop with no console at all.
//
//   QT_QPA_PLATFORM=offscreen bench_away_cpu [--seconds S] [--runs N]
// Defaults: 3 s per figure, 3 runs; prints every run and the medians; never
// fails on a figure.
#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/multi/multi_fixture.h"
#include "tests/reliability/cpu_share.h"
#include "tests/single/console_fixture.h"

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seconds"), QStringLiteral("Seconds per figure."), QStringLiteral("S"),
                        QStringLiteral("3")},
                       {QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("N"), QStringLiteral("3")}});
    parser.process(app);
    const int ms = std::max(1, int(parser.value(QStringLiteral("seconds")).toDouble() * 1000));
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    Prompter::install(std::make_unique<ScriptedPrompter>());

    std::vector<double> bare, never, gone, multi;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(CpuShareWhileRunning(ms));
        {
            SimUdpSupply supply;
            if (!supply.listen())
                return 1;
            supply.faults().silent = true;
            ConsoleFixture f;
            if (!f.openStore(supply.port()) || !f.startAndIdentify())
                return 1;
            never.push_back(CpuShareWhileRunning(ms));
            supply.faults().silent = false;
            if (!QTest::qWaitFor([&] { return f.console->connected(); }, 10000))
                std::fprintf(stderr, "the console did not find its supply\n");
            supply.faults().silent = true;
            (void)QTest::qWaitFor([&] { return ReadoutVoltageText(f.console->session().readout()) == QLatin1String("-1"); }, 10000);
            gone.push_back(CpuShareWhileRunning(ms));
            f.closeConsole();
        }
        {
            MultiFixture f;
            if (!f.open(3) || !f.start())
                return 1;
            f.supplies[1]->faults().silent = true;
            f.pass();
            multi.push_back(CpuShareWhileRunning(ms));
            f.closeConsole();
        }
        std::printf("run %d: bare loop %.2f %%, never there %.2f %%, gone %.2f %%, multi one of three away %.2f %%\n",
                    run + 1, bare.back() * 100, never.back() * 100, gone.back() * 100, multi.back() * 100);
    }
    std::printf("median of %d runs, %.1f s each (goal <= 5 %% of one core): bare loop (raw limit) %.2f %%, "
                "single never there %.2f %%, single gone %.2f %%, multi one of three away %.2f %%\n",
                runs, ms / 1000.0, Median(bare) * 100, Median(never) * 100, Median(gone) * 100, Median(multi) * 100);
    Prompter::install(nullptr);
    return 0;
}
