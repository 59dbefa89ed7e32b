#pragma once
// What the soak benchmarks share: the event-loop stall probe, a plain wait
// on the event loop, and krn-supply-sim serving supplies on consecutive
// loopback ports.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Ticks later than this count as stalls.
inline constexpr double StallGoalMs = 20.0;

// A 10 ms timer that records how late each of its ticks came.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 ns = clock_.nsecsElapsed();
            const double lateMs = double(ns - last_) / 1e6 - 10.0;
            last_ = ns;
            worstMs_ = std::max(worstMs_, lateMs);
            if (lateMs > StallGoalMs)
                ++overGoal_;
            ++ticks_;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void reset()
    {
        worstMs_ = 0;
        overGoal_ = 0;
        ticks_ = 0;
    }
    double worstMs() const { return worstMs_; }
    int overGoal() const { return overGoal_; }
    qint64 ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double worstMs_ = 0;
    int overGoal_ = 0;
    qint64 ticks_ = 0;
};

inline void RunLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts krn-supply-sim on `count` UDP ports from *firstPort, moving up by
// 50 while another run holds them. Returns the first port (also left in
// *firstPort), or -1 with the reason on stderr.
inline int StartSimulatedSupplies(QProcess& sim, const QString& simPath, int* firstPort, int count)
{
    sim.setProcessChannelMode(QProcess::MergedChannels);
    for (int attempt = 0; attempt < 10; ++attempt, *firstPort += 50) {
        sim.start(simPath, {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1-%2").arg(*firstPort).arg(*firstPort + count - 1)});
        QByteArray out;
        QElapsedTimer started;
        started.start();
        while (out.count("ready") < count && started.elapsed() < 8000 && sim.waitForReadyRead(1000))
            out += sim.readAll();
        if (out.count("ready") == count)
            return *firstPort;
        sim.kill();
        sim.waitForFinished(3000);
    }
    std::fprintf(stderr, "krn-supply-sim did not serve %d supplies (%s)\n", count, qPrintable(simPath));
    return -1;
}

// The soaks' command line: --minutes M (default 2), --seconds S (instead,
// at least `minimumSeconds`), --port P (the first supply port, default
// `defaultPort`). Returns the seconds to run; *firstPort gets the port.
inline int ReadSoakLength(const QCoreApplication& app, int minimumSeconds, int defaultPort, int* firstPort)
{
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("minutes"), QStringLiteral("Minutes to run."), QStringLiteral("M"),
                        QStringLiteral("2")},
                       {QStringLiteral("seconds"), QStringLiteral("Seconds to run (instead of minutes)."),
                        QStringLiteral("S")},
                       {QStringLiteral("port"), QStringLiteral("First supply port."), QStringLiteral("P"),
                        QString::number(defaultPort)}});
    parser.process(app);
    *firstPort = parser.value(QStringLiteral("port")).toInt();
    return parser.isSet(QStringLiteral("seconds"))
               ? std::max(minimumSeconds, parser.value(QStringLiteral("seconds")).toInt())
               : std::max(1, parser.value(QStringLiteral("minutes")).toInt()) * 60;
}
