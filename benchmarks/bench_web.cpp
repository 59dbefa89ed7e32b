// The web server of krn-benchd over 32 simulated supplies (krn-supply-sim,
// its own process) polled every second:
//  - page load on loopback: the tile page, every file it names and the
//    supplies' JSON over one kept-alive connection (limit 200 ms);
//  - the service's processor share with 20 live WebSocket clients above
//    the same service without them (limit 1 % of one core);
//  - latency from a supply's reply (the reading's time) to its message at
//    a client: median and 99th percentile.
// Prints every run and the medians beside the limits; never fails on one.
//
//   bench_web [--seconds S] [--runs N] [--clients C] [--port P]
// Defaults: 10 s per figure, 3 runs, 20 clients, supplies from port 25901.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include "benchmarks/bench_setup.h"
#include "benchmarks/soak_parts.h"
#include "common/bench_events.h"

namespace {
constexpr int Supplies = 32;
constexpr double PageLimitMs = 200;
constexpr double CpuLimitPercent = 1.0;

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// utime + stime of a process, in seconds.
double ProcessCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line; 3 is the first after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

quint16 FreeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// One GET on a kept-alive connection; the body, or empty on failure.
QByteArray Get(QTcpSocket& socket, const QByteArray& path)
{
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (socket.waitForReadyRead(5000)) {
        got += socket.readAll();
        if (headEnd < 0 && (headEnd = got.indexOf("\r\n\r\n")) >= 0) {
            const QRegularExpression re(QStringLiteral("Content-Length: (\\d+)"), QRegularExpression::CaseInsensitiveOption);
            length = re.match(QString::fromLatin1(got.left(headEnd))).captured(1).toLongLong();
        }
        if (headEnd >= 0 && got.size() - headEnd - 4 >= length)
            return got.mid(headEnd + 4);
    }
    return {};
}

// The page and what it names, in milliseconds; -1 when something failed.
double LoadPage(quint16 port)
{
    QElapsedTimer t;
    t.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return -1;
    const QByteArray page = Get(socket, "/");
    if (page.isEmpty())
        return -1;
    static const QRegularExpression ref(QStringLiteral("(?:src|href)=\"(/static/[^\"]+)\""));
    for (auto it = ref.globalMatch(QString::fromUtf8(page)); it.hasNext();)
        if (Get(socket, it.next().captured(1).toLatin1()).isEmpty())
            return -1;
    if (Get(socket, "/api/supplies").isEmpty())
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seconds"), QStringLiteral("Seconds per figure."), QStringLiteral("S"), QStringLiteral("10")},
                       {QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("N"), QStringLiteral("3")},
                       {QStringLiteral("clients"), QStringLiteral("Live clients."), QStringLiteral("C"), QStringLiteral("20")},
                       {QStringLiteral("port"), QStringLiteral("First supply port."), QStringLiteral("P"), QStringLiteral("25901")}});
    parser.process(app);
    const int ms = std::max(1, int(parser.value(QStringLiteral("seconds")).toDouble() * 1000));
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    const int clients = std::max(1, parser.value(QStringLiteral("clients")).toInt());
    int firstPort = parser.value(QStringLiteral("port")).toInt();

    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    QProcess sim;
    if (StartSimulatedSupplies(sim, bin + QStringLiteral("krn-supply-sim"), &firstPort, Supplies) < 0)
        return 1;
    QTemporaryDir dir;
    {
        std::unique_ptr<Store> store = OpenBenchStore(dir);
        if (!store || !AimRosterAt(*store, firstPort, Supplies))
            return 1;
    }
    const quint16 port = FreeTcpPort();
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(bin + QStringLiteral("krn-benchd"),
                  {QStringLiteral("--store-dir"), dir.path(), QStringLiteral("--local-port"), QStringLiteral("0"),
                   QStringLiteral("--sample-period"), QStringLiteral("1"), QStringLiteral("--http"),
                   QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!service.waitForStarted(5000) || !service.waitForReadyRead(30000)) {
        std::fprintf(stderr, "krn-benchd did not start\n");
        return 1;
    }
    // Every supply answering before anything is measured.
    RunLoop(5000);
    const qint64 pid = service.processId();

    std::vector<double> pages;
    for (int i = 0; i < 20 * runs; ++i)
        pages.push_back(LoadPage(port));

    std::vector<double> bare, live, latency;
    std::vector<double> runLatencyMedian, runLatencyP99;
    qint64 messages = 0;
    for (int run = 0; run < runs; ++run) {
        double c0 = ProcessCpuSeconds(pid);
        QElapsedTimer t;
        t.start();
        RunLoop(ms);
        bare.push_back((ProcessCpuSeconds(pid) - c0) / (double(t.nsecsElapsed()) / 1e9) * 100.0);

        std::vector<std::unique_ptr<QWebSocket>> sockets;
        std::vector<double> runLatency;
        int opened = 0;
        for (int k = 0; k < clients; ++k) {
            auto s = std::make_unique<QWebSocket>();
            QObject::connect(s.get(), &QWebSocket::connected, [&opened] { ++opened; });
            QObject::connect(s.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
                ++messages;
                const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
                if (o.value(QStringLiteral("type")).toString() == QLatin1String("reading"))
                    runLatency.push_back(double(BenchNowMs() - qint64(o.value(QStringLiteral("t")).toDouble())));
            });
            s->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/live").arg(port)));
            sockets.push_back(std::move(s));
        }
        if (!QTest::qWaitFor([&] { return opened == clients; }, 10000))
            std::fprintf(stderr, "only %d of %d clients connected\n", opened, clients);
        RunLoop(2000);
        runLatency.clear();
        c0 = ProcessCpuSeconds(pid);
        t.restart();
        RunLoop(ms);
        live.push_back((ProcessCpuSeconds(pid) - c0) / (double(t.nsecsElapsed()) / 1e9) * 100.0);
        runLatencyMedian.push_back(Percentile(runLatency, 0.5));
        runLatencyP99.push_back(Percentile(runLatency, 0.99));
        latency.insert(latency.end(), runLatency.begin(), runLatency.end());
        std::printf("run %d: service %.2f %% of a core without clients, %.2f %% with %d (+%.2f %%); reply to "
                    "message median %.1f ms, p99 %.1f ms (%zu readings)\n",
                    run + 1, bare.back(), live.back(), clients, live.back() - bare.back(), runLatencyMedian.back(),
                    runLatencyP99.back(), runLatency.size());
        std::fflush(stdout);
        for (auto& s : sockets)
            s->close();
        sockets.clear();
        RunLoop(1000);
    }
    std::vector<double> extra;
    for (size_t i = 0; i < bare.size(); ++i)
        extra.push_back(live[i] - bare[i]);
    const bool pagesOk = std::none_of(pages.begin(), pages.end(), [](double v) { return v < 0; });
    std::printf("page load (tiles page, its files, /api/supplies; %zu loads): median %.2f ms, p99 %.2f ms "
                "(limit %.0f ms)%s\n",
                pages.size(), Percentile(pages, 0.5), Percentile(pages, 0.99), PageLimitMs,
                pagesOk ? "" : " [a load failed]");
    std::printf("%d live clients at %d supplies / 1 s: +%.2f %% of a core (median of %d runs; service alone "
                "%.2f %%; limit %.1f %%)\n",
                clients, Supplies, Percentile(extra, 0.5), runs, Percentile(bare, 0.5), CpuLimitPercent);
    std::printf("reply to live message: median %.1f ms, p99 %.1f ms (%zu readings, %lld messages)\n",
                Percentile(latency, 0.5), Percentile(latency, 0.99), latency.size(), (long long)messages);
    service.terminate();
    service.waitForFinished(10000);
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
