// Ten thousand exchanges per link against simulated supplies that answer
// late, short, garbled or from another port (10 % of each), counting every
// reply taken for another command or supply. Prints the counts and the
// exchange rate; never fails.
//
//   bench_fault_exchanges [--count N] [--timeout S]
// Defaults: 10000 exchanges over UDP for each link, 0.04 s time-out; the
// serial link runs a tenth of them (its wait is a fixed 0.15 s).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "link/closing_signal.h"
#include "tests/reliability/fault_exchange_run.h"

namespace {

void Print(const char* what, const FaultCounts& counts, const QElapsedTimer& clock)
{
    std::printf("%-28s %s; %.0f exchanges/s\n", what, qPrintable(counts.summary()),
                counts.exchanges / (double(clock.elapsed()) / 1000.0));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("count"), QStringLiteral("Exchanges per UDP link."), QStringLiteral("N"),
                        QStringLiteral("10000")},
                       {QStringLiteral("timeout"), QStringLiteral("Exchange time-out, seconds."), QStringLiteral("S"),
                        QStringLiteral("0.04")}});
    parser.process(app);
    const int count = std::max(4, parser.value(QStringLiteral("count")).toInt());
    const float timeout = parser.value(QStringLiteral("timeout")).toFloat();
    const int lateMs = int(timeout * 1000) + 15;

    FaultCounts total;
    {
        SimUdpSupply supply;
        supply.listen();
        SignSupply(supply, 0);
        RandomFaults faults(supply, 7, 0.1, lateMs, true);
        ClosingSignal closing;
        SingleLink link(&closing);
        AimSingleLinkUdp(link, supply);
        FaultCounts counts;
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(RunSingleLinkFaults(&link, &supply, &faults, count, timeout, &counts));
        Print("single link, UDP:", counts, clock);
        total.add(counts);
    }
    {
        FaultySupplies supplies(8, 0.1, lateMs);
        ClosingSignal closing;
        MultiLink link(&closing);
        link.udp().setLocal(QHostAddress::LocalHost, 0);
        FaultCounts counts;
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(RunMultiLinkFaults(&link, supplies.targets, count, timeout, &counts));
        Print("multi link, 8 supplies:", counts, clock);
        total.add(counts);
    }
    {
        SimSerialSupply supply;
        supply.open();
        SignSupply(supply, 3);
        RandomFaults faults(supply, 5, 0.1, 170, false);
        ClosingSignal closing;
        SingleLink link(&closing);
        AimSingleLinkSerial(link, supply);
        FaultCounts counts;
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(RunSingleLinkFaults(&link, &supply, &faults, std::max(4, count / 10), timeout, &counts));
        Print("single link, serial:", counts, clock);
        total.add(counts);
    }
    std::printf("%-28s %s\n", "all:", qPrintable(total.summary()));
    return 0;
}
