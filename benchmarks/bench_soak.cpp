// Soak: the single-supply console polling and logging every 0.5 s and the
// multi-supply console polling 32 supplies, both in this process, against
// simulated supplies served by krn-supply-sim in its own process. Reports the
// resident memory growth (goal < 1 %) and the longest event-loop stall, the
// worst lateness of a 10 ms probe timer (goal < 20 ms). Prints figures; never
// fails on one.
//
//   QT_QPA_PLATFORM=offscreen bench_soak [--minutes M] [--seconds S] [--port P]
// Default 2 minutes (--minutes 60 for the hour); supplies on 127.0.0.1 ports
// P .. P+32 (default 25301; moved up by 50 while taken): 32 for the multi console, the last for the
// single console.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "benchmarks/bench_setup.h"
#include "single/session/single_console.h"
#include "single/session/data_logger.h"
#include "tests/named_control.h"
#include "ui/prompter.h"
#include "benchmarks/process_figures.h"
#include "benchmarks/soak_parts.h"
#include "link/closing_signal.h"
#include "multi/multifrm.h"
#include "single/log/data_log_tab.h"
#include "single/session/data_logger.h"
#include "single/mainfrm.h"
#include "store/record_set.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

constexpr int MultiSupplies = 32;
// The goals the soak is held to.
constexpr double GrowthGoalPercent = 1.0;

std::unique_ptr<Store> OpenIn(const QTemporaryDir& dir)
{
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store)
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
    return std::move(opened.store);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int firstPort = 0;
    const int seconds = ReadSoakLength(app, 10, 25301, &firstPort);
    const QString simPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/krn-supply-sim");

    // Another run may hold the ports: the simulator moves up until it gets them all.
    QProcess sim;
    const int singlePort = StartSimulatedSupplies(sim, simPath, &firstPort, MultiSupplies + 1) + MultiSupplies;
    if (singlePort < MultiSupplies)
        return 1;
    Prompter::install(std::make_unique<ScriptedPrompter>());

    // The single console's store: Ethernet to the last supply.
    QTemporaryDir singleDir;
    std::unique_ptr<Store> singleStore = OpenIn(singleDir);
    if (!singleStore)
        return 1;
    const std::pair<const char*, QString> rows[] = {
        {"Remote_IP", QStringLiteral("127.0.0.1")}, {"Remote_Port", QString::number(singlePort)},
        {"Local_IP", QStringLiteral("127.0.0.1")},  {"Local_port", QStringLiteral("0")},
        {"UsbPort", QStringLiteral("1")},
    };
    for (const auto& [key, value] : rows)
        WriteSetting(singleStore->sys(), QLatin1String(key), value);
    SharedState singleShared;
    ClosingSignal singleClosing;
    QPointer<MainFrm> single = new MainFrm(*singleStore, singleShared, &singleClosing);
    single->resize(1180, 760);
    single->show();
    single->startLoad();
    if (!QTest::qWaitFor([&] { return single && single->connected(); }, 8000)) {
        std::fprintf(stderr, "the single console did not identify its supply\n");
        return 1;
    }
    NamedControl<QTabWidget>(single, QStringLiteral("Tab1"))->setCurrentIndex(3);
    single->findChild<DataLogTab*>()->findChild<QRadioButton*>(QStringLiteral("Option2(0)"))->setChecked(true);
    single->findChild<DataLogTab*>()->findChild<QComboBox*>(QStringLiteral("CboAS"))->setCurrentIndex(single->findChild<DataLogTab*>()->findChild<QComboBox*>(QStringLiteral("CboAS"))->findText(QStringLiteral("0.5S")));
    single->findChild<DataLogTab*>()->findChild<QPushButton*>(QStringLiteral("Command4"))->click();

    // The multi console's store: 32 roster rows, connected and visible.
    QTemporaryDir multiDir;
    std::unique_ptr<Store> multiStore = OpenIn(multiDir);
    if (!multiStore)
        return 1;
    if (!AimRosterAt(*multiStore, firstPort, MultiSupplies))
        return 1;
    SharedState multiShared;
    ClosingSignal multiClosing;
    QPointer<MultiFrm> multi = new MultiFrm(*multiStore, multiShared, &multiClosing);
    multi->session().setLocalPort(0);
    multi->resize(1280, 800);
    multi->show();
    multi->startLoad();
    if (!QTest::qWaitFor([&] { return multi && multi->isLoaded(); }, 15000)) {
        std::fprintf(stderr, "the multi console did not load\n");
        return 1;
    }
    multi->samplePeriodBox()->setCurrentIndex(0); // the shortest sample period
    multi->samplePeriodChosen();

    int passes = 0;
    int singleTicks = 0;
    QObject::connect(&multi->session(), &MultiSession::passDone, multi, [&passes] { ++passes; });
    QObject::connect(single, &MainFrm::tickDone, single, [&singleTicks] { ++singleTicks; });

    StallProbe probe;
    probe.start();
    RunLoop(10000); // settle: first passes, first paint, buffers grown
    probe.reset();
    passes = 0;
    singleTicks = 0;
    const int samples0 = single->model().dataLogger().data().LiveLog.dataCount();
    const double rss0 = ResidentMegabytes();
    const double cpu0 = ProcessCpuSecondsNow();
    double rssMax = rss0;
    QElapsedTimer wall;
    wall.start();
    std::printf("soak %d s: VmRSS at start %.1f MB\n", seconds, rss0);
    std::fflush(stdout);
    const int reportEvery = seconds >= 600 ? 300 : 30;
    for (int done = 0; done < seconds; done += reportEvery) {
        RunLoop(std::min(reportEvery, seconds - done) * 1000);
        const double rss = ResidentMegabytes();
        rssMax = std::max(rssMax, rss);
        std::printf("  %5lld s: VmRSS %.1f MB, worst stall so far %.1f ms, %d passes, %d single ticks\n",
                    wall.elapsed() / 1000, rss, probe.worstMs(), passes, singleTicks);
        std::fflush(stdout);
    }
    const double wallS = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = 100.0 * (ProcessCpuSecondsNow() - cpu0) / wallS;
    const double rss1 = ResidentMegabytes();
    int answered = 0;
    for (int k = 0; k < MultiSupplies; ++k)
        answered += multi->session().slot(k).Samples[0].voltage >= 0 ? 1 : 0;
    std::printf("soak %.0f s: VmRSS %.1f MB -> %.1f MB (growth %+.2f %%, goal < %.0f %%; peak %.1f MB); "
                "longest stall %.1f ms (goal < %.0f ms), %d probe ticks over %.0f ms of %lld; CPU %.2f %% of one core; "
                "%d multi passes, %d of 32 answered the last; %d single ticks, %d log samples added\n",
                wallS, rss0, rss1, 100.0 * (rss1 - rss0) / rss0, GrowthGoalPercent, rssMax, probe.worstMs(),
                StallGoalMs, probe.overGoal(), StallGoalMs, probe.ticks(), cpu, passes, answered, singleTicks,
                single->model().dataLogger().data().LiveLog.dataCount() - samples0);
    std::fflush(stdout);

    single->requestUnload();
    multi->requestUnload();
    if (!QTest::qWaitFor([&] { return single.isNull() && multi.isNull(); }, 8000))
        std::fprintf(stderr, "the consoles did not shut down in time\n");
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
