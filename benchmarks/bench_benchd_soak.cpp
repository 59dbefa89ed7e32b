// Soak of the bench service: the service's bench (BenchService, as
// krn-benchd runs it) with its recorder and its alarms (bench-wide voltage,
// current and link rules in the store, evaluated on every poll) on 32
// simulated supplies served by krn-supply-sim in its own process, polled at
// the shortest sample period.
// Reports the resident memory growth after the warm-up (goal < 1 %), the
// longest event-loop stall, the worst lateness of a 10 ms probe timer (goal
// < 20 ms), and the CPU time. Prints figures; never fails on one.
//
//   bench_benchd_soak [--minutes M] [--seconds S] [--port P]
// Default 2 minutes (--minutes 60 for the hour). The warm-up is the first
// 5 minutes, or a quarter of a shorter run.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <tuple>

#include "alarms/alarm_rules_store.h"
#include "benchmarks/bench_setup.h"
#include "benchmarks/process_figures.h"
#include "benchmarks/soak_parts.h"
#include "common/bench_events.h"
#include "record/recorder.h"
#include "service/bench_service.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {
constexpr int Supplies = 32;
constexpr double GrowthGoalPercent = 1.0;

// Rules every reading is evaluated against; none fires on a sound bench.
QList<AlarmRule> SoakRules()
{
    QList<AlarmRule> rules;
    for (const auto& [name, kind, limit] : {std::tuple{"over-v", AlarmKind::VoltageHigh, 100.0},
                                            std::tuple{"over-i", AlarmKind::CurrentHigh, 50.0},
                                            std::tuple{"link", AlarmKind::LinkLost, 0.0}}) {
        AlarmRule r;
        r.name = QLatin1String(name);
        r.kind = kind;
        r.limit = limit;
        r.forSeconds = kind == AlarmKind::LinkLost ? 10 : 0;
        rules << r;
    }
    return rules;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int firstPort = 0;
    const int seconds = ReadSoakLength(app, 20, 25701, &firstPort);
    QProcess sim;
    if (StartSimulatedSupplies(sim, QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/krn-supply-sim"),
                               &firstPort, Supplies) < 0)
        return 1;

    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store || !AimRosterAt(*opened.store, firstPort, Supplies) ||
        !ReplaceStoredRules(opened.store->db(), SoakRules())) {
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
        return 1;
    }
    BenchEvents events;
    Recorder recorder({dir.filePath(QStringLiteral("recordings")), QStringLiteral("soak"), {}});
    recorder.attach(&events);
    BenchService bench(*opened.store, events, 1, 0);
    QString error;
    if (!bench.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    int passes = 0;
    QObject::connect(&bench.session(), &MultiSession::passDone, &bench, [&passes] { ++passes; });

    StallProbe probe;
    probe.start();
    const int warmUp = std::min(300, seconds / 4);
    RunLoop(warmUp * 1000);
    probe.reset();
    passes = 0;
    const double rss0 = ResidentMegabytes();
    const double cpu0 = ProcessCpuSecondsNow();
    double rssMax = rss0;
    QElapsedTimer wall;
    wall.start();
    const int measured = seconds - warmUp;
    std::printf("benchd soak: %d s warm-up, then %d s; VmRSS %.1f MB\n", warmUp, measured, rss0);
    std::fflush(stdout);
    const int reportEvery = measured >= 600 ? 300 : 30;
    for (int done = 0; done < measured; done += reportEvery) {
        RunLoop(std::min(reportEvery, measured - done) * 1000);
        const double rss = ResidentMegabytes();
        rssMax = std::max(rssMax, rss);
        std::printf("  %5lld s: VmRSS %.1f MB, worst stall so far %.1f ms, %d passes\n", wall.elapsed() / 1000, rss,
                    probe.worstMs(), passes);
        std::fflush(stdout);
    }
    const double wallS = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = 100.0 * (ProcessCpuSecondsNow() - cpu0) / wallS;
    const double rss1 = ResidentMegabytes();
    int answered = 0;
    for (int k = 0; k < Supplies; ++k)
        answered += bench.session().slot(k).Samples[0].voltage >= 0 ? 1 : 0;
    std::printf("benchd soak %.0f s after warm-up: VmRSS %.1f MB -> %.1f MB (growth %+.2f %%, goal < %.0f %%; peak %.1f MB); "
                "longest stall %.1f ms (goal < %.0f ms), %d probe ticks over it of %lld; CPU %.2f %% of one core; "
                "%d passes (last %lld ms), %d of %d answered the last; %d alarms raised\n",
                wallS, rss0, rss1, 100.0 * (rss1 - rss0) / rss0, GrowthGoalPercent, rssMax, probe.worstMs(), StallGoalMs,
                probe.overGoal(), probe.ticks(), cpu, passes, static_cast<long long>(bench.session().lastPassMs()), answered,
                Supplies, int(bench.alarms().engine().alarms().size()));
    std::fflush(stdout);

    bool done = false;
    QObject::connect(&bench, &BenchService::stopped, [&done] { done = true; });
    bench.stop();
    QElapsedTimer stopping;
    stopping.start();
    while (!done && stopping.elapsed() < 8000)
        RunLoop(20);
    recorder.stop();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
