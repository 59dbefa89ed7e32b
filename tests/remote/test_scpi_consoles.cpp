// A test engineer's script (pyvisa with its pure-Python backend, over a raw
// socket) reads and sets the simulated supplies of both consoles through the
// command server: what the supplies receive is the operator's wire, the
// windows show the change, and one client's pending setting never holds up
// another client's queries.
#include <QtTest>

#include "../multi/multi_fixture.h"
#include "../single/console_fixture.h"
#include "python_client.h"
#include "multi/session/slot_supply.h"
#include "remote/supply_control.h"
#include "single/session/single_supply.h"
#include "remote_fixture.h"
#include "single/switch_pictures.h"

namespace {

bool GoodReading(const RemoteBench& bench, const QString& supply)
{
    const std::optional<SupplyReading> r = bench.latestReading(supply);
    return r && r->ok;
}

// The single console on its simulated supply (UVL 12 V) behind a command
// server, once its first good reading is in.
bool StartSingle(RemoteFixture& remote, SupplyConsoleFixture& f)
{
    f.supply.model().setUpperVoltageLimit(12.0f);
    f.shared.events = &remote.events;
    if (!f.start())
        return false;
    remote.bench.attach(std::make_shared<SupplyControl>(QList<Supply*>{&f.console->sessionPtr()->supply()}));
    return remote.listen() &&
           QTest::qWaitFor([&] { return GoodReading(remote.bench, SingleSupplyName()); }, 8000);
}

} // namespace

class TestScpiConsoles : public QObject {
    Q_OBJECT
private slots:
    void singleConsole();
    void multiConsole();
    void pendingSettingHoldsUpNoOtherClient();
    void driverStartUpAndHalfClose();
};

void TestScpiConsoles::singleConsole()
{
    RemoteFixture remote;
    SupplyConsoleFixture f;
    QVERIFY(StartSingle(remote, f));
    const QString volts = QString::number(remote.bench.latestReading(SingleSupplyName())->volts, 'f', 2);

    bool ok = false;
    const QStringList got = PythonClient::Run(QStringLiteral(R"PY(
i = inst()
out(i.query('SYST:SUPP?'))
out(i.query('MEASure:VOLTage? (@single)'))
out(i.query('SYST:LINK? (@single)'))
i.write('SOUR:VOLT 7.5,(@single)')
out(i.query('*OPC?'))
out(i.query('SOUR:VOLT? (@single);SYST:ERR?'))
i.write('volt 15,(@single)')
out(i.query('SOUR:VOLT? (@single);SYST:ERR?'))
i.write('CURR 500mA,(@single)')
i.write('OUTP OFF,(@single)')
out(i.query('OUTP? (@single);SOUR:CURR? (@single);SYST:ERR?'))
)PY"),
                                              remote.port(), &ok);
    QVERIFY(ok);
    const QStringList expected{
        "single",
        volts,
        "UP",
        "1",
        "7.50;0,\"No error\"",
        "12.00;-222,\"Data out of range;single: clamped to 12\"",
        "0;0.500;0,\"No error\"",
    };
    QCOMPARE(got, expected);
    // The operator's wire: preset digit and hundredths, the clamp to the UVL;
    // each voltage is followed by the preset table's upload, as the
    // operator's is (preset A's "VOLT0" again).
    QStringList presetA = LinesOf(f.supply, QStringLiteral("VOLT0"));
    QCOMPARE(presetA.size(), 4);
    presetA.removeDuplicates();
    QCOMPARE(presetA, (QStringList{"VOLT00750", "VOLT01200"}));
    QCOMPARE(LinesOf(f.supply, QStringLiteral("CURR")), QStringList{"CURR00500"});
    QCOMPARE(LinesOf(f.supply, QStringLiteral("SOUT")), QStringList{"SOUT0"});
    QVERIFY(!f.supply.model().outputOn());
    // The window shows it as if the operator had done it.
    QCOMPARE(f.box(QStringLiteral("TextSetVC(0)"))->text(), QStringLiteral("12.0V"));
    QCOMPARE(f.box(QStringLiteral("TextSetVC(1)"))->text(), QStringLiteral("0.50A"));
    QVERIFY(OutputIsOff(f.console->outputPicture()));
}

void TestScpiConsoles::multiConsole()
{
    RemoteFixture remote;
    MultiFixture f;
    QVERIFY(f.open(3));
    f.shared.events = &remote.events;
    QVERIFY(f.start(0));
    remote.bench.attach(std::make_shared<SupplyControl>(f.console->sessionPtr()->supplies()));
    QVERIFY(remote.listen());
    QVERIFY(QTest::qWaitFor([&] { return GoodReading(remote.bench, SlotSupplyName(2)); }, 10000));
    QStringList volts, amps;
    for (int k = 0; k < 3; ++k) {
        const SupplyReading r = *remote.bench.latestReading(SlotSupplyName(k));
        volts.append(QString::number(r.volts, 'f', 2));
        amps.append(QString::number(r.amps, 'f', 3));
    }
    f.wire.clear();

    bool ok = false;
    const QStringList got = PythonClient::Run(QStringLiteral(R"PY(
i = inst()
out(i.query('SYST:SUPP?'))
out(i.query('MEAS:VOLT? (@0:2)'))
out(i.query('MEAS:CURR? (@0,1,2,3)'))
i.write('SOUR:VOLT 5,(@1)')
i.write('SOUR:CURR 9,(@2)')
out(i.query('SOUR:VOLT? (@1);SOUR:CURR? (@2);SYST:ERR?'))
i.write('OUTP OFF,(@0)')
out(i.query('OUTP? (@0,1);SYST:ERR?'))
i.write('OUTP:ALL OFF')
out(i.query('OUTP? (@0:2)'))
i.write('SOUR:VOLT 5,(@5)')
out(i.query('SYST:ERR?'))
i.write('SOUR:VOLT 30,(@0)')
out(i.query('SOUR:VOLT? (@0);SYST:ERR?'))
)PY"),
                                              remote.port(), &ok);
    QVERIFY(ok);
    const QStringList expected{
        "slot-00,slot-01,slot-02",
        volts.join(QLatin1Char(',')),
        amps.join(QLatin1Char(',')) + ",9.91E37",
        "5.00;5.000;-222,\"Data out of range;slot-02: clamped to 5\"",
        "0,1;0,\"No error\"",
        "0,0,0",
        "-241,\"Hardware missing;slot-05: not polled\"",
        // Beyond the supply's voltage limit (16 V).
        "16.00;-222,\"Data out of range;slot-00: clamped to 16\"",
    };
    QCOMPARE(got, expected);
    // The operator's Enter parameters, each to its own supply.
    QStringList setLines;
    for (const WireLine& w : f.wire)
        if (!w.line.startsWith(QLatin1String("GETD")))
            setLines.append(QStringLiteral("%1 %2").arg(w.slot).arg(w.line));
    QCOMPARE(setLines, (QStringList{"1 VOLT0500", "2 CURR500", "0 SOUT0", "0 SOUT0", "1 SOUT0", "2 SOUT0", "0 VOLT1600"}));
    for (int k = 0; k < 3; ++k)
        QVERIFY(!f.supplies[size_t(k)]->model().outputOn());
    // The selected supply's box shows what was sent to it; the others' not.
    QCOMPARE(f.console->selectedSupply(), qint16(0));
    QCOMPARE(f.console->findChild<QLineEdit*>(QStringLiteral("TextSetVC(0)"))->text(), QStringLiteral("16.0V"));
}

void TestScpiConsoles::pendingSettingHoldsUpNoOtherClient()
{
    RemoteFixture remote;
    SupplyConsoleFixture f;
    f.shared.events = &remote.events;
    QVERIFY(f.start());
    remote.bench.attach(std::make_shared<SupplyControl>(QList<Supply*>{&f.console->sessionPtr()->supply()}));
    QVERIFY(remote.listen());
    QVERIFY(QTest::qWaitFor([&] { return GoodReading(remote.bench, SingleSupplyName()); }, 8000));
    // No tick serves requests now: a setting waits for its console.
    SupplySession& session = f.console->session();
    QVERIFY(QTest::qWaitFor([&] { return session.exchangeLock().tryLock(); }, 5000));
    session.exchangeLock().unlock();
    session.TimerGETD().stop();

    PythonClient waiting;
    waiting.start(QStringLiteral(R"PY(
i = inst(timeout=15000)
i.write('SOUR:VOLT 3,(@single)')
out('A', i.query('SYST:ERR?'))
)PY"),
                  remote.port());
    QVERIFY(QTest::qWaitFor([&] { return session.requests().setpointPending[0]; }, 8000));
    PythonClient asking;
    asking.start(QStringLiteral(R"PY(
i = inst()
values = set(i.query('MEAS:VOLT? (@single)') for k in range(50))
out('B', len(values), i.query('*IDN?'))
)PY"),
                 remote.port());
    QVERIFY(asking.wait());
    QCOMPARE(asking.lines(), QStringList{"B 1 KRN,KRN Control,testhost,1.0.0"});
    QVERIFY2(waiting.running(), "the pending setting ended before the other client's queries were answered");
    QVERIFY(LinesOf(f.supply, QStringLiteral("VOLT")).isEmpty());

    // It gives up after its wait; the request stays for the console.
    QVERIFY(waiting.wait());
    QCOMPARE(waiting.lines(),
             QStringList{"A -200,\"Execution error;single: the console is busy; the request waits\""});
    session.TimerGETD().start();
    QVERIFY(QTest::qWaitFor([&] { return !LinesOf(f.supply, QStringLiteral("VOLT")).isEmpty(); }, 5000));
    QCOMPARE(LinesOf(f.supply, QStringLiteral("VOLT")), QStringList{"VOLT00300"});
}

void TestScpiConsoles::driverStartUpAndHalfClose()
{
    RemoteFixture remote;
    SupplyConsoleFixture f;
    QVERIFY(StartSingle(remote, f));
    const int outputSwitches = LinesOf(f.supply, QStringLiteral("SOUT")).size();

    bool ok = false;
    const QStringList got = PythonClient::Run(QStringLiteral(R"PY(
i = inst()
# What an instrument driver sends when it opens the connection.
i.write('*RST; *CLS; *ESE 1; *SRE 32')
out(i.query('*IDN?').split(',')[0])
out(i.query('SYST:ERR?'))
# A setting, then status polling until the operation is complete.
i.write('SOUR:VOLT MAX,(@single);*OPC')
for k in range(50):
    stb = int(i.query('*STB?'))
    if stb & 32:
        break
out(stb)
out(i.query('*ESR?'), i.query('*STB?'), i.query('*OPC?'))
out(i.query('SOUR:VOLT? (@single);SOUR:VOLT? MAX,(@single);SOUR:CURR? MIN,(@single);SYST:ERR?'))
out(i.query('MEAS:VOLT? (@single,single)').count(','))
i.close()
# Lines sent before the client shuts its write side are all worked
# through and answered, a setting among them.
s = raw()
s.sendall(b'VOLT 7.5,(@single)\nVOLT? (@single)\n*OPC?\n')
s.shutdown(socket.SHUT_WR)
data = b''
while True:
    chunk = s.recv(4096)
    if not chunk:
        break
    data += chunk
out(data.decode().replace('\n', '|'))
)PY"),
                                              remote.port(), &ok);
    QVERIFY(ok);
    const QStringList expected{
        "KRN", "0,\"No error\"", "96", "1 0 1", "12.00;12.00;0.000;0,\"No error\"", "1", "7.50|1|",
    };
    QCOMPARE(got, expected);
    // *RST went to no supply: the output was not switched, and the only
    // voltages sent are the two asked for.
    QCOMPARE(LinesOf(f.supply, QStringLiteral("SOUT")).size(), outputSwitches);
    QStringList presetA = LinesOf(f.supply, QStringLiteral("VOLT0"));
    presetA.removeDuplicates();
    QCOMPARE(presetA, (QStringList{"VOLT01200", "VOLT00750"}));
}

QTEST_MAIN(TestScpiConsoles)
#include "test_scpi_consoles.moc"
