// Step program timing: a 10-step program of 2 s steps run by the step
// runner, without a window, over a supply session that polls an in-process simulated supply on
// loopback UDP. For every step boundary it prints how late the step timer fired
// against the boundary's deadline, and how long after the deadline the
// step's "SETD" reached the supply (up to one poll interval plus the
// exchanges). Goal for the boundaries: max <= 20 ms, no growth from the
// first step to the last.
//
//   bench_steps [--steps N] [--seconds S]
// Prints the figures; never fails on them.
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "benchmarks/bench_setup.h"
#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "single/session/step_runner.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

double Median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Summary(const char* what, const QList<double>& v)
{
    const double max = v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
    std::printf("%-28s median %7.1f ms  max %7.1f ms  first %7.1f ms  last %7.1f ms\n", what, Median(v), max,
                v.isEmpty() ? 0 : v.first(), v.isEmpty() ? 0 : v.last());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"steps", "number of steps (1..20)", "N", "10"});
    parser.addOption({"seconds", "seconds per step (1..59)", "S", "2"});
    parser.addHelpOption();
    parser.process(app);
    const int steps = std::clamp(parser.value("steps").toInt(), 1, StepRowCount);
    const int seconds = std::clamp(parser.value("seconds").toInt(), 1, MaxStepSeconds);

    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    SimUdpSupply supply;
    if (!opened.store || !supply.listen()) {
        std::fprintf(stderr, "no store or no supply port\n");
        return 1;
    }
    SharedState shared;
    ClosingSignal closing;
    SessionPtr session = SessionAimedAt(*opened.store, shared, &closing, supply.port());

    auto* runner = new StepRunner(session, *opened.store);
    runner->load();
    if (!QCoro::waitFor(session->ConnectSupply())) {
        std::fprintf(stderr, "the simulated supply was not identified\n");
        return 1;
    }
    StepRows rows = runner->steps();
    for (int i = 0; i < rows.size(); ++i) {
        const bool step = i < steps;
        rows[i][VoltageColumn] = step ? FormatStepCell(VoltageColumn, 1.0f + float(i)) : QString();
        rows[i][CurrentColumn] = step ? FormatStepCell(CurrentColumn, 0.5f) : QString();
        rows[i][MinuteColumn] = step ? QStringLiteral("0") : QString();
        rows[i][SecondColumn] = step ? QString::number(seconds) : QString();
        rows[i][OutputColumn] = step ? OutputOnMarker : QString();
    }
    runner->replaceSteps(rows, QStringLiteral("1"));

    // Boundary k's deadline is the first boundary plus k step times.
    QElapsedTimer clock;
    clock.start();
    QList<double> late;
    QList<qint64> boundaryAt;
    QList<double> sent;
    QObject::connect(runner, &StepRunner::boundaryReached, runner, [&](int, qint64 lateMs) {
        late << double(lateMs);
        boundaryAt << clock.elapsed() - lateMs;
    });
    QObject::connect(&supply, &SimEndpoint::lineReceived, &supply, [&](const QString& line) {
        if (line.startsWith(QLatin1String("SETD")) && !boundaryAt.isEmpty())
            sent << double(clock.elapsed() - boundaryAt.last());
    });
    session->TimerGETD().start();
    runner->start(StepRunner::ActivePreset);

    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(runner, &StepRunner::runningChanged, &loop, [&](bool running) {
        if (!running)
            loop.quit();
    });
    guard.start(steps * seconds * 1000 + 10000);
    loop.exec();

    std::printf("%d steps of %d s, poll every %d ms\n", steps, seconds, session->TimerGETD().interval());
    for (int i = 0; i < late.size(); ++i)
        std::printf("  boundary %2d: TimerE %5.1f ms late, deadline at +%6lld ms (step time x %d = %6lld), SETD +%6.1f ms\n",
                    i + 1, late[i], boundaryAt[i] - boundaryAt.first(), i,
                    qint64(i) * seconds * 1000, i < sent.size() ? sent[i] : -1.0);
    Summary("boundary lateness", late);
    Summary("SETD after the deadline", sent);
    session->abandon();
    delete runner;
    return 0;
}
