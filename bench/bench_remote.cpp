// The remote interfaces' costs on a bench of 32 supplies (a multi-supply
// session with 32 connected slots whose latest readings are there):
//   - command server: the round trip of MEAS:VOLT? (@0:31), answered from
//     the latest readings (goal <= 1 ms), from a blocking client thread;
//   - command server: 1000 queries a second from 4 clients (250 each),
//     the server thread's processor share (goal <= 2 % of one core);
//   - MQTT: one pass of 32 readings published (readings and states) to a
//     Mosquitto broker started here, the process's processor time per pass
//     and its share at one pass every 4 s, the shortest poll period (goal
//     <= 0.2 % of one core).
//
//   QT_QPA_PLATFORM=offscreen bench_remote [--queries N] [--seconds S] [--passes P]
// Prints the figures; never fails on one.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/process_figures.h"
#include "multi/session/multi_session.h"
#include "remote/command_server.h"
#include "multi/session/slot_supply.h"
#include "remote/supply_control.h"
#include "remote/mqtt_telemetry.h"
#include "remote/remote_bench.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/remote/mosquitto_broker.h"

namespace {

double ThreadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A blocking line client on its own thread.
class LineClient {
public:
    bool open(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    bool ask(const std::string& line, std::string* answer)
    {
        const std::string out = line + "\n";
        if (::send(fd_, out.data(), out.size(), 0) != ssize_t(out.size()))
            return false;
        answer->clear();
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            answer->append(buf, size_t(n));
            if (answer->back() == '\n')
                return true;
        }
    }
    ~LineClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_ = -1;
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Runs the event loop until `done` is set by another thread.
void RunUntil(std::atomic<bool>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("queries"), QStringLiteral("Round trips timed."), QStringLiteral("N"),
                        QStringLiteral("5000")},
                       {QStringLiteral("seconds"), QStringLiteral("Seconds of the 4-client load."), QStringLiteral("S"),
                        QStringLiteral("10")},
                       {QStringLiteral("passes"), QStringLiteral("MQTT passes timed."), QStringLiteral("P"),
                        QStringLiteral("500")}});
    parser.process(app);
    const int queries = std::max(100, parser.value(QStringLiteral("queries")).toInt());
    const int seconds = std::max(2, parser.value(QStringLiteral("seconds")).toInt());
    const int passes = std::max(10, parser.value(QStringLiteral("passes")).toInt());

    QTemporaryDir dir;
    const std::unique_ptr<Store> store = OpenBenchStore(dir);
    if (!store)
        return 1;
    SharedState shared;
    ClosingSignal closing;
    BenchEvents events;
    shared.events = &events;
    std::shared_ptr<MultiSession> session = MultiSession::create(*store, shared, &closing);
    for (int k = 0; k < MaxSupplies; ++k) {
        SupplySlot& slot = session->SupplySlots[size_t(k)];
        slot.Connect = true;
        slot.RatedV = 16;
        slot.RatedC = 5;
        slot.VulValue = 16;
    }
    RemoteBench bench(&events);
    bench.attach(std::make_shared<SupplyControl>(session->supplies()));
    auto pass = [&events](int n) {
        for (int k = 0; k < MaxSupplies; ++k)
            events.reportReading({SlotSupplyName(k), BenchNowMs(), 1.0 + k * 0.25 + (n % 7) * 0.01, 0.1 * k, true});
    };
    pass(0);

    CommandServer::Options options;
    options.address = *ParseServerAddress(QStringLiteral("127.0.0.1:0"), true);
    options.identity = {QStringLiteral("KRN"), QStringLiteral("KRN Control"), QStringLiteral("bench"),
                        QStringLiteral("1")};
    CommandServer server(bench, options);
    QString error;
    if (!server.listen(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = server.port();

    // 1. Round trips of one client.
    std::vector<double> roundTripUs;
    std::string sample;
    std::atomic<bool> done{false};
    const double hot0 = ThreadCpuSeconds();
    std::thread latency([&] {
        LineClient c;
        if (c.open(port)) {
            std::string answer;
            for (int i = 0; i < queries + 200; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                if (!c.ask("MEAS:VOLT? (@0:31)", &answer))
                    break;
                const auto t1 = std::chrono::steady_clock::now();
                if (i >= 200) // warmed up
                    roundTripUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                sample = answer;
            }
        }
        done = true;
    });
    RunUntil(done);
    latency.join();
    const double hotUs = 1e6 * (ThreadCpuSeconds() - hot0) / double(queries + 200);
    std::printf("MEAS:VOLT? (@0:31), %zu round trips: median %.0f us, 99th percentile %.0f us (goal <= 1000 us); "
                "answer %zu bytes; server thread %.0f us of processor time a query back to back\n",
                roundTripUs.size(), Percentile(roundTripUs, 0.5), Percentile(roundTripUs, 0.99), sample.size(), hotUs);

    // 2. 1000 queries a second from 4 clients.
    done = false;
    std::atomic<int> answered{0};
    std::atomic<int> running{4};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            LineClient client;
            if (client.open(port)) {
                std::string answer;
                const auto start = std::chrono::steady_clock::now() + std::chrono::microseconds(c * 1000);
                const int n = 250 * seconds;
                for (int i = 0; i < n; ++i) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(4000 * i));
                    if (!client.ask(i % 2 ? "MEAS:CURR? (@0:31)" : "MEAS:VOLT? (@0:31)", &answer))
                        break;
                    ++answered;
                }
            }
            if (--running == 0)
                done = true;
        });
    }
    const double cpu0 = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunUntil(done);
    const double serverCpu = 100.0 * (ThreadCpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    for (std::thread& t : clients)
        t.join();
    std::printf("4 clients, %d queries in %.1f s (%.0f a second): server thread %.2f %% of one core (goal <= 2 %%)\n",
                answered.load(), double(wall.elapsed()) / 1000.0, answered.load() * 1000.0 / double(wall.elapsed()),
                serverCpu);

    // 3. MQTT: passes of 32 readings to a real broker.
    MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    const quint16 mqttPort = broker.port();
    MqttTelemetry::Options mo;
    mo.target = *ParseMqttUrl(QStringLiteral("mqtt://127.0.0.1:%1/krn/bench").arg(mqttPort), QString(), &error);
    MqttTelemetry telemetry(bench, &events, mo);
    telemetry.start(&error);
    if (!QTest::qWaitFor([&] { return telemetry.connected(); }, 8000)) {
        std::fprintf(stderr, "the broker was not reached\n");
        return 1;
    }
    QTest::qWait(300);
    const qint64 dropped0 = telemetry.droppedReadings();
    const double pcpu0 = ProcessCpuSecondsNow();
    QElapsedTimer mqttWall;
    mqttWall.start();
    // One pass every 20 ms: the network thread keeps up, the broker is
    // another process.
    int sent = 0;
    QTimer passTimer;
    passTimer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&passTimer, &QTimer::timeout, &loop, [&] {
        pass(++sent);
        if (sent >= passes)
            loop.quit();
    });
    passTimer.start(20);
    loop.exec();
    QTest::qWait(200); // the last pass leaves the network thread
    const double perPassMs = 1000.0 * (ProcessCpuSecondsNow() - pcpu0) / passes;
    std::printf("MQTT, %d passes of 32 supplies (readings and states): %.3f ms of processor time a pass, "
                "%.3f %% of one core at one pass every 4 s (goal <= 0.2 %%); %lld readings dropped\n",
                passes, perPassMs, perPassMs / 4000.0 * 100.0,
                static_cast<long long>(telemetry.droppedReadings() - dropped0));
    return 0;
}
