#include "link/closing_signal.h"
#include "link/command_set.h"
#include "link/serial_ports.h"
#include "link/single_link.h"
#include "sim/sim_serial_supply.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Bytes waiting in the input queue of the terminal at `path`, read without
// taking them (-1 when it cannot be asked).
int PendingInput(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int n = -1;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        n = -1;
    ::close(fd);
    return n;
}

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
        link.setLinkMode(0);
        link.setConnected(true);
        link.serial().setDevicePath(supply.slavePath());
        link.setUnloadConsole([this] { ++unloads; });
        link.setIdentifySupply([this] { return CountIdentification(&identifications); });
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
    void lateReplyIsNotTakenForTheNextCommand_data();
    void lateReplyIsNotTakenForTheNextCommand();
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
    QVERIFY(!f.link.serial().isOpen());
}

void TestSerialExchange::closingDuringWaitLeavesPortOpen()
{
    Fixture f;
    QTimer::singleShot(20, &f.closing, [&f] { f.closing.set(true); });
    QCOMPARE(QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)), QString());
    QVERIFY(f.link.serial().isOpen());
    QCOMPARE(f.unloads, 0);
}

void TestSerialExchange::replyWhileNotConnectedIdentifiesAndIsNotHandedOn()
{
    Fixture f;
    f.link.setConnected(false);
    QCOMPARE(QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)), QString());
    QCOMPARE(f.identifications, 1);
    // While loading, the reply is handed on and nothing is identified.
    f.link.setLoading(true);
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
    link.setLinkMode(0);
    link.setLoading(true); // as while the console loads: no identification
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, entries)), answeringIndex);
    QCOMPARE(silentAfter.received(), QStringList{QStringLiteral("GETD")});
    QVERIFY(silentBefore.received().isEmpty()); // probing stopped at the answer
    QCOMPARE(link.serial().devicePath(), answering.slavePath());

    // Nobody answers: the last entry is chosen.
    answering.faults().silent = true;
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, entries)), int(entries.size()) - 1);
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, {})), -1);
}

void TestSerialExchange::lateReplyIsNotTakenForTheNextCommand_data()
{
    QTest::addColumn<QString>("late");
    QTest::addColumn<int>("preset");
    QTest::newRow("late preset recall, then preset A") << "SABC1" << 0;
    QTest::newRow("late preset A, then preset B") << "GETS0" << 1;
    QTest::newRow("late preset B, then preset C") << "GETS1" << 2;
}

// A reply that comes after the fixed wait lies in the port's input until the
// next exchange: that exchange clears it once the port is open, so it reads
// only its own reply.
void TestSerialExchange::lateReplyIsNotTakenForTheNextCommand()
{
    QFETCH(QString, late);
    QFETCH(int, preset);
    Fixture f;
    QVERIFY(f.supply.isOpen());
    f.supply.model().setPresetVolts(preset, 7.5f);
    f.supply.model().setPresetAmps(preset, 1.25f);
    // Only the reply to `late` comes late, well after the wait.
    QObject::connect(&f.supply, &SimEndpoint::lineReceived, &f.supply,
                     [&](const QString &line) { f.supply.faults().delayMs = line == late ? 400 : 0; });

    QCOMPARE(QCoro::waitFor(f.link.SendCommand(late.left(4), late.mid(4), 3, 0.2f)), QString());
    QCOMPARE(f.supply.received(), QStringList{late});
    // The late reply has reached the closed port's input.
    QVERIFY(QTest::qWaitFor([&] { return PendingInput(f.supply.slavePath()) > 0; }, 5000));

    const QString reply = QCoro::waitFor(f.link.SendCommand(QStringLiteral("GETS"), GetsParameter(preset), 10, 0.2f));
    QVERIFY2(IsGoodGets(reply), qPrintable(reply));
    const PresetSetting read = DecodeGets(reply);
    QCOMPARE(read.volts, 7.5f);
    QCOMPARE(read.amps, 1.25f);
    QCOMPARE(PendingInput(f.supply.slavePath()), 0);
}

QTEST_GUILESS_MAIN(TestSerialExchange)
#include "test_serial_exchange.moc"
