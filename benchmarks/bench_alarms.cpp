// The alarm engine's cost: 10 rules evaluated on each of 32 supplies per
// pass (the multi console's whole bench), readings inside every limit so no
// alarm changes state (the steady state of a night's run), then the same
// with every supply's voltage alarm raising and clearing in turn.
// Goal: <= 0.05 ms per pass.
//
//   bench_alarms [--passes N]     (default 200000)
// Prints the median and the 99th percentile over batches of 100 passes;
// never fails on a figure.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"

namespace {

QList<AlarmRule> TenRules()
{
    const auto rule = [](const char* name, AlarmKind kind, double limit) {
        AlarmRule r;
        r.name = QLatin1String(name);
        r.kind = kind;
        r.limit = limit;
        r.debounce = 3;
        return r;
    };
    QList<AlarmRule> rules{rule("v-high", AlarmKind::VoltageHigh, 30),   rule("v-low", AlarmKind::VoltageLow, 1),
                           rule("i-high", AlarmKind::CurrentHigh, 2.1),  rule("i-low", AlarmKind::CurrentLow, 0.01),
                           rule("p-high", AlarmKind::PowerHigh, 60),     rule("dev-v", AlarmKind::Deviation, 0.5),
                           rule("dev-pct", AlarmKind::Deviation, 5),     rule("link", AlarmKind::LinkLost, 0),
                           rule("found-off", AlarmKind::OutputFoundOff, 0), rule("v-trip", AlarmKind::VoltageHigh, 35)};
    rules[6].percent = true;
    rules[6].of = DeviationOf::Current;
    rules[5].forSeconds = 10;
    rules[7].forSeconds = 30;
    return rules;
}

struct Figures {
    double median = 0;
    double p99 = 0;
};

// `pass` gets the pass number and the time; returns the per-pass figures in ms.
template <typename Pass>
Figures Measure(long passes, Pass pass)
{
    constexpr int kBatch = 100;
    std::vector<double> perPass;
    QElapsedTimer t;
    qint64 now = BenchNowMs();
    for (long b = 0; b < passes / kBatch; ++b) {
        t.start();
        for (int i = 0; i < kBatch; ++i)
            pass(b * kBatch + i, now += 1000);
        perPass.push_back(double(t.nsecsElapsed()) / 1e6 / kBatch);
    }
    std::sort(perPass.begin(), perPass.end());
    return {perPass[perPass.size() / 2], perPass[perPass.size() * 99 / 100]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long passes = 200000;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--passes")); i > 0 && i + 1 < args.size())
        passes = std::max(1000L, args[i + 1].toLong());

    BenchEvents hub; // transitions are reported, as in the program
    AlarmEngine engine;
    engine.setEvents(&hub);
    engine.setRules(TenRules());
    int handles[32];
    for (int k = 0; k < 32; ++k) {
        handles[k] = engine.supply(SlotSupplyName(k));
        engine.setSetpoint(handles[k], 12.0, 1.0);
        engine.setOutputIntent(handles[k], true);
    }

    const Figures steady = Measure(passes, [&](long n, qint64 now) {
        for (int k = 0; k < 32; ++k)
            engine.reading(handles[k], now, true, 12.0 + 0.01 * double((n + k) % 5), 1.0);
    });
    // Supply n % 32 goes above 30 V for three passes (raised on the third)
    // and back: a raise and a clear every few passes.
    const Figures changing = Measure(passes, [&](long n, qint64 now) {
        for (int k = 0; k < 32; ++k) {
            const bool high = (n / 4) % 32 == k && n % 4 != 3;
            engine.reading(handles[k], now, true, high ? 31.0 : 12.0, 1.0);
        }
    });
    std::printf("alarm evaluation, 10 rules x 32 supplies per pass (goal <= 0.05 ms per pass)\n");
    std::printf("  steady (no transitions): median %.4f ms, p99 %.4f ms per pass\n", steady.median, steady.p99);
    std::printf("  with raises and clears:  median %.4f ms, p99 %.4f ms per pass (%zu alarms kept)\n", changing.median,
                changing.p99, engine.alarms().size());
    return 0;
}
