// Exchanges against supplies that answer late, short, garbled or from another
// port at random: no reply the consoles take may belong to another command
// or another supply.
#include <QtTest>

#include "link/closing_signal.h"
#include "tests/reliability/fault_exchange_run.h"

namespace {

constexpr double Share = 0.1; // of each fault kind
constexpr float Timeout = 0.08f;
constexpr int LateMs = 200;   // well past the time-out, however loaded the machine: lands in a later exchange

} // namespace

class TestFaultExchanges : public QObject {
    Q_OBJECT
private slots:
    void singleLinkOverUdp();
    void multiLinkOverSeveralSupplies();
    void singleLinkOverSerial();
};

void TestFaultExchanges::singleLinkOverUdp()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    SignSupply(supply, 0);
    RandomFaults faults(supply, 7, Share, LateMs, true);
    ClosingSignal closing;
    SingleLink link(&closing);
    AimSingleLinkUdp(link, supply);

    FaultCounts counts;
    QCoro::waitFor(RunSingleLinkFaults(&link, &supply, &faults, 1000, Timeout, &counts));
    // "garbled accepted" are garbled "GETS" replies: that layout is judged by
    // its length alone, and garbling keeps the length.
    qInfo("%s", qPrintable(counts.summary()));
    QCOMPARE(counts.exchanges, 1000);
    QCOMPARE(counts.misattributed, 0);
    // Every fault kind happened, and most replies still came through.
    for (int k = 1; k < 5; ++k)
        QVERIFY(counts.injected[k] > 50);
    QVERIFY(counts.droppedDatagrams > 0);
    QVERIFY(counts.accepted > 300);
}

void TestFaultExchanges::multiLinkOverSeveralSupplies()
{
    FaultySupplies supplies(4, Share, LateMs);
    QVERIFY(!supplies.targets.empty());
    ClosingSignal closing;
    MultiLink link(&closing);
    link.udp().setLocal(QHostAddress::LocalHost, 0);

    FaultCounts counts;
    QCoro::waitFor(RunMultiLinkFaults(&link, supplies.targets, 1000, Timeout, &counts));
    qInfo("%s", qPrintable(counts.summary()));
    QCOMPARE(counts.exchanges, 1000);
    QCOMPARE(counts.misattributed, 0);
    // Late replies of one supply reach the socket while it is aimed at the
    // next one, and are dropped there.
    QVERIFY(counts.droppedDatagrams > counts.injected[int(InjectedFault::OtherSender)]);
    QVERIFY(counts.accepted > 300);
}

// The serial exchange waits a fixed 0.15 s, so fewer exchanges; a late reply
// lands while the port is closed or in the next exchange's wait.
void TestFaultExchanges::singleLinkOverSerial()
{
    SimSerialSupply supply;
    QVERIFY(supply.open());
    SignSupply(supply, 3);
    RandomFaults faults(supply, 5, Share, 170, false);
    ClosingSignal closing;
    SingleLink link(&closing);
    AimSingleLinkSerial(link, supply);

    FaultCounts counts;
    QCoro::waitFor(RunSingleLinkFaults(&link, &supply, &faults, 100, Timeout, &counts));
    qInfo("%s", qPrintable(counts.summary()));
    QCOMPARE(counts.exchanges, 100);
    QCOMPARE(counts.misattributed, 0);
    QVERIFY(counts.accepted > 30);
}

QTEST_MAIN(TestFaultExchanges)
#include "test_fault_exchanges.moc"
