// The multi-supply console polling 32 simulated supplies that run in their
// own process (krn-supply-sim, so their work is not counted here): the time
// of one poll pass (goal <= 3.3 s: 32 x 0.1 s of pauses plus round trips),
// the processor share of this process while polling (goal <= 3 % of one
// core) and its resident memory at the start and end (goal: flat).
//
//   QT_QPA_PLATFORM=offscreen bench_multi_poll [--seconds S] [--port P]
// Defaults: 60 s (600 for the ten-minute memory check), supply ports
// P..P+31 from 24101 (127.0.0.1 only; roster ports are 16-bit). The console
// polls at its shortest period, 4 s, in the log-only view with 32 thumbnails.
// Prints the figures; never fails on one.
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

#include "bench/bench_setup.h"
#include "bench/process_figures.h"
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
    console->session().LocalPort = 0;
    console->resize(1280, 800);
    console->show();
    console->startLoad();
    if (!QTest::qWaitFor([&] { return console && console->isLoaded(); }, 15000)) {
        std::fprintf(stderr, "the console did not load\n");
        return 1;
    }
    console->CmbSample->setCurrentIndex(0); // "  4S"
    console->CmbSample_Click();
    std::vector<double> passMs;
    QObject::connect(&console->session(), &MultiSession::passDone, console,
                     [&] { passMs.push_back(double(console->session().lastPassMs())); });
    QTest::qWait(9000); // settle: two passes, first paint
    const double rss0 = ResidentMegabytes();
    passMs.clear();
    const double cpu0 = ProcessCpuSecondsNow();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = 100.0 * (ProcessCpuSecondsNow() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    const double rss1 = ResidentMegabytes();
    std::sort(passMs.begin(), passMs.end());
    const double median = passMs.empty() ? 0 : passMs[passMs.size() / 2];
    const double worst = passMs.empty() ? 0 : passMs.back();
    int answered = 0;
    for (int k = 0; k < 32; ++k)
        answered += console->session().SupplySlots[size_t(k)].Samples[0].voltage >= 0 ? 1 : 0;
    std::printf("32 supplies, %d s: %zu passes, pass median %.0f ms, worst %.0f ms (goal <= 3300 ms); "
                "CPU %.2f %% of one core (goal <= 3 %%); VmRSS %.1f MB -> %.1f MB; %d of 32 answered the last pass\n",
                seconds, passMs.size(), median, worst, cpu, rss0, rss1, answered);
    console->requestUnload();
    if (!QTest::qWaitFor([&] { return console.isNull(); }, 8000))
        std::fprintf(stderr, "the console did not shut down in time\n");
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
