// Bench programs over the multi-supply console's session and 32 simulated
// supplies that run on a thread of their own (their work is not counted as
// the console's; they stamp each line as their socket hands it over, on the
// one monotonic clock):
// - step-start spread: a lockstep program stepping all 32 supplies, with the
//   bench polled all at once at 1 s; for each step, the time from the first
//   to the last supply's first command of the step (goal: within 20 ms);
// - drift: one supply stepping every `--step-ms` for `--seconds`; each step's
//   first command against its boundary counted from the program's start (a
//   48-hour program of 1-minute steps has 2880 boundaries; goal: no trend);
// - CPU of the console's thread: the bench polled all at once at 1 s without
//   a program, then with one ramping and holding all 32 supplies (goal: at
//   most 0.5 % of one core above the bench without it).
//
//   bench_programs [--seconds S] [--step-ms MS] [--port P]
// Defaults: 60 s for each phase, 500 ms steps, supply ports P..P+31 from
// 24301 (127.0.0.1). Prints the figures; never fails on one.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "benchmarks/bench_setup.h"
#include "common/bench_events.h"
#include "multi/session/multi_session.h"
#include "multi/session/pass_mode.h"
#include "multi/session/slot_supply.h"
#include "programs/program_runner.h"
#include "sim/sim_udp_supply.h"
#include "store/shared_state.h"

namespace {

struct Line {
    int slot;
    QString text;
    qint64 atNs;
};

// The supplies, on the thread that owns them; every line they receive is
// kept with its time.
class SimHost : public QObject {
public:
    explicit SimHost(const QElapsedTimer& clock) : clock_(clock) {}

    bool start(int firstPort, int count)
    {
        for (int k = 0; k < count; ++k) {
            auto s = std::make_unique<SimUdpSupply>();
            if (!s->listen(QHostAddress::LocalHost, quint16(firstPort + k)))
                return false;
            QObject::connect(s.get(), &SimEndpoint::lineReceived, s.get(), [this, k](const QString& line) {
                const qint64 at = clock_.nsecsElapsed();
                QMutexLocker lock(&mutex_);
                lines_.push_back({k, line, at});
            });
            supplies_.push_back(std::move(s));
        }
        return true;
    }
    void stop() { supplies_.clear(); }

    std::vector<Line> take()
    {
        QMutexLocker lock(&mutex_);
        return std::exchange(lines_, {});
    }

private:
    const QElapsedTimer& clock_;
    std::vector<std::unique_ptr<SimUdpSupply>> supplies_;
    QMutex mutex_;
    std::vector<Line> lines_;
};

double ThreadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void Run(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool IsStepCommand(const QString& line)
{
    return line.startsWith(QLatin1String("VOLT")) || line.startsWith(QLatin1String("CURR"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seconds"), QStringLiteral("Seconds of each phase."), QStringLiteral("S"),
                        QStringLiteral("60")},
                       {QStringLiteral("step-ms"), QStringLiteral("Step length of the drift run."), QStringLiteral("MS"),
                        QStringLiteral("500")},
                       {QStringLiteral("port"), QStringLiteral("First supply port."), QStringLiteral("P"),
                        QStringLiteral("24301")}});
    parser.process(app);
    const int seconds = std::max(5, parser.value(QStringLiteral("seconds")).toInt());
    const int stepMs = std::max(50, parser.value(QStringLiteral("step-ms")).toInt());
    const int firstPort = parser.value(QStringLiteral("port")).toInt();
    constexpr int kSupplies = 32;

    QElapsedTimer clock;
    clock.start();
    QThread simThread;
    simThread.start();
    auto* sims = new SimHost(clock);
    sims->moveToThread(&simThread);
    bool listening = false;
    QMetaObject::invokeMethod(
        sims, [&] { listening = sims->start(firstPort, kSupplies); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "could not serve 32 supplies from port %d\n", firstPort);
        return 1;
    }

    QTemporaryDir dir;
    std::unique_ptr<Store> store = OpenBenchStore(dir);
    if (!store || !AimRosterAt(*store, firstPort, kSupplies))
        return 1;
    SharedState shared;
    BenchEvents events;
    shared.events = &events;
    ClosingSignal closing;
    MultiSessionPtr session = MultiSession::create(*store, shared, &closing);
    session->setLocalPort(0);
    if (!session->openSocket())
        return 1;
    session->setPassMode(PassMode::AllAtOnce);
    session->setSamplePeriod(600);
    QCoro::waitFor(session->LoadRoster());
    QList<Supply*> supplies;
    for (int k = 0; k < kSupplies; ++k) {
        if (session->supply(k).identification().ratedV <= 0) {
            std::fprintf(stderr, "slot %d was not identified\n", k);
            return 1;
        }
        supplies << &session->supply(k);
    }
    session->setSamplePeriod(1);
    session->StartPolling();
    ProgramRunner runner(&events);
    const auto start = [&](const QByteArray& text) {
        const ProgramReadResult r = ReadProgram(text);
        const QString why = r.program ? runner.start(*r.program, text, supplies) : r.error;
        if (!why.isEmpty())
            std::fprintf(stderr, "program refused: %s\n", qPrintable(why));
        return why.isEmpty();
    };
    const auto stop = [&] {
        runner.stop(QStringLiteral("bench"));
        QTest::qWait(1500);
        sims->take();
    };
    std::printf("32 simulated supplies on their own thread, the bench polled all at once at 1 s.\n");
    std::fflush(stdout);

    // --- step-start spread: steps of 1 s, alternating between two values.
    Run(3);
    sims->take();
    if (!start(R"({"name":"spread","supplies":"all","lockstep":true,"repeat":0,"on_stop":"hold","steps":[
        {"voltage":2.0,"hold_s":1},{"voltage":3.0,"hold_s":1}]})"))
        return 1;
    Run(seconds);
    runner.pause();
    std::vector<Line> lines = sims->take();
    {
        // The n-th step command of each supply belongs to the program's n-th step.
        std::vector<std::vector<qint64>> perSupply(kSupplies);
        for (const Line& l : lines)
            if (IsStepCommand(l.text))
                perSupply[size_t(l.slot)].push_back(l.atNs);
        size_t steps = perSupply[0].size();
        for (const auto& v : perSupply)
            steps = std::min(steps, v.size());
        std::vector<double> spreadMs;
        for (size_t n = 0; n < steps; ++n) {
            qint64 first = std::numeric_limits<qint64>::max(), last = 0;
            for (const auto& v : perSupply) {
                first = std::min(first, v[n]);
                last = std::max(last, v[n]);
            }
            spreadMs.push_back(double(last - first) / 1e6);
        }
        std::printf("step-start spread over 32 supplies, %zu steps: median %.2f ms, p99 %.2f ms, max %.2f ms "
                    "(limit 20 ms)\n",
                    steps, Quantile(spreadMs, 0.5), Quantile(spreadMs, 0.99),
                    spreadMs.empty() ? 0.0 : *std::max_element(spreadMs.begin(), spreadMs.end()));
        std::fflush(stdout);
    }
    stop();

    // --- drift: one supply, one step every stepMs, boundaries from the start.
    {
        QList<Supply*> one{supplies.first()};
        const QByteArray text = QStringLiteral(R"({"name":"drift","supplies":["slot-00"],"repeat":0,"on_stop":"hold","steps":[
            {"voltage":2.0,"hold_s":%1},{"voltage":3.0,"hold_s":%1}]})")
                                    .arg(double(stepMs) / 1000.0)
                                    .toUtf8();
        const ProgramReadResult r = ReadProgram(text);
        sims->take();
        const qint64 startedNs = clock.nsecsElapsed();
        if (!r.program || !runner.start(*r.program, text, one).isEmpty())
            return 1;
        Run(seconds);
        runner.pause();
        std::vector<qint64> at;
        for (const Line& l : sims->take())
            if (l.slot == 0 && IsStepCommand(l.text))
                at.push_back(l.atNs);
        if (at.size() > 20) {
            // Lateness of each boundary on the program's own schedule.
            std::vector<double> lateMs;
            for (size_t n = 0; n < at.size(); ++n)
                lateMs.push_back(double(at[n] - startedNs - qint64(n) * stepMs * 1000000LL) / 1e6);
            // Drift: the lateness of the last tenth of the boundaries against
            // the first tenth's (medians: a boundary behind a poll waits for
            // the pacing, which is no drift).
            const qsizetype tenth = qsizetype(lateMs.size() / 10);
            const std::vector<double> head(lateMs.begin(), lateMs.begin() + tenth);
            const std::vector<double> tail(lateMs.end() - tenth, lateMs.end());
            std::printf("drift over %zu boundaries of %d ms (%.0f s), each against its time from the program's start: "
                        "lateness median %.2f ms, p99 %.2f ms, max %.2f ms (at most one pacing of 200 ms, behind a "
                        "poll); median of the first tenth %.2f ms, of the last tenth %.2f ms: drift %.2f ms (goal: "
                        "none)\n",
                        at.size(), stepMs, double(at.back() - at.front()) / 1e9, Quantile(lateMs, 0.5),
                        Quantile(lateMs, 0.99), *std::max_element(lateMs.begin(), lateMs.end()), Quantile(head, 0.5),
                        Quantile(tail, 0.5), Quantile(tail, 0.5) - Quantile(head, 0.5));
            std::fflush(stdout);
        }
        stop();
    }

    // --- CPU of the console's thread, without and with a program.
    const auto cpuShare = [&] {
        const double cpu0 = ThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        Run(seconds);
        return 100.0 * (ThreadCpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    };
    Run(3);
    const double without = cpuShare();
    if (!start(R"({"name":"cpu","supplies":"all","lockstep":true,"repeat":0,"on_stop":"hold","steps":[
        {"voltage":1.0,"current":1.0,"output":true,"hold_s":5},
        {"voltage":5.0,"ramp_s":10},{"hold_s":10},{"voltage":1.0,"ramp_s":10},{"hold_s":10}]})"))
        return 1;
    const double with = cpuShare();
    std::vector<Line> cpuLines = sims->take();
    const auto commands = std::count_if(cpuLines.begin(), cpuLines.end(), [](const Line& l) { return IsStepCommand(l.text); });
    std::printf("CPU of the console's thread, %d s each: the bench without a program %.3f %% of one core, with a "
                "ramping program on 32 supplies %.3f %% (%lld setpoints sent): %.3f %% above (limit 0.5 %%)\n",
                seconds, without, with, static_cast<long long>(commands), with - without);
    runner.stop(QStringLiteral("bench"));
    QTest::qWait(1500);
    const double hold0 = cpuShare();
    if (!start(R"({"name":"cpu-hold","supplies":"all","lockstep":true,"repeat":0,"on_stop":"hold","steps":[
        {"voltage":2.0,"hold_s":30},{"voltage":3.0,"hold_s":30}]})"))
        return 1;
    const double hold1 = cpuShare();
    std::printf("CPU with a program of holds (one step a supply every 30 s): %.3f %% without, %.3f %% with: %.3f %% "
                "above (limit 0.5 %%)\n",
                hold0, hold1, hold1 - hold0);
    std::fflush(stdout);
    runner.stop(QStringLiteral("bench"));
    QTest::qWait(1500);

    session->abandon();
    QTest::qWait(500);
    QMetaObject::invokeMethod(sims, [&] { sims->stop(); }, Qt::BlockingQueuedConnection);
    simThread.quit();
    simThread.wait();
    delete sims;
    return 0;
}
