// Processor time and resident memory of the application with the
// single-supply console open, polling a simulated supply that runs in its
// own process (krn-supply-sim, so its work is not counted here):
//   1. the console idle on its first tab, polling (goal <= 0.5 % of one core,
//      <= 120 MB), beside the raw limit measured in the same run: a plain poll
//      loop doing the same "GETD" exchange every poll period with a new C
//      socket each time, with nothing shown;
//   2. the "Data Log" tab shown on "Now", sampling every 0.5 s (goal <= 3 %).
// This process is the application: the same main window and console as
// krn-control, opened through the "Single" menu entry.
//
//   QT_QPA_PLATFORM=offscreen bench_console_cpu [--idle S] [--log S] [--runs N] [--port P]
// Defaults: 30 s idle, 60 s with the log, 3 runs, supply ports from 24001 on
// (127.0.0.1 only). Prints every run and the medians; never fails on a figure.
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "benchmarks/process_figures.h"
#include "single/session/single_console.h"
#include "single/session/data_logger.h"
#include "tests/named_control.h"
#include "ui/prompter.h"
#include "app/mdifrm.h"
#include "single/log/data_log_tab.h"
#include "single/session/data_logger.h"
#include "single/mainfrm.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

struct Figures {
    double cpuPercent = 0;
    double rssMb = 0;
    int polls = 0;
    int samples = 0;
};

// Processor share of this process over `seconds` of running the event loop.
Figures measure(int seconds, MainFrm* console)
{
    int polls = 0;
    auto c = QObject::connect(console, &MainFrm::tickDone, console, [&polls] { ++polls; });
    const int samplesBefore = console->model().dataLogger().data().LiveLog.dataCount();
    QElapsedTimer wall;
    const double cpu0 = ProcessCpuSecondsNow();
    wall.start();
    // A plain event loop: QTest::qWait would wake every 10 ms and count its
    // own polling as the application's.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = ProcessCpuSecondsNow() - cpu0;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    QObject::disconnect(c);
    Figures f;
    f.cpuPercent = 100.0 * cpu / elapsed;
    f.rssMb = ResidentMegabytes();
    f.polls = polls;
    f.samples = console->model().dataLogger().data().LiveLog.dataCount() - samplesBefore;
    return f;
}

// One "GETD" exchange in plain C: socket, bind, send, wait, close.
void RawExchange(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    address.sin_port = htons(port);
    ::sendto(fd, "GETD\r", 5, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    pollfd p{fd, POLLIN, 0};
    char reply[64];
    if (::poll(&p, 1, 200) == 1)
        ::recv(fd, reply, sizeof reply, 0);
    ::close(fd);
}

// Processor share of the raw poll loop: the same exchange every poll period
// (320 ms), for `seconds`.
double RawPollLoopPercent(int seconds, quint16 port)
{
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(320);
    QObject::connect(&poll, &QTimer::timeout, [port] { RawExchange(port); });
    QElapsedTimer wall;
    const double cpu0 = ProcessCpuSecondsNow();
    wall.start();
    poll.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (ProcessCpuSecondsNow() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KRN Control"));
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("idle"), QStringLiteral("Seconds idle."), QStringLiteral("S"), QStringLiteral("30")},
                       {QStringLiteral("log"), QStringLiteral("Seconds with the log."), QStringLiteral("S"), QStringLiteral("60")},
                       {QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("N"), QStringLiteral("3")},
                       {QStringLiteral("port"), QStringLiteral("First supply port."), QStringLiteral("P"), QStringLiteral("24001")}});
    parser.process(app);
    const int idleSeconds = parser.value(QStringLiteral("idle")).toInt();
    const int logSeconds = parser.value(QStringLiteral("log")).toInt();
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    const int firstPort = parser.value(QStringLiteral("port")).toInt();
    const QString simPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/krn-supply-sim");

    // Answers the interval change's question with Yes.
    Prompter::install(std::make_unique<ScriptedPrompter>());
    std::vector<double> idleCpu, idleRss, logCpu, logRss, rawCpu;
    for (int run = 0; run < runs; ++run) {
        const int port = firstPort + run;
        QProcess sim;
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(simPath, {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(port)});
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000) || !sim.readAll().startsWith("ready")) {
            std::fprintf(stderr, "krn-supply-sim did not start on 127.0.0.1:%d (%s)\n", port, qPrintable(simPath));
            return 1;
        }

        const double raw = RawPollLoopPercent(idleSeconds, quint16(port));
        std::printf("run %d raw poll loop: %5.3f %% of one core\n", run + 1, raw);
        rawCpu.push_back(raw);

        QTemporaryDir dir;
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store) {
            std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
            return 1;
        }
        Store& store = *opened.store;
        WriteSetting(store.sys(), QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
        WriteSetting(store.sys(), QStringLiteral("Remote_Port"), QString::number(port));
        WriteSetting(store.sys(), QStringLiteral("Local_IP"), QStringLiteral("127.0.0.1"));
        WriteSetting(store.sys(), QStringLiteral("Local_port"), QStringLiteral("0"));
        WriteSetting(store.sys(), QStringLiteral("UsbPort"), QStringLiteral("1"));
        SharedState shared;
        {
            MDIFrm window(store, shared);
            window.show();
            window.findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
            QPointer<MainFrm> console = window.singleConsole();
            if (!console || !QTest::qWaitFor([&] { return console->connected(); }, 8000)) {
                std::fprintf(stderr, "the console did not identify the supply\n");
                return 1;
            }
            QTest::qWait(2000); // settle: first readings, first paint

            const Figures idle = measure(idleSeconds, console);
            std::printf("run %d idle:     %5.3f %% of one core, VmRSS %6.1f MB, %d polls in %d s\n", run + 1,
                        idle.cpuPercent, idle.rssMb, idle.polls, idleSeconds);
            idleCpu.push_back(idle.cpuPercent);
            idleRss.push_back(idle.rssMb);

            NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(3);
            console->findChild<DataLogTab*>()->findChild<QRadioButton*>(QStringLiteral("Option2(0)"))->setChecked(true);
            console->findChild<DataLogTab*>()->findChild<QComboBox*>(QStringLiteral("CboAS"))->setCurrentIndex(console->findChild<DataLogTab*>()->findChild<QComboBox*>(QStringLiteral("CboAS"))->findText(QStringLiteral("0.5S")));
            console->findChild<DataLogTab*>()->findChild<QPushButton*>(QStringLiteral("Command4"))->click();
            QTest::qWait(1000);
            const Figures log = measure(logSeconds, console);
            std::printf("run %d data log: %5.2f %% of one core, VmRSS %6.1f MB, %d polls, %d samples in %d s\n",
                        run + 1, log.cpuPercent, log.rssMb, log.polls, log.samples, logSeconds);
            logCpu.push_back(log.cpuPercent);
            logRss.push_back(log.rssMb);
            std::fflush(stdout);

            console->requestUnload();
            if (!QTest::qWaitFor([&] { return console.isNull(); }, 5000))
                std::fprintf(stderr, "the console did not shut down in time\n");
        }
        sim.terminate();
        sim.waitForFinished(3000);
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < idleCpu.size() && i < rawCpu.size(); ++i)
        ratios.push_back(rawCpu[i] > 0 ? idleCpu[i] / rawCpu[i] : 0.0);
    std::printf("median of %d runs: idle %.3f %% (goal <= 0.5 %%; raw poll loop %.3f %%; idle / raw of each run, "
                "median %.2fx, goal <= 3x), VmRSS %.1f MB (goal <= 120 MB); "
                "data log at 0.5 s %.2f %% (goal <= 3 %%), VmRSS %.1f MB\n",
                runs, median(idleCpu), median(rawCpu), median(ratios), median(idleRss), median(logCpu),
                median(logRss));
    return 0;
}
