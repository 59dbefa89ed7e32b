// The "PC Interface" frame of the single-supply console: "Apply" moves the
// console to the serial port, rebinds the local port, or refuses a serial
// port that is not there or an address that is not a full one; the settings
// rows it writes; its notices never stop the poll.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <QCoro/QCoroSignal>

#include "ui/prompter.h"
#include "tests/named_control.h"
#include "sim/sim_serial_supply.h"
#include "tests/single/console_fixture.h"

namespace {

const QStringList linkKeys = {QStringLiteral("Remote_IP"), QStringLiteral("Remote_Port"), QStringLiteral("Local_IP"),
                              QStringLiteral("Local_port"), QStringLiteral("UsbPort")};

QMap<QString, QString> linkRows(ConsoleFixture& f)
{
    QMap<QString, QString> rows;
    for (const QString& key : linkKeys)
        rows[key] = f.setting(key);
    return rows;
}

// A local UDP port that is free right now.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Starts the fixture's console against `supply` and waits until it has
// identified it.
bool startIdentified(ConsoleFixture& f, SimUdpSupply& supply)
{
    return supply.listen() && f.openStore(supply.port()) && f.startAndIdentify() && f.console->connected();
}

// The answer to the notices a HeldPrompter holds up.
class NoticeAnswer : public QObject {
    Q_OBJECT
signals:
    void given();
};

// A prompter whose notices stay up until the test answers them, as a person
// who takes their time would.
class HeldPrompter : public ScriptedPrompter {
public:
    NoticeAnswer answer; // emit answer.given() to answer every notice that is up
    int shown = 0;       // notices up right now

    QCoro::Task<void> notice(QWidget*, QString text) override
    {
        noteAsked(QStringLiteral("notice"), text);
        ++shown;
        co_await qCoro(&answer, &NoticeAnswer::given);
        --shown;
    }
};

} // namespace

class TestConsoleLink : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Prompter::install(nullptr); }
    void applySerialPortMovesTheLink();
    void applyLocalPortRewritesOnlyItsRow();
    void applySerialWithoutPortChangesNothing();
    void applyRefusesHalfTypedAddresses_data();
    void applyRefusesHalfTypedAddresses();
    void storedShortenedAddressIsNeverSentTo();
    void noticeNeverStopsThePoll();
};

void TestConsoleLink::applySerialPortMovesTheLink()
{
    SimUdpSupply udp;
    QVERIFY(udp.listen());
    SimSerialSupply serial;
    QVERIFY(serial.open());
    serial.model().setRange(2);
    ConsoleFixture f;
    f.shared.serialDevices = {serial.slavePath()};
    QVERIFY(f.openStore(udp.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 16V"));
    QVERIFY(serial.received().isEmpty());

    // Choose the pseudo-terminal's entry; the frame shows its device.
    const int entry = SerialEntryFor(c, serial.slavePath());
    QVERIFY(entry >= 0);
    NamedControl<QComboBox>(c, QStringLiteral("CboPort"))->setCurrentIndex(entry);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("PortDevice"))->text(), serial.slavePath());
    QVERIFY(NamedControl<QComboBox>(c, QStringLiteral("CboPort"))->currentText().startsWith(QLatin1String("Com")));

    QTest::mouseClick(NamedControl<QRadioButton>(c, QStringLiteral("OptConnect(0)")), Qt::LeftButton);
    QVERIFY(NamedControl<QComboBox>(c, QStringLiteral("CboPort"))->isEnabled());
    QVERIFY(!NamedControl<QLineEdit>(c, QStringLiteral("TxtIP(0)"))->isEnabled());
    QSignalSpy identified(c, &MainFrm::identified);
    QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return identified.count() > 0; }, 5000));
    QCOMPARE(f.setting(QStringLiteral("UsbPort")), QStringLiteral("0"));
    QCOMPARE(f.shared.LinkMode, qint16(0));
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(1)"))->text(), QStringLiteral("USB"));
    // Identified over the serial port: the serial supply's range.
    QVERIFY(c->connected());
    QCOMPARE(CountReceived(serial, QStringLiteral("GALL")), 1);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 36V"));
    // The poll goes over the serial port too; the UDP supply hears nothing more.
    const int udpLines = int(udp.received().size());
    QTRY_VERIFY_WITH_TIMEOUT(CountReceived(serial, QStringLiteral("GETD")) >= 2, 5000);
    QCOMPARE(int(udp.received().size()), udpLines);
    QTRY_VERIFY_WITH_TIMEOUT(!c->findChild<LcdPanel*>()->isHidden(), 5000);

    // Shut-down says goodbye over the serial port as well.
    QVERIFY(f.closeConsole());
    QCOMPARE(CountReceived(serial, QStringLiteral("ENDS")), 1);
    QCOMPARE(CountReceived(udp, QStringLiteral("ENDS")), 0);
}

void TestConsoleLink::applyLocalPortRewritesOnlyItsRow()
{
    SimUdpSupply supply;
    ConsoleFixture f;
    QVERIFY(startIdentified(f, supply));
    MainFrm* c = f.console;
    // Apply what the frame shows once, so the local port row holds the
    // bound port rather than "0" (any port) before the change under test.
    QSignalSpy identified(c, &MainFrm::identified);
    QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return identified.count() == 1; }, 5000));
    const QMap<QString, QString> before = linkRows(f);
    const int gallsBefore = CountReceived(supply, QStringLiteral("GALL"));

    const quint16 port = freePort();
    QVERIFY(port != 0);
    QVERIFY(QString::number(port) != before[QStringLiteral("Local_port")]);
    NamedControl<QLineEdit>(c, QStringLiteral("TxtPort(1)"))->setText(QString::number(port));
    QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return identified.count() == 2; }, 5000));

    QMap<QString, QString> expected = before;
    expected[QStringLiteral("Local_port")] = QString::number(port);
    QCOMPARE(linkRows(f), expected);
    QCOMPARE(c->session().linkSettings().localPort, port);
    QCOMPARE(c->link().udp().localPort(), port);
    QCOMPARE(NamedControl<QLineEdit>(c, QStringLiteral("TxtPort(1)"))->text(), QString::number(port));
    // Re-identified from the new port.
    QVERIFY(c->connected());
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), gallsBefore + 1);
    QVERIFY(f.closeConsole());
}

void TestConsoleLink::applySerialWithoutPortChangesNothing()
{
    SimUdpSupply supply;
    ConsoleFixture f;
    QVERIFY(startIdentified(f, supply));
    MainFrm* c = f.console;
    // This machine's own serial ports (if any open) do not count here.
    NamedControl<QComboBox>(c, QStringLiteral("CboPort"))->clear();
    auto* prompter = new ScriptedPrompter;
    Prompter::install(std::unique_ptr<Prompter>(prompter));
    const QMap<QString, QString> before = linkRows(f);
    const int gallsBefore = CountReceived(supply, QStringLiteral("GALL"));

    QTest::mouseClick(NamedControl<QRadioButton>(c, QStringLiteral("OptConnect(0)")), Qt::LeftButton);
    QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->asked().size(), 1, 5000);
    QCOMPARE(prompter->asked()[0].kind, QStringLiteral("notice"));
    QVERIFY(prompter->asked()[0].text.contains(QLatin1String("serial port")));

    // Nothing was applied: same rows, same link, still polled over UDP.
    QCOMPARE(linkRows(f), before);
    QCOMPARE(f.shared.LinkMode, qint16(1));
    QCOMPARE(c->link().linkMode(), 1);
    const int getds = CountReceived(supply, QStringLiteral("GETD"));
    QTRY_VERIFY_WITH_TIMEOUT(CountReceived(supply, QStringLiteral("GETD")) > getds, 5000);
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), gallsBefore);
    QVERIFY(c->connected());
    QVERIFY(f.closeConsole());
}

void TestConsoleLink::applyRefusesHalfTypedAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byPortSetup");
    // QHostAddress would take the shortened forms for 192.168.0.1, 0.0.0.10
    // and 127.0.0.1 (where the supply listens).
    QTest::newRow("three parts") << "192.168.1" << false;
    QTest::newRow("one part") << "10" << false;
    QTest::newRow("part above 255") << "1.2.3.256" << false;
    QTest::newRow("trailing letter") << " 1.2.3.4x" << false;
    QTest::newRow("shortened loopback") << "127.1" << false;
    QTest::newRow("shortened loopback, from Port Setup") << "127.1" << true;
}

// A half-typed remote address is refused with a notice: nothing is sent,
// nothing is rebound, nothing is written.
void TestConsoleLink::applyRefusesHalfTypedAddresses()
{
    QFETCH(QString, typed);
    QFETCH(bool, byPortSetup);
    SimUdpSupply supply;
    ConsoleFixture f;
    QVERIFY(startIdentified(f, supply));
    MainFrm* c = f.console;
    auto* prompter = new ScriptedPrompter;
    Prompter::install(std::unique_ptr<Prompter>(prompter));
    const QMap<QString, QString> before = linkRows(f);
    const int gallsBefore = CountReceived(supply, QStringLiteral("GALL"));

    if (byPortSetup) {
        c->applyLinkSettings(1, typed, QString::number(supply.port()));
    } else {
        NamedControl<QLineEdit>(c, QStringLiteral("TxtIP(0)"))->setText(typed);
        QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(prompter->asked().size(), 1, 5000);
    QCOMPARE(prompter->asked()[0].kind, QStringLiteral("notice"));
    QCOMPARE(prompter->asked()[0].text,
             QStringLiteral("The remote IP \"%1\" is not an IPv4 address.").arg(typed.trimmed()));

    // Two more polls: an "Apply" that went ahead would have identified again
    // (its "GALL") by then.
    QSignalSpy ticks(c, &MainFrm::tickDone);
    QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 5000));
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), gallsBefore);
    QCOMPARE(linkRows(f), before);
    QCOMPARE(c->session().linkSettings().remoteIp, QStringLiteral("127.0.0.1"));
    QCOMPARE(c->link().udp().remoteHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(c->link().udp().remotePort(), supply.port());
    QVERIFY(c->connected());
    QCOMPARE(prompter->asked().size(), 1);
    QVERIFY(f.closeConsole());
}

// An address read from the store is held to the same rule: a shortened
// loopback address never reaches the supply listening at 127.0.0.1.
void TestConsoleLink::storedShortenedAddressIsNeverSentTo()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("Remote_IP"), QStringLiteral("127.1")));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(!c->connected());
    QSignalSpy ticks(c, &MainFrm::tickDone);
    QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 5000));
    QCOMPARE(supply.received(), QStringList());
    QCOMPARE(f.setting(QStringLiteral("Remote_IP")), QStringLiteral("127.1"));
    QVERIFY(f.closeConsole());
    QCOMPARE(supply.received(), QStringList());
}

// While a notice of "Apply" is up, the console goes on polling: the notice
// holds no lock and suspends nothing but its own sequence.
void TestConsoleLink::noticeNeverStopsThePoll()
{
    SimUdpSupply supply;
    ConsoleFixture f;
    QVERIFY(startIdentified(f, supply));
    MainFrm* c = f.console;
    auto* prompter = new HeldPrompter;
    Prompter::install(std::unique_ptr<Prompter>(prompter));
    const QMap<QString, QString> before = linkRows(f);
    const int gallsBefore = CountReceived(supply, QStringLiteral("GALL"));

    NamedControl<QLineEdit>(c, QStringLiteral("TxtIP(0)"))->setText(QStringLiteral("192.168.1"));
    QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->shown, 1, 5000);
    const int getds = CountReceived(supply, QStringLiteral("GETD"));
    QVERIFY(QTest::qWaitFor([&] { return CountReceived(supply, QStringLiteral("GETD")) >= getds + 3; }, 5000));
    QCOMPARE(prompter->shown, 1); // still up

    emit prompter->answer.given();
    QTRY_COMPARE_WITH_TIMEOUT(prompter->shown, 0, 5000);
    const int after = CountReceived(supply, QStringLiteral("GETD"));
    QVERIFY(QTest::qWaitFor([&] { return CountReceived(supply, QStringLiteral("GETD")) > after; }, 5000));
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), gallsBefore);
    QCOMPARE(linkRows(f), before);
    QCOMPARE(prompter->asked().size(), 1);
    QVERIFY(f.closeConsole());
}

QTEST_MAIN(TestConsoleLink)
#include "test_console_link.moc"
