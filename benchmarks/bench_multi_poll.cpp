// The multi-supply console polling 32 simulated supplies that run in their
// own process (krn-supply-sim, so their work is not counted here), first one
// by one, then all at once, in the same run:
// - one by one at its shortest period, 4 s: the time of one poll pass (goal
//   <= 3.3 s: 32 x 0.1 s of pauses plus round trips);
// - all at once at "1S": a pass from the first send to the last sample
//   (goal <= 15 ms median) and the spread of the reply times within a pass
//   (goal <= 5 ms);
// - for both, the first send to the last sample and the spread of the
//   samples (one by one: the time between the first and the last slot's
//   sample), the processor share of this process while polling (goals <= 3
//   % one by one, <= 1 % of one core all at once) and its resident memory at
//   the start and end of each (goal: flat).
//
//   QT_QPA_PLATFORM=offscreen bench_multi_poll [--seconds S] [--port P]
// Defaults: 60 s for each pass mode (600 for the ten-minute memory check),
// supply ports P..P+31 from 24101 (127.0.0.1 only; roster ports are
// 16-bit). The console is in the log-only view with 32 thumbnails. Prints
// the figures; never fails on one.
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "benchmarks/bench_setup.h"
#include "multi/session/pass_mode.h"
#include "tests/multi/multi_fixture.h"
#include "benchmarks/process_figures.h"
#include "ui/prompter.h"
#include "link/closing_signal.h"
#include "multi/multifrm.h"
#include "store/record_set.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"


int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seconds"), QStringLiteral("Seconds polling."), QStringLiteral("S"),
                        QStringLiteral("60")},
                       {QStringLiteral("port"), QStringLiteral("First supply port."), QStringLiteral("P"),
                        QStringLiteral("24101")}});
    parser.process(app);
    const int seconds = std::max(5, parser.value(QStringLiteral("seconds")).toInt());
    const int firstPort = parser.value(QStringLiteral("port")).toInt();
    const QString simPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/krn-supply-sim");

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(simPath, {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1-%2").arg(firstPort).arg(firstPort + 31)});
    QByteArray out;
    QElapsedTimer started;
    started.start();
    while (out.count("ready") < 32 && started.elapsed() < 8000 && sim.waitForReadyRead(1000))
        out += sim.readAll();
    if (out.count("ready") < 32) {
        std::fprintf(stderr, "krn-supply-sim did not serve 32 supplies from port %d (%s)\n", firstPort,
                     qPrintable(simPath));
        return 1;
    }

    Prompter::install(std::make_unique<ScriptedPrompter>());
    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store) {
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
        return 1;
    }
    Store& store = *opened.store;
    if (!AimRosterAt(store, firstPort, 32))
        return 1;
    SharedState shared;
    ClosingSignal closing;
    QPointer<MultiFrm> console = new MultiFrm(store, shared, &closing);
    console->session().setLocalPort(0);
    console->resize(1280, 800);
    console->show();
    console->startLoad();
    if (!QTest::qWaitFor([&] { return console && console->isLoaded(); }, 15000)) {
        std::fprintf(stderr, "the console did not load\n");
        return 1;
    }
    // A pass's samples: when each slot's came, from the pass's start.
    QElapsedTimer passClock;
    std::vector<double> sampleMs;
    std::vector<double> passMs, sendToSampleMs, spreadMs;
    MultiSession& session = console->session();
    QObject::connect(&session, &MultiSession::slotPolled, console, [&](int) {
        if (sampleMs.empty())
            passClock.start();
        sampleMs.push_back(double(passClock.nsecsElapsed()) / 1e6);
    });
    QObject::connect(&session, &MultiSession::passDone, console, [&] {
        passMs.push_back(double(session.lastPassMs()));
        if (session.passMode() == PassMode::AllAtOnce) {
            sendToSampleMs.push_back(double(session.lastConcurrentPass().firstSendToLastSampleUs) / 1000.0);
            spreadMs.push_back(double(session.lastConcurrentPass().replySpreadUs) / 1000.0);
        } else if (!sampleMs.empty()) {
            // One by one the pass starts with the first send and ends 0.1 s
            // after the last sample.
            sendToSampleMs.push_back(double(session.lastPassMs()) - 100.0);
            spreadMs.push_back(sampleMs.back() - sampleMs.front());
        }
        sampleMs.clear();
    });
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const auto phase = [&](const char* name, const QString& passMode, const QString& period, int settleMs) {
        ChooseEntry(console->passModeBox(), passMode);
        ChooseEntry(console->samplePeriodBox(), period);
        QTest::qWait(settleMs); // settle: two passes, first paint
        const double rss0 = ResidentMegabytes();
        passMs.clear();
        sendToSampleMs.clear();
        spreadMs.clear();
        const double cpu0 = ProcessCpuSecondsNow();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = 100.0 * (ProcessCpuSecondsNow() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
        const double rss1 = ResidentMegabytes();
        int answered = 0;
        for (int k = 0; k < 32; ++k)
            answered += session.slot(k).Samples[0].voltage >= 0 ? 1 : 0;
        std::printf("%-11s at %4s, %d s: %3zu passes, pass median %7.1f ms (worst %7.1f); first send to last sample "
                    "median %7.2f ms; spread of the samples median %7.2f ms; CPU %.2f %% of one core; VmRSS %.1f MB -> "
                    "%.1f MB; %d of 32 answered the last pass\n",
                    name, qPrintable(period.trimmed()), seconds, passMs.size(), median(passMs),
                    passMs.empty() ? 0.0 : *std::max_element(passMs.begin(), passMs.end()), median(sendToSampleMs),
                    median(spreadMs), cpu, rss0, rss1, answered);
        std::fflush(stdout);
    };
    std::printf("32 supplies. Goals: one by one, a pass <= 3300 ms and CPU <= 3 %%; all at once, first send to last "
                "sample <= 15 ms, spread of the replies <= 5 ms, CPU at 1S <= 1 %%\n");
    phase("one by one", QStringLiteral("one by one"), QStringLiteral("  4S"), 9000);
    phase("all at once", QStringLiteral("all at once"), QStringLiteral("1S"), 3000);
    console->requestUnload();
    if (!QTest::qWaitFor([&] { return console.isNull(); }, 8000))
        std::fprintf(stderr, "the console did not shut down in time\n");
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
