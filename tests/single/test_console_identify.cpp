// The single-supply console's identification against the simulated supply:
// ratings and limits from "GALL", the retries, a supply that never answers.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "sim/sim_serial_supply.h"
#include "tests/named_control.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"
#include "single/setpoint_dial.h"
#include "tests/single/console_fixture.h"

class TestConsoleIdentify : public QObject {
    Q_OBJECT
private slots:
    void ratingsOfEachRange_data();
    void ratingsOfEachRange();
    void zeroLimitLeavesItsSetpointDisabled();
    void answerToTheThirdGallIdentifies();
    void silentSupplyIsNotConnected();
    void supplyThatComesBackIsIdentifiedByItself();
    void serialFirstAnsweredGallIdentifies_data();
    void serialFirstAnsweredGallIdentifies();
};

void TestConsoleIdentify::ratingsOfEachRange_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("maxV");
    QTest::addColumn<QString>("maxC");
    QTest::addColumn<float>("powerTop");
    QTest::newRow("range 0") << 0 << "MaxV : 16V" << "MaxC : 5A" << 80.0f;
    QTest::newRow("range 1") << 1 << "MaxV : 27V" << "MaxC : 3A" << 81.0f;
    QTest::newRow("range 2") << 2 << "MaxV : 36V" << "MaxC : 2.2A" << 36.0f * 2.2f;
}

void TestConsoleIdentify::ratingsOfEachRange()
{
    QFETCH(int, range);
    QFETCH(QString, maxV);
    QFETCH(QString, maxC);
    QFETCH(float, powerTop);
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.model().setRange(range);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), maxV);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(5)"))->text(), maxC);
    QCOMPARE(c->identity().rangeIndex, QString::number(range));
    QVERIFY(NamedControl<QRadioButton>(c, QStringLiteral("Optionrange(%1)").arg(range))->isChecked());
    const float uvl = supply.model().upperVoltageLimit();
    const float ucl = supply.model().upperCurrentLimit();
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(7)"))->text(), QStringLiteral("UVL : %1V , UCL : %2A").arg(uvl).arg(ucl));
    // Chart tops follow the ratings.
    QCOMPARE(c->findChild<DataLogTab*>()->scales().VMax, SupplyModel::ratedVolts(range));
    QCOMPARE(c->findChild<DataLogTab*>()->scales().CMax, SupplyModel::ratedAmps(range));
    QCOMPARE(c->findChild<DataLogTab*>()->scales().WMax, powerTop);
    // The preset in use (A) fills the setpoint boxes.
    QCOMPARE(NamedControl<QLineEdit>(c, QStringLiteral("TextSetVC(0)"))->text(), QStringLiteral("5.0V"));
    QCOMPARE(NamedControl<QLineEdit>(c, QStringLiteral("TextSetVC(1)"))->text(), QStringLiteral("1.00A"));
    QVERIFY(NamedControl<QLineEdit>(c, QStringLiteral("TextSetVC(0)"))->isEnabled());
    QVERIFY(f.closeConsole());
}

void TestConsoleIdentify::zeroLimitLeavesItsSetpointDisabled()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.model().setUpperVoltageLimit(0);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QCOMPARE(c->identity().upperVoltageLimit, 0.0f);
    QVERIFY(!NamedControl<QLineEdit>(c, QStringLiteral("TextSetVC(0)"))->isEnabled());
    // The dial sets the voltage in its default mode: disabled too.
    QCOMPARE(c->dialMode(), 0);
    QVERIFY(!c->findChild<SetpointDial*>()->isEnabled());
    QVERIFY(f.closeConsole());
}

void TestConsoleIdentify::answerToTheThirdGallIdentifies()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ReplyDropper dropper(supply);
    dropper.drop(QStringLiteral("GALL"), 2);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    QVERIFY(f.console->connected());
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), 3);
    QCOMPARE(NamedControl<QLabel>(f.console, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 16V"));
    // The poll starts after the identification.
    QTRY_VERIFY_WITH_TIMEOUT(CountReceived(supply, QStringLiteral("GETD")) > 0, 5000);
    QVERIFY(f.closeConsole());
}

void TestConsoleIdentify::silentSupplyIsNotConnected()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.faults().silent = true;
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QElapsedTimer took;
    took.start();
    QVERIFY(f.startAndIdentify());
    const qint64 ms = took.elapsed();
    MainFrm* c = f.console;
    QVERIFY(!c->connected());
    QCOMPARE(c->identity().ratedV, 0.0f);
    QCOMPARE(c->identity().ratedC, 0.0f);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 0V"));
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(5)"))->text(), QStringLiteral("MaxC : 0A"));
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(7)"))->text(), QStringLiteral("No Connection"));
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(1)"))->text(), QStringLiteral("Ethernet"));
    QVERIFY(NamedControl<QLineEdit>(c, QStringLiteral("TextSetVC(0)"))->text().isEmpty());
    QVERIFY(NamedControl<QLineEdit>(c, QStringLiteral("TextUVL"))->text().isEmpty());
    QVERIFY(c->findChild<LcdPanel*>()->isHidden());
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), 3);
    // Every pause and time-out of the three tries was waited out.
    QVERIFY2(ms >= 2000, qPrintable(QStringLiteral("took %1 ms").arg(ms)));
    // Fallback chart scales.
    QCOMPARE(c->findChild<DataLogTab*>()->scales().VMax, 40.0f);
    QCOMPARE(c->findChild<DataLogTab*>()->scales().CMax, 5.0f);
    QCOMPARE(c->findChild<DataLogTab*>()->scales().WMax, 200.0f);
    QVERIFY(f.closeConsole());
    // No supply was identified: nothing is said to it at shut-down.
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 0);
}

void TestConsoleIdentify::supplyThatComesBackIsIdentifiedByItself()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.faults().silent = true;
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(!c->connected());
    // The poll keeps asking; the first reply that comes starts one identification.
    const int gallsBefore = CountReceived(supply, QStringLiteral("GALL"));
    supply.faults().silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(c->connected(), 5000);
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), gallsBefore + 1);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 16V"));
    QTRY_VERIFY_WITH_TIMEOUT(c->findChild<LcdPanel*>()->isVisible(), 5000);
    QVERIFY(f.closeConsole());
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 1);
}

void TestConsoleIdentify::serialFirstAnsweredGallIdentifies_data()
{
    QTest::addColumn<bool>("startOnSerial");
    QTest::newRow("started on the serial port") << true;
    QTest::newRow("moved there by Apply") << false;
}

// Over the serial port the identification's own "GALL" exchanges are handed
// back to it: the first answered one identifies the supply, and no other
// identification starts behind it.
void TestConsoleIdentify::serialFirstAnsweredGallIdentifies()
{
    QFETCH(bool, startOnSerial);
    SimUdpSupply udp; // never answers: nothing is identified over Ethernet
    QVERIFY(udp.listen());
    udp.faults().silent = true;
    SimSerialSupply serial;
    QVERIFY(serial.open());
    serial.model().setRange(2);
    ConsoleFixture f;
    f.shared.serialDevices = {serial.slavePath()};
    QVERIFY(f.openStore(udp.port()));
    if (startOnSerial)
        QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("UsbPort"), QStringLiteral("0")));

    // What every identification left on the status bar, and how many "GALL"
    // the serial supply had answered by then.
    struct Seen {
        bool connected;
        QString panel7;
        int serialGalls;
    };
    QList<Seen> seen;
    MainFrm* c = f.startConsole();
    QObject::connect(c, &MainFrm::identified, c, [&] {
        seen.append({c->connected(), NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(7)"))->text(), CountReceived(serial, QStringLiteral("GALL"))});
    });
    QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 6000));

    if (!startOnSerial) {
        QVERIFY(!c->connected());
        QCOMPARE(CountReceived(serial, QStringLiteral("GALL")), 0);
        const int entry = SerialEntryFor(c, serial.slavePath());
        QVERIFY(entry >= 0);
        NamedControl<QComboBox>(c, QStringLiteral("CboPort"))->setCurrentIndex(entry);
        NamedControl<QLineEdit>(c, QStringLiteral("TxtIP(0)"))->setText(QStringLiteral("127.0.0.1"));
        QTest::mouseClick(NamedControl<QRadioButton>(c, QStringLiteral("OptConnect(0)")), Qt::LeftButton);
        seen.clear();
        QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 6000));
    }

    QVERIFY(c->connected());
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 36V"));
    // Let a few polls go out over the serial port: an identification that
    // did not take the answer would start another "GALL" from there.
    const int getds = CountReceived(serial, QStringLiteral("GETD"));
    QVERIFY(QTest::qWaitFor([&] { return CountReceived(serial, QStringLiteral("GETD")) >= getds + 3; }, 6000));

    const QStringList lines = serial.received();
    QCOMPARE(CountReceived(serial, QStringLiteral("GALL")), 1);
    const int gall = int(lines.indexOf(QStringLiteral("GALL")));
    QVERIFY(gall >= 0);
    QCOMPARE(lines.mid(gall, 2), (QStringList{QStringLiteral("GALL"), QStringLiteral("GETD")}));
    // Once a "GALL" was answered, "No Connection" was never shown.
    QVERIFY(!seen.isEmpty());
    for (const Seen& s : seen) {
        if (s.serialGalls == 0)
            continue;
        QVERIFY(s.connected);
        QVERIFY(s.panel7 != QLatin1String("No Connection"));
        QVERIFY(s.panel7.startsWith(QLatin1String("UVL : ")));
    }
    QVERIFY(f.closeConsole());
    QCOMPARE(CountReceived(serial, QStringLiteral("ENDS")), 1);
}

QTEST_MAIN(TestConsoleIdentify)
#include "test_console_identify.moc"
