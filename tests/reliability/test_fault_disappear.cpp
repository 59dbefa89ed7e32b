// A supply that goes away and comes back, on UDP and on the pseudo-terminal,
// under the real consoles: the readout shows it gone after two bad polls,
// the console picks it up again by itself and keeps polling meanwhile.
// bench_away_cpu measures what that waiting costs in processor time.
#include <QtTest>

#include "sim/sim_serial_supply.h"
#include "tests/multi/multi_fixture.h"
#include "tests/single/console_fixture.h"

namespace {

// Ticks of a console while its supply is away, before it comes back.
constexpr int AwayTicks = 5;

// Waits until `c` has finished `count` more poll ticks.
bool TicksPass(MainFrm* c, int count)
{
    QSignalSpy ticks(c, &MainFrm::tickDone);
    return QTest::qWaitFor([&] { return ticks.count() >= count; }, 5000 + 2000 * count);
}

bool ShowsReading(MainFrm* c)
{
    const QString v = ReadoutVoltageText(c->session().readout());
    return !v.isEmpty() && v != QLatin1String("-1");
}

// Waits for the readout to show the supply gone; checks it took at least two
// polls since `getdsBefore`.
bool GoneAfterTwoPolls(MainFrm* c, const SimEndpoint& supply, int getdsBefore)
{
    if (!QTest::qWaitFor([c] { return ReadoutVoltageText(c->session().readout()) == QLatin1String("-1"); }, 5000))
        return false;
    return CountReceived(supply, QStringLiteral("GETD")) - getdsBefore >= 2;
}

} // namespace

class TestFaultDisappear : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Prompter::install(nullptr); }
    void udpSupplyGoesAndComesBack();
    void serialSupplyGoesAndComesBack();
    void multiSupplyGoesAndComesBack();
};

void TestFaultDisappear::udpSupplyGoesAndComesBack()
{
    Prompter::install(std::make_unique<ScriptedPrompter>());
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.faults().silent = true; // away when the console opens
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(!c->connected());

    QVERIFY(TicksPass(c, AwayTicks));
    QVERIFY(!c->connected());

    // It answers: the console identifies it by itself, once.
    const int galls = CountReceived(supply, QStringLiteral("GALL"));
    supply.faults().silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(c->connected(), 5000);
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), galls + 1);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsReading(c), 5000);

    // It goes away: "-1" after two bad polls.
    const int getds = CountReceived(supply, QStringLiteral("GETD"));
    supply.faults().silent = true;
    QVERIFY(GoneAfterTwoPolls(c, supply, getds));
    // The poll keeps asking all along.
    QTRY_VERIFY_WITH_TIMEOUT(CountReceived(supply, QStringLiteral("GETD")) - getds >= 5, 15000);

    // Back: readings again, with no operator action.
    supply.faults().silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(ShowsReading(c), 5000);
    QVERIFY(c->connected());
    QVERIFY(f.closeConsole());
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 1);
}

// The pseudo-terminal vanishes altogether (the device is gone, opening the
// port fails) and comes back as a new device behind the same path.
void TestFaultDisappear::serialSupplyGoesAndComesBack()
{
    Prompter::install(std::make_unique<ScriptedPrompter>());
    QTemporaryDir ttyDir;
    const QString ttyPath = ttyDir.filePath(QStringLiteral("ttyKRN0"));
    SimUdpSupply udp; // the Ethernet settings lead nowhere
    QVERIFY(udp.listen());
    udp.faults().silent = true;
    SimSerialSupply serial;
    QVERIFY(serial.open(ttyPath));
    ConsoleFixture f;
    f.shared.serialDevices = {ttyPath};
    QVERIFY(f.openStore(udp.port()));
    QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("UsbPort"), QStringLiteral("0")));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QTRY_VERIFY_WITH_TIMEOUT(ShowsReading(c), 5000);

    const int getds = CountReceived(serial, QStringLiteral("GETD"));
    serial.close();
    QVERIFY(!QFileInfo::exists(ttyPath));
    // Nothing reaches a closed supply: count the console's ticks instead.
    int ticks = 0;
    QObject::connect(c, &MainFrm::tickDone, c, [&ticks] { ++ticks; });
    QTRY_VERIFY_WITH_TIMEOUT(ReadoutVoltageText(c->session().readout()) == QLatin1String("-1"), 5000);
    QVERIFY(ticks >= 2);
    QCOMPARE(CountReceived(serial, QStringLiteral("GETD")), getds);

    QVERIFY(TicksPass(c, AwayTicks));
    QCOMPARE(ReadoutVoltageText(c->session().readout()), QStringLiteral("-1"));

    QVERIFY(serial.open(ttyPath));
    QTRY_VERIFY_WITH_TIMEOUT(ShowsReading(c), 5000);
    QVERIFY(CountReceived(serial, QStringLiteral("GETD")) > getds);
    QVERIFY(f.closeConsole());
    QCOMPARE(CountReceived(serial, QStringLiteral("ENDS")), 1);
}

// In the multi console one supply of three goes away: only its slot shows
// passes without a reading, and it reads again when it is back.
void TestFaultDisappear::multiSupplyGoesAndComesBack()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    auto newestVolts = [&f](int slot) { return f.slot(slot).Samples[0].voltage; };
    QVERIFY(f.pass());
    for (int k = 0; k < 3; ++k)
        QCOMPARE(newestVolts(k), 1.0f + float(k));

    f.supplies[1]->faults().silent = true;
    QVERIFY(f.pass());
    QCOMPARE(newestVolts(1), -1.0f);
    QCOMPARE(newestVolts(0), 1.0f);
    QCOMPARE(newestVolts(2), 3.0f);

    for (int pass = 0; pass < 3; ++pass) {
        QVERIFY(f.pass());
        QCOMPARE(newestVolts(1), -1.0f);
        QCOMPARE(newestVolts(2), 3.0f);
    }

    f.supplies[1]->faults().silent = false;
    QVERIFY(f.pass());
    QCOMPARE(newestVolts(1), 2.0f);
    QVERIFY(f.closeConsole());
}

QTEST_MAIN(TestFaultDisappear)
#include "test_fault_disappear.moc"
