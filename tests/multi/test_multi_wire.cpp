// The multi-supply console on the wire: real UDP on loopback against several
// in-process simulated supplies, driven through its real widgets.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUdpSocket>

#include "multi/connect_panel.h"
#include "multi/digit_panel.h"
#include "multi_fixture.h"

class TestMultiWire : public QObject {
    Q_OBJECT
private slots:
    void identificationSweepAndPassOrder();
    void failedAndLatePollsStayWithTheirSupply();
    void unaddressedSlotsGetNothing();
    void portsAboveSignedSixteenBits();
    void setpointsGoToTheSelectedSupplyOnly();
    void unloadSaysGoodbyeToEveryConnectedSupply();
    void allOutputsOffReportsSilentSupplies();
    void connectSetupWritesThrough();
    void busyLocalPortGivesANotice();
    void closingSignalDuringAPassUnloads();
};

void TestMultiWire::identificationSweepAndPassOrder()
{
    MultiFixture f;
    QVERIFY(f.open(4));
    f.supplies[1]->model().setRange(1);
    f.supplies[2]->model().setRange(2);
    QVERIFY(f.setRow(3, QStringLiteral("127.0.0.1"), f.supplies[3]->port(), false, false));
    QVERIFY(f.start());

    // Connected supplies are identified once, in slot order; the unconnected one hears nothing.
    const QList<WireLine> gall = f.linesStarting(QStringLiteral("GALL"));
    QCOMPARE(gall.size(), 3);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(gall[k].slot, k);
    QVERIFY(f.lines(3).isEmpty());
    QCOMPARE(f.slot(0).RatedV, 16.0f);
    QCOMPARE(f.slot(0).RatedC, 5.0f);
    QCOMPARE(f.slot(1).RatedV, 27.0f);
    QCOMPARE(f.slot(1).RatedC, 3.0f);
    QCOMPARE(f.slot(2).RatedV, 36.0f);
    QCOMPARE(f.slot(2).RatedC, 2.2f);
    QCOMPARE(f.slot(0).VulValue, qint16(16));
    QCOMPARE(f.slot(3).RatedV, 0.0f);
    QCOMPARE(f.console->session().connectCount(), qint16(3));
    QCOMPARE(f.console->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(8)"))->text(), QStringLiteral("Connect:3 "));
    QCOMPARE(f.console->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(9)"))->text(), QStringLiteral("Visible:3 "));
    QCOMPARE(f.console->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV:16"));

    f.console->showDigitsView(); // digits
    // A second pass: exactly "GETD" to each connected supply in slot order,
    // at least the 0.1 s pause apart; each slot shifted once per pass.
    f.wire.clear();
    QVERIFY(f.pass());
    QCOMPARE(f.wire.size(), 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(f.wire[k].slot, k);
        QCOMPARE(f.wire[k].line, QStringLiteral("GETD"));
        if (k > 0)
            QVERIFY2(f.wire[k].atMs - f.wire[k - 1].atMs >= 95, "the pause between supplies");
    }
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(f.slot(k).Samples[0].voltage, 1.0f + float(k));
        QCOMPARE(f.slot(k).Samples[1].voltage, 1.0f + float(k));
        QCOMPARE(f.slot(k).Samples[2].voltage, LogEndMarker);
    }
    // The unconnected slot never shifts.
    QCOMPARE(f.slot(3).Samples[0].voltage, LogEndMarker);
    QCOMPARE(f.console->thumbnail(1)->digitPanel()->text(), QStringLiteral("01_ 2.00V_0.200A"));
}

void TestMultiWire::failedAndLatePollsStayWithTheirSupply()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    // Supply 0 goes silent; supply 1 answers late: after 150 ms its reply
    // lands in the pause after its own time-out, after 250 ms in its
    // neighbour's exchange.
    f.console->showDigitsView(); // digits
    f.supplies[0]->faults().silent = true;
    for (int delay : {150, 250}) {
        f.supplies[1]->faults().delayMs = delay;
        QVERIFY(f.pass());
        QCOMPARE(f.slot(0).Samples[0].voltage, LogNoReading);
        QCOMPARE(f.slot(0).Samples[0].current, LogNoReading);
        // Late is a failed poll (a very busy machine may still catch it in
        // time); never a neighbour's reading.
        QVERIFY(f.slot(1).Samples[0].voltage == LogNoReading || f.slot(1).Samples[0].voltage == 2.0f);
        QCOMPARE(f.slot(2).Samples[0].voltage, 3.0f);
        QCOMPARE(f.slot(2).Samples[0].current, 0.3f);
    }
    QCOMPARE(f.console->thumbnail(0)->digitPanel()->text(), QStringLiteral("00_    V_    A"));
    QCOMPARE(f.console->thumbnail(2)->digitPanel()->text(), QStringLiteral("02_ 3.00V_0.300A"));
    QVERIFY(f.console->session().link().udp().droppedDatagrams() >= 1);

    // Back to normal: the slot's own reading again.
    f.supplies[1]->faults().delayMs = 0;
    QTest::qWait(300);
    QVERIFY(f.pass());
    QCOMPARE(f.slot(1).Samples[0].voltage, 2.0f);
}

void TestMultiWire::unaddressedSlotsGetNothing()
{
    MultiFixture f;
    QVERIFY(f.open(4));
    // Slot 1: a shortened address; slot 2: no port; slot 3: a port beyond 65535.
    QVERIFY(f.setRow(1, QStringLiteral("127.1"), f.supplies[1]->port(), true, true));
    QVERIFY(f.setRow(2, QStringLiteral("127.0.0.1"), QVariant(), true, true));
    QVERIFY(f.setRow(3, QStringLiteral("127.0.0.1"), 70000, true, true));
    QVERIFY(f.start());
    QVERIFY(f.pass());
    for (int k = 1; k <= 3; ++k) {
        QVERIFY2(f.lines(k).isEmpty(), qPrintable(f.lines(k).join(',')));
        QCOMPARE(f.slot(k).Samples[0].voltage, LogNoReading);
        QCOMPARE(f.slot(k).RatedV, 0.0f);
    }
    QTRY_VERIFY(f.prompter->texts(QStringLiteral("notice")).join('\n').contains(QStringLiteral("ID 03: port 70000")));
    // They never borrow slot 0's address: slot 0 hears exactly its own lines.
    QCOMPARE(f.lines(0), (QStringList{"GALL", "GETD", "GETD"}));
    QCOMPARE(f.slot(0).Samples[0].voltage, 1.0f);
}

// The store keeps a port whole: a supply on a port above 32767 is polled
// like any other, and a stored port out of range is named at load.
void TestMultiWire::portsAboveSignedSixteenBits()
{
    MultiFixture f;
    QVERIFY(f.open(1));
    SimUdpSupply high;
    bool listening = false;
    for (int port = 40000 + int(QCoreApplication::applicationPid() % 2000) * 10; !listening && port <= 65535; ++port)
        listening = high.listen(QHostAddress::LocalHost, quint16(port));
    QVERIFY(listening);
    QVERIFY(high.port() > 32767);
    QStringList heard;
    QObject::connect(&high, &SimEndpoint::lineReceived, &high, [&heard](const QString& line) { heard.append(line); });
    high.model().setPresetVolts(0, 7.5f);
    QVERIFY(f.setRow(1, QStringLiteral("127.0.0.1"), high.port(), true, true));
    QVERIFY(f.setRow(2, QStringLiteral("127.0.0.1"), 0, true, true));
    QVERIFY(f.start());
    QCOMPARE(f.slot(1).Remote_Port, high.port());
    QCOMPARE(heard.value(0), QStringLiteral("GALL"));
    QVERIFY(f.pass());
    QCOMPARE(f.slot(1).Samples[0].voltage, 7.5f);
    QTRY_VERIFY(!f.prompter->texts(QStringLiteral("notice")).isEmpty());
    const QString notice = f.prompter->texts(QStringLiteral("notice")).join('\n');
    QVERIFY2(notice.contains(QStringLiteral("ID 02: port 0 is out of range")), qPrintable(notice));
    QVERIFY(!notice.contains(QStringLiteral("ID 01")));
}

void TestMultiWire::setpointsGoToTheSelectedSupplyOnly()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    f.console->selectSupply(1);
    QCOMPARE(f.console->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(1)"))->text(), QStringLiteral("ID:01"));
    QVERIFY(f.console->thumbnail(1)->isSelected());
    QVERIFY(!f.console->thumbnail(0)->isSelected());
    f.wire.clear();
    QLineEdit* v = f.console->findChild<QLineEdit*>(QStringLiteral("TextSetVC(0)"));
    QLineEdit* c = f.console->findChild<QLineEdit*>(QStringLiteral("TextSetVC(1)"));
    QVERIFY(v && c);
    v->setText(QStringLiteral("12.5v"));
    QTest::keyClick(v, Qt::Key_Return);
    QTRY_COMPARE(f.lines(1), QStringList{QStringLiteral("VOLT1250")});
    QCOMPARE(v->text(), QStringLiteral("12.5V"));
    c->setText(QStringLiteral("1.5"));
    QTest::keyClick(c, Qt::Key_Return);
    QTRY_COMPARE(f.lines(1), (QStringList{"VOLT1250", "CURR150"}));
    QCOMPARE(c->text(), QStringLiteral("1.50A"));
    QTRY_COMPARE(f.supplies[1]->model().preset(0).volts, 12.5f);
    QCOMPARE(f.supplies[1]->model().preset(0).amps, 1.5f);
    QVERIFY(f.lines(0).isEmpty());
    QVERIFY(f.lines(2).isEmpty());
    QVERIFY(f.prompter->asked().isEmpty());

    // Rejected: the message, the reset text, nothing on the wire.
    c->setText(QStringLiteral("5.01"));
    QTest::keyClick(c, Qt::Key_Return);
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")),
                 QStringList{QStringLiteral("Current must be 0.01 - 5 and 2 digit of precision .")});
    QCOMPARE(c->text(), QStringLiteral("0.00A"));
    QTest::qWait(200);
    QCOMPARE(f.lines(1).size(), 2);

    // Leaving the voltage box with 0 rejects it against the supply's limit;
    // leaving sends nothing.
    v->setText(QStringLiteral("0"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(v, &out);
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 2);
    QCOMPARE(f.prompter->texts(QStringLiteral("notice")).last(),
             QStringLiteral("Voltage must be 1 - 16 and 1 digit of precision ."));
    QCOMPARE(v->text(), QStringLiteral("0.00V"));
    v->setText(QStringLiteral("5"));
    QCoreApplication::sendEvent(v, &out);
    QTRY_COMPARE(v->text(), QStringLiteral("05.0V"));
    QCOMPARE(v->palette().color(QPalette::Text), QColor(0, 128, 0));
    QCOMPARE(f.lines(1).size(), 2);

    // The next pass shows what the selected supply really does.
    QVERIFY(f.pass());
    QCOMPARE(f.slot(1).Samples[0].voltage, 12.5f);
    QCOMPARE(f.slot(0).Samples[0].voltage, 1.0f);
}

void TestMultiWire::unloadSaysGoodbyeToEveryConnectedSupply()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.setRow(2, QStringLiteral("127.0.0.1"), f.supplies[2]->port(), false, false));
    QVERIFY(f.start());
    f.console->showDigitsAndLogView(); // digits and log
    f.wire.clear();
    // Unloading in the middle of a pass: the pass ends, then the goodbyes.
    MultiSession& s = f.console->session();
    s.launch(s.PollSupplies());
    QSignalSpy unloaded(f.console.data(), &MultiFrm::unloaded);
    QVERIFY(f.closeConsole());
    QCOMPARE(unloaded.count(), 1);
    QCOMPARE(f.lines(0).count(QStringLiteral("ENDS")), 1);
    QCOMPARE(f.lines(1).count(QStringLiteral("ENDS")), 1);
    QVERIFY(f.lines(2).isEmpty());
    QCOMPARE(f.linesStarting(QStringLiteral("ENDS")).last().slot, 1);
    // Nothing is sent after the goodbyes.
    QCOMPARE(f.wire.last().line, QStringLiteral("ENDS"));
    QCOMPARE(ReadSetting(f.store->sys(), QStringLiteral("ShowTandL")).value_or(QString()), QStringLiteral("2"));
    QVERIFY(!f.shared.MultiFrmOpen);
    const int before = int(f.wire.size());
    QTest::qWait(300);
    QCOMPARE(int(f.wire.size()), before);
}

void TestMultiWire::allOutputsOffReportsSilentSupplies()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    f.supplies[1]->faults().silent = true;
    f.wire.clear();
    Control<QAction>(f.console, "AllOutputsOff")->trigger();
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 1);
    QCOMPARE(f.prompter->texts(QStringLiteral("question")),
             QStringList{QStringLiteral("Switch the output off on every connected supply?")});
    QCOMPARE(f.prompter->texts(QStringLiteral("notice")).first(),
             QStringLiteral("No answer \"OK\" from the supplies with ID: 01."));
    const QList<WireLine> sout = f.linesStarting(QStringLiteral("SOUT"));
    QCOMPARE(sout.size(), 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(sout[k].slot, k);
        QCOMPARE(sout[k].line, QStringLiteral("SOUT0"));
    }
    QVERIFY(!f.supplies[0]->model().outputOn());
    QVERIFY(!f.supplies[2]->model().outputOn());

    // Answered No: nothing is sent.
    f.prompter->setAnswers({Prompter::Answer::No});
    f.wire.clear();
    Control<QAction>(f.console, "AllOutputsOff")->trigger();
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("question")).size(), 2);
    QTest::qWait(100);
    QVERIFY(f.linesStarting(QStringLiteral("SOUT")).isEmpty());
}

void TestMultiWire::connectSetupWritesThrough()
{
    MultiFixture f;
    QVERIFY(f.open(2));
    QVERIFY(f.start());
    ToolbarButton(f.console, 9)->trigger();
    ConnectPanel* pbc = Control<ConnectPanel>(f.console, "PBC");
    QVERIFY(pbc->isVisible());
    QTableWidget* grid = pbc->findChild<QTableWidget*>(QStringLiteral("FGridMulti"));
    QCOMPARE(grid->rowCount(), 32);
    QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("Y"));
    QCOMPARE(grid->item(0, 0)->background().color(), QColor(192, 255, 192));

    // Connect off clears Visible too, in the grid and in the store.
    pbc->FGridMulti_Click(0, 4);
    QCOMPARE(grid->item(0, 4)->text(), QString());
    QCOMPARE(grid->item(0, 5)->text(), QString());
    QVERIFY(f.store->multiPs().findFirst({{QStringLiteral("ID"), QStringLiteral("00")}}));
    QVERIFY(!f.store->multiPs().current().boolean(QStringLiteral("Connect")));
    QVERIFY(!f.store->multiPs().current().boolean(QStringLiteral("Visible")));
    // Visible of an unconnected row stays off.
    pbc->FGridMulti_Click(0, 5);
    QCOMPARE(grid->item(0, 5)->text(), QString());

    // Letters in the port cell: the cell and the stored port are empty, the slot gets port 0.
    pbc->FGridMulti_Click(1, 2);
    QVERIFY(pbc->findChild<QLineEdit*>(QStringLiteral("TextP"))->isVisible());
    pbc->findChild<QLineEdit*>(QStringLiteral("TextP"))->clear();
    QTest::keyClicks(pbc->findChild<QLineEdit*>(QStringLiteral("TextP")), QStringLiteral("abc"));
    QCOMPARE(grid->item(1, 2)->text(), QString());
    QVERIFY(f.store->multiPs().findFirst({{QStringLiteral("ID"), QStringLiteral("01")}}));
    QVERIFY(!f.store->multiPs().current().value(QStringLiteral("Remote_Port")).isValid());
    QCOMPARE(f.slot(1).Remote_Port, quint16(0));
    // A real port is taken at once.
    pbc->findChild<QLineEdit*>(QStringLiteral("TextP"))->clear();
    QTest::keyClicks(pbc->findChild<QLineEdit*>(QStringLiteral("TextP")), QString::number(f.supplies[1]->port()));
    QCOMPARE(f.slot(1).Remote_Port, f.supplies[1]->port());
    // A number beyond 65535 is refused with the slot named; the port typed
    // up to then (9999) stays, in the cell, the store and the slot.
    pbc->findChild<QLineEdit*>(QStringLiteral("TextP"))->clear();
    QTest::keyClicks(pbc->findChild<QLineEdit*>(QStringLiteral("TextP")), QStringLiteral("99999"));
    QTRY_VERIFY(f.prompter->texts(QStringLiteral("notice")).join('\n').contains(
        QStringLiteral("The Remote_Port of ID 01 could not be stored: port 99999 is out of range")));
    QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("9999"));
    QVERIFY(f.store->multiPs().findFirst({{QStringLiteral("ID"), QStringLiteral("01")}}));
    QCOMPARE(f.store->multiPs().current().integer(QStringLiteral("Remote_Port")), qint64(9999));
    QCOMPARE(f.slot(1).Remote_Port, quint16(9999));
    pbc->findChild<QLineEdit*>(QStringLiteral("TextP"))->clear();
    QTest::keyClicks(pbc->findChild<QLineEdit*>(QStringLiteral("TextP")), QString::number(f.supplies[1]->port()));
    QCOMPARE(f.slot(1).Remote_Port, f.supplies[1]->port());
    // The ID column has no editor.
    pbc->FGridMulti_Click(1, 0);
    QVERIFY(!pbc->findChild<QLineEdit*>(QStringLiteral("TextP"))->isVisible() || grid->currentColumn() != 0);

    // "Close": slot 0 leaves the passes with a fresh buffer.
    pbc->findChild<QPushButton*>(QStringLiteral("CmdOKConnect"))->click();
    QTRY_COMPARE(f.console->session().connectCount(), qint16(1));
    QCOMPARE(f.console->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(8)"))->text(), QStringLiteral("Connect:1 "));
    QCOMPARE(f.console->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(10)"))->text(), QStringLiteral("View:Now "));
    QCOMPARE(f.slot(0).Samples[0].voltage, LogEndMarker);
    QCOMPARE(f.console->selectedSupply(), qint16(1));
    f.wire.clear();
    QVERIFY(f.pass());
    QCOMPARE(f.wire.size(), 1);
    QCOMPARE(f.wire[0].slot, 1);
}

void TestMultiWire::busyLocalPortGivesANotice()
{
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    MultiFixture f;
    QVERIFY(f.open(1));
    f.console = new MultiFrm(*f.store, f.shared, &f.closing);
    f.console->session().setLocalPort(taken.localPort());
    QSignalSpy unloaded(f.console.data(), &MultiFrm::unloaded);
    f.console->show();
    f.console->startLoad();
    QVERIFY2(unloaded.count() > 0 || unloaded.wait(5000), qPrintable(f.prompter->texts("notice").join('|')));
    const QStringList notices = f.prompter->texts(QStringLiteral("notice"));
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices[0].contains(QString::number(taken.localPort())));
    QVERIFY(f.wire.isEmpty());
}

void TestMultiWire::closingSignalDuringAPassUnloads()
{
    MultiFixture f;
    QVERIFY(f.open(4));
    QVERIFY(f.start());
    QSignalSpy unloaded(f.console.data(), &MultiFrm::unloaded);
    MultiSession& s = f.console->session();
    s.launch(s.PollSupplies());
    QTest::qWait(150);
    f.closing.set(true);
    QTRY_VERIFY_WITH_TIMEOUT(f.console.isNull(), 5000);
    QCOMPARE(unloaded.count(), 1);
}

QTEST_MAIN(TestMultiWire)
#include "test_multi_wire.moc"
