#include "link/closing_signal.h"
#include "link/serial_ports.h"
#include "link/single_link.h"
#include "sim/sim_serial_supply.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QtTest>

namespace {

QCoro::Task<void> CountIdentification(int *calls)
{
    ++*calls;
    co_return;
}

// A single console's link on the serial port, talking to a simulated supply
// behind a pseudo-terminal.
struct Fixture {
    SimSerialSupply supply;
    ClosingSignal closing;
    SingleLink link{&closing};
    int unloads = 0;
    int identifications = 0;

    Fixture()
    {
        supply.open();
        link.LinkMode = 0;
        link.Connected = true;
        link.Comm1().setDevicePath(supply.slavePath());
        link.unloadConsole = [this] { ++unloads; };
        link.identifySupply = [this] { return CountIdentification(&identifications); };
    }
};

} // namespace

class TestSerialExchange : public QObject {
    Q_OBJECT
private slots:
    void exchangeTakesFixedWait_data();
    void exchangeTakesFixedWait();
    void closingDuringWaitLeavesPortOpen();
    void replyWhileNotConnectedIdentifiesAndIsNotHandedOn();
    void probeFindsTheAnsweringPort();
};

void TestSerialExchange::exchangeTakesFixedWait_data()
{
    QTest::addColumn<int>("minLength");
    QTest::addColumn<float>("timeout");
    QTest::newRow("long time-out") << 13 << 2.0f;
    QTest::newRow("no time-out") << 0 << 0.0f;
    QTest::newRow("reply longer than asked") << 3 << 0.01f;
}

void TestSerialExchange::exchangeTakesFixedWait()
{
    QFETCH(int, minLength);
    QFETCH(float, timeout);
    Fixture f;
    QVERIFY(f.supply.isOpen());

    QElapsedTimer clock;
    clock.start();
    const QString reply = QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETD"), QString(), minLength, timeout));
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reply.size(), 13);
    QCOMPARE(reply.mid(10, 2), QStringLiteral("OK"));
    QCOMPARE(f.supply.received(), QStringList{QStringLiteral("GETD")});
    QVERIFY(!f.link.Comm1().isOpen());
}

void TestSerialExchange::closingDuringWaitLeavesPortOpen()
{
    Fixture f;
    QTimer::singleShot(20, &f.closing, [&f] { f.closing.set(true); });
    QCOMPARE(QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)), QString());
    QVERIFY(f.link.Comm1().isOpen());
    QCOMPARE(f.unloads, 0);
}

void TestSerialExchange::replyWhileNotConnectedIdentifiesAndIsNotHandedOn()
{
    Fixture f;
    f.link.Connected = false;
    QCOMPARE(QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)), QString());
    QCOMPARE(f.identifications, 1);
    // While loading, the reply is handed on and nothing is identified.
    f.link.Loading = true;
    QCOMPARE(QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)).size(), 13);
    QCOMPARE(f.identifications, 1);
}

void TestSerialExchange::probeFindsTheAnsweringPort()
{
    SimSerialSupply silentBefore;
    SimSerialSupply answering;
    SimSerialSupply silentAfter;
    for (SimSerialSupply *supply : {&silentBefore, &answering, &silentAfter})
        QVERIFY(supply->open());
    silentBefore.faults().silent = true;
    silentAfter.faults().silent = true;

    const QStringList extra{silentBefore.slavePath(), answering.slavePath(), silentAfter.slavePath()};
    const QList<SerialPortEntry> entries = ListSerialPorts(extra);
    int answeringIndex = -1;
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].name, QStringLiteral("Com%1").arg(entries[i].number));
        if (entries[i].devicePath == answering.slavePath())
            answeringIndex = i;
    }
    QVERIFY(answeringIndex >= 0);
    QCOMPARE(entries.last().devicePath, silentAfter.slavePath());

    ClosingSignal closing;
    SingleLink link(&closing);
    link.LinkMode = 0;
    link.Loading = true; // as while the console loads: no identification
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, entries)), answeringIndex);
    QCOMPARE(silentAfter.received(), QStringList{QStringLiteral("GETD")});
    QVERIFY(silentBefore.received().isEmpty()); // probing stopped at the answer
    QCOMPARE(link.Comm1().devicePath(), answering.slavePath());

    // Nobody answers: the last entry is chosen.
    answering.faults().silent = true;
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, entries)), int(entries.size()) - 1);
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, {})), -1);
}

QTEST_GUILESS_MAIN(TestSerialExchange)
#include "test_serial_exchange.moc"
