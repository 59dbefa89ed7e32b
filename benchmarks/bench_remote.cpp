// The remote interfaces' costs on a bench of 32 supplies (a multi-supply
// session with 32 connected slots whose latest readings are there):
//   - command server: the round trip of MEAS:VOLT? (@0:31), answered from
//     the latest readings (goal <= 1 ms), from a blocking client thread;
//   - command server: 1000 queries a second from 4 clients (250 each),
//     the server thread's processor share (goal <= 2 % of one core);
//   - the cost against a minimal C echo server: the same 1000 queries a
//     second from 4 clients, answered with the same bytes by an epoll loop
//     on a thread of its own, in the same run; both shares and their ratio
//     (goal <= 1.3);
//   - the cadence of a 320 ms timer on the server's thread (the single
//     console's poll) while 4 clients send 64 KB compound lines;
//   - MQTT: one pass of 32 readings published (readings and states) to a
//     Mosquitto broker started here, the process's processor time per pass
//     and its share at one pass every 4 s, the shortest poll period (goal
//     <= 0.2 % of one core).
//
//   QT_QPA_PLATFORM=offscreen bench_remote [--queries N] [--seconds S] [--rounds R] [--passes P]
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
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchmarks/bench_setup.h"
#include "benchmarks/process_figures.h"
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

// Runs the event loop until `done` is set by another thread (looked at ten
// times a second: a faster look would cost the thread measured).
void RunUntil(std::atomic<bool>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(100);
    loop.exec();
}

// The least a server can do: an epoll loop on its own thread that answers
// each line with the answer the command server gives to it, read and
// written with one system call each per burst.
class EchoServer {
public:
    explicit EchoServer(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {}
    quint16 start()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return 0;
        thread_ = std::thread([this] { run(); });
        return ntohs(a.sin_port);
    }
    // Its thread's processor seconds, once stopped.
    double stop()
    {
        stop_ = true;
        thread_.join();
        ::close(listen_);
        return cpu_;
    }

private:
    void run()
    {
        const double cpu0 = ThreadCpuSeconds();
        const int ep = ::epoll_create1(0);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listen_;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, listen_, &ev);
        std::map<int, std::string> partial;
        char buf[65536];
        epoll_event events[16];
        while (!stop_) {
            const int n = ::epoll_wait(ep, events, 16, 100);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listen_) {
                    const int c = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK);
                    if (c >= 0) {
                        int one = 1;
                        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        epoll_event ce{};
                        ce.events = EPOLLIN;
                        ce.data.fd = c;
                        ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
                    }
                    continue;
                }
                const ssize_t got = ::read(fd, buf, sizeof buf);
                if (got <= 0) {
                    ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                    ::close(fd);
                    partial.erase(fd);
                    continue;
                }
                std::string& in = partial[fd];
                in.append(buf, size_t(got));
                std::string out;
                size_t from = 0;
                for (size_t lf; (lf = in.find('\n', from)) != std::string::npos; from = lf + 1) {
                    const auto it = answers_.find(in.substr(from, lf - from));
                    out += it != answers_.end() ? it->second : std::string("0\n");
                }
                in.erase(0, from);
                if (!out.empty())
                    (void)!::write(fd, out.data(), out.size());
            }
        }
        ::close(ep);
        cpu_ = ThreadCpuSeconds() - cpu0;
    }

    std::map<std::string, std::string> answers_;
    int listen_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    double cpu_ = 0;
};

// 4 clients, 250 queries a second each, for `seconds`: how many answered.
int FourClients(quint16 port, int seconds, std::atomic<bool>& done)
{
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
    for (std::thread& t : clients)
        t.join();
    return answered;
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
                       {QStringLiteral("rounds"), QStringLiteral("Rounds of the cost against the echo server."),
                        QStringLiteral("R"), QStringLiteral("3")},
                       {QStringLiteral("passes"), QStringLiteral("MQTT passes timed."), QStringLiteral("P"),
                        QStringLiteral("500")}});
    parser.process(app);
    const int queries = std::max(100, parser.value(QStringLiteral("queries")).toInt());
    const int seconds = std::max(2, parser.value(QStringLiteral("seconds")).toInt());
    const int passes = std::max(10, parser.value(QStringLiteral("passes")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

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
        SupplySlot& slot = session->syntheticRoster()[size_t(k)];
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
    int answered = 0;
    std::thread load([&] { answered = FourClients(port, seconds, done); });
    const double cpu0 = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunUntil(done);
    const double serverCpu = 100.0 * (ThreadCpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    load.join();
    std::printf("4 clients, %d queries in %.1f s (%.0f a second): server thread %.2f %% of one core (goal <= 2 %%)\n",
                answered, double(wall.elapsed()) / 1000.0, answered * 1000.0 / double(wall.elapsed()),
                serverCpu);

    // 3. The cost against the least a server can do, in the same run: the
    // same load, the same answers, alternately.
    std::map<std::string, std::string> answers;
    done = false;
    std::thread asker([&] {
        for (const char* q : {"MEAS:VOLT? (@0:31)", "MEAS:CURR? (@0:31)"}) {
            LineClient c;
            std::string a;
            if (c.open(port) && c.ask(q, &a))
                answers[q] = a;
        }
        done = true;
    });
    RunUntil(done);
    asker.join();
    std::vector<double> ours, echo, ratios;
    for (int r = 0; r < rounds; ++r) {
        done = false;
        int n = 0;
        const double c0 = ThreadCpuSeconds();
        QElapsedTimer w;
        w.start();
        std::thread load([&] { n = FourClients(port, seconds, done); });
        RunUntil(done);
        load.join();
        ours.push_back(100.0 * (ThreadCpuSeconds() - c0) / (double(w.nsecsElapsed()) / 1e9));

        EchoServer e(answers);
        const quint16 echoPort = e.start();
        done = false;
        QElapsedTimer ew;
        ew.start();
        std::thread echoLoad([&] { n = FourClients(echoPort, seconds, done); });
        echoLoad.join();
        echo.push_back(100.0 * e.stop() / (double(ew.nsecsElapsed()) / 1e9));
        ratios.push_back(ours.back() / std::max(echo.back(), 1e-9));
        std::printf("  round %d: command server %.2f %%, echo server %.2f %% of one core (%d queries each)\n", r + 1,
                    ours.back(), echo.back(), n);
    }
    std::printf("cost at 1000 queries a second from 4 clients, %d rounds of %d s: command server median %.2f %%, "
                "minimal C echo server median %.2f %% of one core; ratio median %.2f (goal <= 1.3)\n",
                rounds, seconds, Percentile(ours, 0.5), Percentile(echo, 0.5), Percentile(ratios, 0.5));

    // 4. A 320 ms timer on the server's thread while 4 clients send 64 KB
    // compound lines back to back.
    {
        std::string longLine;
        for (int k = 0; k < 3600; ++k)
            longLine += k ? ";MEAS:VOLT? (@0,0)" : "MEAS:VOLT? (@0,0)";
        std::atomic<bool> stopLong{false};
        std::atomic<int> longAnswers{0};
        std::vector<std::thread> heavy;
        for (int c = 0; c < 4; ++c)
            heavy.emplace_back([&] {
                LineClient client;
                std::string a;
                if (client.open(port))
                    while (!stopLong && client.ask(longLine, &a))
                        ++longAnswers;
            });
        std::vector<double> intervals;
        QElapsedTimer since;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QEventLoop loop;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (since.isValid())
                intervals.push_back(double(since.nsecsElapsed()) / 1e6);
            since.start();
            if (intervals.size() >= size_t(std::max(10, seconds * 3)))
                loop.quit();
        });
        tick.start(320);
        loop.exec();
        // The clients wait for their last answers.
        stopLong = true;
        done = false;
        std::thread joiner([&] {
            for (std::thread& t : heavy)
                t.join();
            done = true;
        });
        RunUntil(done);
        joiner.join();
        std::printf("320 ms timer while 4 clients send 64 KB lines of 3600 queries (%d lines answered): interval "
                    "median %.1f ms, max %.1f ms\n",
                    longAnswers.load(), Percentile(intervals, 0.5), Percentile(intervals, 1.0));
    }

    // 5. MQTT: passes of 32 readings to a real broker.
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
