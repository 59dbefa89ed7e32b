// The single-supply session's link without a window: the settings it loads
// and stores, the serial probe, identification over UDP and a serial
// pseudo-terminal, the address change and "Apply" of new settings.
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include "sim/sim_serial_supply.h"
#include "single/session/link_settings.h"
#include "tests/models/single_session_fixture.h"
#include "tests/single/wire_lines.h"

namespace {

quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The entry of `ports` for `device`, or -1.
int entryFor(const QList<SerialPortEntry>& ports, const QString& device)
{
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i].devicePath == device)
            return i;
    return -1;
}

QStringList linkRows(const SingleSessionFixture& f)
{
    QStringList rows;
    for (const char* key : {"Remote_IP", "Remote_Port", "Local_IP", "Local_port", "UsbPort"})
        rows << f.setting(key);
    return rows;
}

} // namespace

class TestModelSingleLink : public QObject {
    Q_OBJECT
private slots:
    void defaultRemoteAddress_data();
    void defaultRemoteAddress();
    void loadAddsMissingSettingsOnce();
    void identifiesOverUdp();
    void probeFindsTheSerialSupply();
    void addressChangeStopsThePollAndDropsSetpoints();
    void applyMovesTheLinkAndIsReloaded();
    void applyMovesToTheSerialPort();
    void applyWaitsForNoProgram();
};

void TestModelSingleLink::defaultRemoteAddress_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::newRow("local network") << "10.1.2.3" << "10.1.2.100";
    QTest::newRow("none") << "" << "192.168.0.100";
    QTest::newRow("any address") << "0.0.0.0" << "192.168.0.100";
    QTest::newRow("shortened") << "192.168.1" << "192.168.0.100";
}

void TestModelSingleLink::defaultRemoteAddress()
{
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QCOMPARE(DefaultRemoteIp(local), remote);
}

// A store without link rows gets them with their defaults at the first load;
// a later session reads them back and adds nothing.
void TestModelSingleLink::loadAddsMissingSettingsOnce()
{
    SingleSessionFixture f;
    QVERIFY(f.open(false));
    QCOMPARE(f.setting("Remote_Port"), QStringLiteral("<none>"));
    QSignalSpy changed(f.session.get(), &SupplySession::linkSettingsChanged);
    f.session->openLink();
    QCOMPARE(changed.count(), 1);
    const LinkSettings& s = f.session->linkSettings();
    QCOMPARE(f.setting("Remote_Port"), QStringLiteral("4001"));
    QCOMPARE(f.setting("Local_port"), QStringLiteral("6008"));
    QCOMPARE(f.setting("UsbPort"), QStringLiteral("1"));
    QCOMPARE(f.setting("Remote_IP"), s.remoteIp);
    QCOMPARE(s.remotePort, quint16(4001));
    QCOMPARE(s.localPort, quint16(6008));
    QCOMPARE(s.linkMode, 1);
    QCOMPARE(f.shared.LinkMode, qint16(1));
    QCOMPARE(f.session->link().udp().remotePort(), quint16(4001));

    const QStringList rows = linkRows(f);
    SessionPtr again = SupplySession::create(*f.store, f.shared, &f.closing);
    again->openLink();
    QCOMPARE(linkRows(f), rows);
    QCOMPARE(again->linkSettings().remoteIp, s.remoteIp);
    QCOMPARE(again->linkSettings().localIp, s.localIp);
    again->abandon();
}

void TestModelSingleLink::identifiesOverUdp()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    f.supply.model().setRange(1);
    QSignalSpy identified(f.session.get(), &SupplySession::identified);
    QCoro::waitFor(f.session->load());
    QVERIFY(!f.session->loading());
    QCOMPARE(identified.count(), 0);
    // (The serial probe's "GETD" goes over the selected link: this machine's
    // own serial ports may have sent some here.)
    const qsizetype from = f.supply.received().size();
    QCoro::waitFor(f.session->changeAddress(QStringLiteral("00")));
    QCOMPARE(identified.count(), 1);
    QCOMPARE(identified.first().first().toBool(), true);
    QCOMPARE(f.session->identity().ratedV, 27.0f);
    QCOMPARE(f.session->identity().ratedC, 3.0f);
    // The identification, then only the poll.
    QVERIFY(f.waitForLine(from + 1, QStringLiteral("GETD")));
    QCOMPARE(f.linesFrom(from).first(), QStringLiteral("GALL"));
    QCOMPARE(WithoutPolls(f.linesFrom(from)), QStringList{QStringLiteral("GALL")});
}

// The probe asks the pseudo-terminal "GETD" under the exchange lock and
// reports its entry; the identification then goes over it.
void TestModelSingleLink::probeFindsTheSerialSupply()
{
    SimSerialSupply serial;
    QVERIFY(serial.open());
    serial.model().setRange(2);
    SingleSessionFixture f;
    f.shared.serialDevices = {serial.slavePath()};
    QVERIFY(f.open());
    QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("UsbPort"), QStringLiteral("0")));
    QSignalSpy found(f.session.get(), &SupplySession::serialPortsFound);
    QVERIFY(f.loadAndIdentify());

    QCOMPARE(found.count(), 1);
    const auto ports = found.first().at(0).value<QList<SerialPortEntry>>();
    const int entry = entryFor(ports, serial.slavePath());
    QVERIFY(entry >= 0);
    QCOMPARE(found.first().at(1).toInt(), entry);
    QCOMPARE(f.session->link().serial().devicePath(), serial.slavePath());
    QCOMPARE(f.session->link().linkMode(), 0);
    QCOMPARE(serial.received().mid(0, 2), (QStringList{QStringLiteral("GETD"), QStringLiteral("GALL")}));
    QCOMPARE(f.session->identity().ratedV, 36.0f);
    QVERIFY(f.supply.received().isEmpty());
}

// The address change holds the link with the poll stopped, drops what the
// identified supply was still to be sent, identifies, then polls again.
void TestModelSingleLink::addressChangeStopsThePollAndDropsSetpoints()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    s.TimerGETD().stop();
    QVERIFY(s.requestSetpoint(0, QStringLiteral("5V")));
    QSignalSpy cleared(&s, &SupplySession::setpointsCleared);
    bool pollingWhileIdentifying = true;
    QObject::connect(&s, &SupplySession::identificationStarted, &s,
                     [&] { pollingWhileIdentifying = s.TimerGETD().isActive(); });
    s.TimerGETD().start();

    const qsizetype from = f.supply.received().size();
    QCoro::waitFor(s.changeAddress(QStringLiteral("01")));
    QCOMPARE(cleared.count(), 1);
    QVERIFY(!s.requests().setpointPending[0]);
    QCOMPARE(s.supplyAddress(), QStringLiteral("01"));
    QVERIFY(!pollingWhileIdentifying);
    QVERIFY(s.TimerGETD().isActive());
    QVERIFY(f.waitForLine(from + 1, QStringLiteral("GETD")));
    const QStringList lines = f.linesFrom(from);
    QCOMPARE(WithoutPolls(lines), QStringList{QStringLiteral("GALL")});
    QVERIFY(lines.indexOf(QStringLiteral("GALL")) < lines.lastIndexOf(QStringLiteral("GETD")));
}

// "Apply" to another supply and local port: only their rows change, the
// link goes there and identifies it; a new session reads the same settings.
void TestModelSingleLink::applyMovesTheLinkAndIsReloaded()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SimUdpSupply other;
    QVERIFY(other.listen());
    const quint16 local = freePort();
    QVERIFY(local != 0);
    QStringList rows = linkRows(f);

    LinkSettings wanted = f.session->linkSettings();
    wanted.remotePort = other.port();
    wanted.localPort = local;
    QSignalSpy changed(f.session.get(), &SupplySession::linkSettingsChanged);
    QSignalSpy identified(f.session.get(), &SupplySession::identified);
    const int gallsBefore = int(f.supply.received().count(QStringLiteral("GALL")));
    f.session->launch(f.session->applyLinkSettings(wanted));
    QVERIFY(QTest::qWaitFor([&] { return identified.count() == 1; }, kSequenceMs));
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.session->Connected());
    QCOMPARE(other.received().first(), QStringLiteral("GALL"));
    QCOMPARE(int(f.supply.received().count(QStringLiteral("GALL"))), gallsBefore);
    QCOMPARE(f.session->link().udp().localPort(), local);

    rows[1] = QString::number(other.port());
    rows[3] = QString::number(local);
    QCOMPARE(linkRows(f), rows);
    SessionPtr again = SupplySession::create(*f.store, f.shared, &f.closing);
    again->openLink();
    QCOMPARE(again->linkSettings().remotePort, other.port());
    QCOMPARE(again->linkSettings().localPort, local);
    QCOMPARE(again->linkSettings().remoteIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(again->linkSettings().linkMode, 1);
    again->abandon();
}

void TestModelSingleLink::applyMovesToTheSerialPort()
{
    SimSerialSupply serial;
    QVERIFY(serial.open());
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    LinkSettings wanted = f.session->linkSettings();
    wanted.linkMode = 0;
    wanted.serialDevice = serial.slavePath();
    QSignalSpy identified(f.session.get(), &SupplySession::identified);
    f.session->launch(f.session->applyLinkSettings(wanted));
    QVERIFY(QTest::qWaitFor([&] { return identified.count() == 1; }, kSequenceMs));
    QCOMPARE(f.setting("UsbPort"), QStringLiteral("0"));
    QCOMPARE(f.shared.LinkMode, qint16(0));
    QCOMPARE(serial.received().first(), QStringLiteral("GALL"));
    QVERIFY(QTest::qWaitFor([&] { return serial.received().count(QStringLiteral("GETD")) >= 2; }, kSequenceMs));

    // The goodbye goes over the serial port as well.
    QCoro::waitFor(f.session->shutDown());
    QCOMPARE(serial.received().last(), QStringLiteral("ENDS"));
    QCOMPARE(f.supply.received().count(QStringLiteral("ENDS")), 0);
}

// An "Apply" queued while a program locks it is dropped once it holds the
// link: nothing is written, sent or rebound.
void TestModelSingleLink::applyWaitsForNoProgram()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    const QStringList rows = linkRows(f);
    LinkSettings wanted = f.session->linkSettings();
    wanted.remotePort = quint16(wanted.remotePort + 1);
    QSignalSpy ticks(f.session.get(), &SupplySession::tickDone);
    f.session->locks().hold(LockHolder::WaveformRunning, true);
    f.session->launch(f.session->applyLinkSettings(wanted));
    QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, kSequenceMs));
    QCOMPARE(linkRows(f), rows);
    QCOMPARE(f.session->link().udp().remotePort(), f.supply.port());
    QCOMPARE(f.supply.received().count(QStringLiteral("GALL")), 1);
    f.session->locks().hold(LockHolder::WaveformRunning, false);
}

QTEST_GUILESS_MAIN(TestModelSingleLink)
#include "test_model_single_link.moc"
