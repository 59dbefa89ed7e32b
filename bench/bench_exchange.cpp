// Figures for the datagram exchange: the time of one "GETD" exchange against
// the simulated supply on loopback, and the processor time used while an
// exchange waits for a reply that never comes.
#include "link/closing_signal.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_udp_supply.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

QCoro::Task<std::vector<double>> TimeSingle(SingleLink *link, int count)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        const QString reply = co_await link->SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        if (reply.size() != 13)
            std::printf("exchange %d: unexpected reply length %d\n", i, int(reply.size()));
    }
    co_return ms;
}

QCoro::Task<std::vector<double>> TimeMulti(MultiLink *link, int count)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        co_await link->MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 0.1f);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    co_return ms;
}

void PrintFigures(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%-40s n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(), median, p99, ms.back());
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 1000;
    ClosingSignal closing;
    SimUdpSupply supply;
    supply.listen();

    SingleLink single(&closing);
    single.LocalPort = 0;
    single.Connected = true;
    single.BindLocalAddress(QStringLiteral("127.0.0.1"));
    single.Winsock1().setRemote(QStringLiteral("127.0.0.1"), supply.port());
    PrintFigures("GETD, single console (socket per exchange)", QCoro::waitFor(TimeSingle(&single, count)));

    MultiLink multi(&closing);
    multi.Winsock1().setLocal(QHostAddress::LocalHost, 0);
    multi.setRemote(QStringLiteral("127.0.0.1"), supply.port());
    PrintFigures("GETD, multi console (socket kept open)", QCoro::waitFor(TimeMulti(&multi, count)));

    supply.faults().silent = true;
    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    QCoro::waitFor(single.SendCommand(QStringLiteral("GALL"), QString(), 54, 0.6f));
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("waiting 0.6 s for no reply: wall %.3f s, cpu %.3f ms (%.3f %% of wall)\n", wallSeconds, cpu * 1e3,
                100.0 * cpu / wallSeconds);
    return 0;
}
