// The single-supply console's operator controls, driven through its real
// widgets on the offscreen platform against the in-process simulated supply:
// setpoints, mode frame, output switch, upper limits, range and preset recall,
// and the dial.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "link/closing_signal.h"
#include "tests/named_control.h"
#include "tests/single/console_fixture.h"
#include "sim/sim_udp_supply.h"
#include "single/dial_geometry.h"
#include "single/mainfrm.h"
#include "single/output_switch.h"
#include "single/setpoint_dial.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

constexpr int kConnectMs = 5000;
constexpr int kSequenceMs = 8000;

int countOf(const QStringList& lines, const QString& line)
{
    return int(lines.count(line));
}

int countStarting(const QStringList& lines, const QString& mnemonic)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(mnemonic) ? 1 : 0;
    return n;
}

int lastStarting(const QStringList& lines, const QString& mnemonic)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].startsWith(mnemonic))
            return i;
    return -1;
}

// Gives `box` the focus (which selects its text) and types `text` over it.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    if (!box->text().isEmpty())
        QTRY_COMPARE(box->selectedText(), box->text());
    QTest::keyClicks(box, text);
}

QPointF sectorMiddle(int sector, double radius = 440)
{
    // Sectors run clockwise from nine o'clock; y grows downwards.
    const double a = (15.0 + 30.0 * sector) * M_PI / 180.0;
    return {DialCentreX - radius * std::cos(a), DialCentreY - radius * std::sin(a)};
}

} // namespace

class TestConsoleControls : public QObject {
    Q_OBJECT
private slots:
    void enterInASetpointBoxSendsOnTheNextTick_data();
    void enterInASetpointBoxSendsOnTheNextTick();
    void bothSetpointsPendingGoOutOnTwoTicks();
    void leavingABoxNormalisesIt_data();
    void leavingABoxNormalisesIt();
    void outputToggleIsRepeatedUntilOk();
    void outputSwitchClick_data();
    void outputSwitchClick();
    void applyLimitsReadsThemBack_data();
    void applyLimitsReadsThemBack();
    void rangeChangeIdentifiesWithTheNewRating_data();
    void rangeChangeIdentifiesWithTheNewRating();
    void presetRecallReadsThePresets_data();
    void presetRecallReadsThePresets();
    void dialTurnEditsTheBoxOnly();
};

void TestConsoleControls::enterInASetpointBoxSendsOnTheNextTick_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("preset");
    QTest::addColumn<float>("uvl");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownOnEnter");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shownAfterSend");
    QTest::newRow("12.5 V on preset B") << 0 << 1 << 16.0f << "12.5" << "12.5V" << "VOLT11250" << "12.5V";
    QTest::newRow("13 V above a UVL of 10") << 0 << 0 << 10.0f << "13" << "13.0V" << "VOLT01000" << "10.0V";
    QTest::newRow("1.2 A on preset A") << 1 << 0 << 16.0f << "1.2" << "1.20A" << "CURR01200" << "1.20A";
}

void TestConsoleControls::enterInASetpointBoxSendsOnTheNextTick()
{
    QFETCH(int, mode);
    QFETCH(int, preset);
    QFETCH(float, uvl);
    QFETCH(QString, typed);
    QFETCH(QString, shownOnEnter);
    QFETCH(QString, sent);
    QFETCH(QString, shownAfterSend);

    SupplyConsoleFixture f;
    f.supply.model().setPresetInUse(preset);
    f.supply.model().setUpperVoltageLimit(uvl);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);

    QTest::mouseClick(f.find<QRadioButton>(QStringLiteral("OptModeVC(%1)").arg(mode)), Qt::LeftButton);
    QLineEdit* box = f.box(QStringLiteral("TextSetVC(%1)").arg(mode));
    QLineEdit* other = f.box(QStringLiteral("TextSetVC(%1)").arg(1 - mode));
    QVERIFY(box->isEnabled());
    QVERIFY(!other->isEnabled());
    QVERIFY(f.console->findChild<SetpointDial*>()->isEnabled());
    QCOMPARE(NamedControl<QAction>(f.console, QStringLiteral("ToolbarSetVoltButton"))->isEnabled(), mode == 0);
    QCOMPARE(NamedControl<QAction>(f.console, QStringLiteral("ToolbarSetCurrButton"))->isEnabled(), mode == 1);
    QCOMPARE(other->palette().color(QPalette::Base), other->palette().color(QPalette::Window));

    typeInto(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), shownOnEnter);
    QVERIFY(f.console->session().requests().setpointPending[mode]);

    QTRY_VERIFY_WITH_TIMEOUT(f.received().contains(sent), kSequenceMs);
    QCOMPARE(countStarting(f.received(), sent.left(4)), 1);
    QCOMPARE(box->text(), shownAfterSend);
    QVERIFY(!f.console->session().requests().setpointPending[mode]);
}

void TestConsoleControls::bothSetpointsPendingGoOutOnTwoTicks()
{
    SupplyConsoleFixture f;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);

    // Both raised between two ticks.
    NamedControl<QLineEdit>(f.console, QStringLiteral("TextSetVC(0)"))->setText(QStringLiteral("7"));
    NamedControl<QAction>(f.console, QStringLiteral("ToolbarSetVoltButton"))->trigger();
    f.console->chooseSetpointMode(1);
    NamedControl<QLineEdit>(f.console, QStringLiteral("TextSetVC(1)"))->setText(QStringLiteral("0.75"));
    NamedControl<QAction>(f.console, QStringLiteral("ToolbarSetCurrButton"))->trigger();

    QTRY_VERIFY_WITH_TIMEOUT(f.received().contains(QStringLiteral("CURR00750")), kSequenceMs);
    const QStringList lines = f.received();
    const int volt = int(lines.indexOf(QStringLiteral("VOLT00700")));
    const int curr = int(lines.indexOf(QStringLiteral("CURR00750")));
    QVERIFY(volt >= 0);
    QVERIFY(volt < curr);
    // The voltage tick ended after its send and the preset table's upload
    // that follows it: no poll between the two, and a tick boundary lies
    // right after the upload.
    const QStringList upload = {"VOLT00700", "SSWT0005", "VOLT11200", "SSWT1005", "VOLT20330", "SSWT2005"};
    QCOMPARE(lines.mid(volt + 1, curr - volt - 1), upload);
    QVERIFY(f.tickEnds.contains(volt + 1 + int(upload.size())));
    QCOMPARE(f.supply.model().preset(0).volts, 7.0f);
    QCOMPARE(f.supply.model().preset(0).amps, 0.75f);
}

void TestConsoleControls::leavingABoxNormalisesIt_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The simulated supply's UVL is 10 V; the range is 16 V / 5 A.
    QTest::newRow("voltage above the UVL") << -1 << "TextSetVC(0)" << "13" << "10.0V";
    QTest::newRow("voltage that does not parse") << -1 << "TextSetVC(0)" << "abc" << "0.0V";
    QTest::newRow("UVL below 1") << 4 << "TextUVL" << "0.5" << "1V";
    QTest::newRow("UVL above the rating") << 4 << "TextUVL" << "40" << "16V";
    QTest::newRow("UCL above the rating") << 4 << "TextUCL" << "9" << "5A";
    QTest::newRow("UCL with one decimal") << 4 << "TextUCL" << "1.26" << "1.3A";
}

void TestConsoleControls::leavingABoxNormalisesIt()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    SupplyConsoleFixture f;
    f.supply.model().setUpperVoltageLimit(10.0f);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    if (tab >= 0)
        NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(tab);

    QLineEdit* edit = f.box(box);
    typeInto(edit, typed);
    NamedControl<QComboBox>(f.console, QStringLiteral("CmbAddr"))->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), shown);
}

void TestConsoleControls::outputToggleIsRepeatedUntilOk()
{
    SupplyConsoleFixture f;
    f.supply.model().setOutputOn(true);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    SwitchPicture* picture = f.console->findChild<OutputSwitch*>()->picture();
    QVERIFY(!OutputIsOff(picture->pictureIndex()));

    f.supply.faults().garble = true;
    QTest::mouseClick(picture, Qt::LeftButton);
    QVERIFY(f.console->session().requests().outputToggleRequested);
    QTRY_VERIFY_WITH_TIMEOUT(countOf(f.received(), QStringLiteral("SOUT0")) >= 3, kSequenceMs);
    QVERIFY(f.console->session().requests().outputToggleRequested);
    QVERIFY(!OutputIsOff(picture->pictureIndex()));
    // One attempt per tick: every tick since the click sent one.
    {
        const QStringList lines = f.received();
        const int first = int(lines.indexOf(QStringLiteral("SOUT0")));
        int ticksWithTry = 0;
        for (int i = 1; i < f.tickEnds.size(); ++i) {
            const int from = f.tickEnds[i - 1];
            const int to = f.tickEnds[i];
            if (from < first)
                continue;
            QCOMPARE(countOf(lines.mid(from, to - from), QStringLiteral("SOUT0")), 1);
            ++ticksWithTry;
        }
        QVERIFY(ticksWithTry >= 1);
    }

    f.supply.faults().garble = false;
    QTRY_VERIFY_WITH_TIMEOUT(!f.console->session().requests().outputToggleRequested, kSequenceMs);
    QVERIFY(OutputIsOff(picture->pictureIndex()));
    QVERIFY(!f.supply.model().outputOn());
    QCOMPARE(picture->toolTip(), QStringLiteral("Click to Output On"));
    QCOMPARE(f.console->findChild<OutputSwitch*>()->label()->toolTip(), QStringLiteral("Click to Output On"));
    const int tries = countOf(f.received(), QStringLiteral("SOUT0"));
    QVERIFY(f.waitTicks(3));
    QCOMPARE(countOf(f.received(), QStringLiteral("SOUT0")), tries);
}

void TestConsoleControls::outputSwitchClick_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("runStop");
    QTest::addColumn<bool>("sends");
    QTest::newRow("picture") << "ImageOnOff" << "Run" << true;
    QTest::newRow("label") << "LcdOutput" << "Run" << true;
    QTest::newRow("picture while the program runs") << "ImageOnOff" << "Stop" << false;
    QTest::newRow("label while the program runs") << "LcdOutput" << "Stop" << false;
}

void TestConsoleControls::outputSwitchClick()
{
    QFETCH(QString, target);
    QFETCH(QString, runStop);
    QFETCH(bool, sends);

    SupplyConsoleFixture f;
    f.supply.model().setOutputOn(false);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    // The step program owns the output while it runs ("Stop" on its button).
    f.console->session().locks().hold(LockHolder::StepProgram, runStop == QLatin1String("Stop"));

    QTest::mouseClick(f.find<QWidget>(target), Qt::LeftButton);
    QCOMPARE(f.console->session().requests().outputToggleRequested, sends);
    if (sends) {
        QTRY_VERIFY_WITH_TIMEOUT(f.supply.model().outputOn(), kSequenceMs);
        QTRY_VERIFY(!OutputIsOff(f.console->findChild<OutputSwitch*>()->picture()->pictureIndex()));
        QCOMPARE(f.console->findChild<OutputSwitch*>()->label()->toolTip(), QStringLiteral("Click to Output Off"));
    } else {
        QVERIFY(f.waitTicks(3));
    }
    QCOMPARE(countStarting(f.received(), QStringLiteral("SOUT")), sends ? 1 : 0);
}

void TestConsoleControls::applyLimitsReadsThemBack_data()
{
    QTest::addColumn<QString>("uvl");
    QTest::addColumn<QString>("ucl");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QList<int>>("counts"); // SOVP, GOVP, SOCP, GOCP
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("boxes");
    QTest::newRow("answered") << "12V" << "2.5A" << false << QList<int>{1, 1, 1, 1} << "UVL : 12V ; UCL : 2.5A"
                              << "12V 2.5A";
    // A zero read back is asked once more, with the longer time-out.
    QTest::newRow("zero UCL read back") << "12V" << "0A" << false << QList<int>{1, 1, 1, 2}
                                        << "UVL : 12V ; UCL : 0A" << "12V 0A";
    // Nothing answers: each set is sent twice, each read three times, and
    // the limits read as 0. The boxes keep what the operator typed, so the
    // next "Apply" sends those again, never the failed read-back.
    QTest::newRow("no replies") << "12V" << "2.5A" << true << QList<int>{2, 3, 2, 3} << "UVL : 0V ; UCL : 0A"
                                << "12V 2.5A";
}

void TestConsoleControls::applyLimitsReadsThemBack()
{
    QFETCH(QString, uvl);
    QFETCH(QString, ucl);
    QFETCH(bool, silent);
    QFETCH(QList<int>, counts);
    QFETCH(QString, panel);
    QFETCH(QString, boxes);

    SupplyConsoleFixture f;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(4);
    f.box(QStringLiteral("TextUVL"))->setText(uvl);
    f.box(QStringLiteral("TextUCL"))->setText(ucl);
    f.supply.faults().silent = silent;

    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("CmdSetUL")), Qt::LeftButton);
    QVERIFY(f.console->session().requests().limitsApplyRequested);
    QTRY_COMPARE_WITH_TIMEOUT(NamedControl<QLabel>(f.console, QStringLiteral("StatusBar1Panel(7)"))->text(), panel, kSequenceMs);
    QVERIFY(!f.console->session().requests().limitsApplyRequested);

    const QStringList lines = f.received();
    const QStringList mnemonics{"SOVP", "GOVP", "SOCP", "GOCP"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(countStarting(lines, mnemonics[i]), counts[i]);
    QVERIFY(lines.contains(QStringLiteral("SOVP1200")));
    // The voltage is read back before the current is set.
    QVERIFY(lastStarting(lines, QStringLiteral("GOVP")) < lastStarting(lines, QStringLiteral("SOCP")));
    QCOMPARE(f.box(QStringLiteral("TextUVL"))->text() + QLatin1Char(' ') + f.box(QStringLiteral("TextUCL"))->text(),
             boxes);
    if (!silent) {
        QCOMPARE(f.supply.model().upperVoltageLimit(), 12.0f);
        QCOMPARE(f.console->identity().upperVoltageLimit, 12.0f);
    } else {
        // The supply answers again: a second "Apply" carries the typed limits.
        f.supply.faults().silent = false;
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("CmdSetUL")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(NamedControl<QLabel>(f.console, QStringLiteral("StatusBar1Panel(7)"))->text(), QStringLiteral("UVL : 12V ; UCL : 2.5A"),
                                  kSequenceMs);
        const QStringList again = f.received();
        QVERIFY(!again.contains(QStringLiteral("SOVP0000")));
        QVERIFY(!again.contains(QStringLiteral("SOCP0000")));
        QCOMPARE(f.supply.model().upperVoltageLimit(), 12.0f);
    }
    // The limits just read rule the setpoint boxes.
    QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextSetVC(0)"))->isEnabled(), f.console->identity().upperVoltageLimit != 0);
}

void TestConsoleControls::rangeChangeIdentifiesWithTheNewRating_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("maxV");
    QTest::addColumn<QString>("maxC");
    QTest::newRow("27V/3A") << 1 << "MaxV : 27V" << "MaxC : 3A";
    QTest::newRow("36V/2.2A") << 2 << "MaxV : 36V" << "MaxC : 2.2A";
}

void TestConsoleControls::rangeChangeIdentifiesWithTheNewRating()
{
    QFETCH(int, range);
    QFETCH(QString, maxV);
    QFETCH(QString, maxC);

    SupplyConsoleFixture f;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    QCOMPARE(NamedControl<QLabel>(f.console, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 16V"));
    NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(4);

    QSignalSpy identified(f.console.data(), &MainFrm::identified);
    QTest::mouseClick(f.find<QRadioButton>(QStringLiteral("Optionrange(%1)").arg(range)), Qt::LeftButton);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(identified.wait(kSequenceMs));

    QCOMPARE(NamedControl<QLabel>(f.console, QStringLiteral("StatusBar1Panel(4)"))->text(), maxV);
    QCOMPARE(NamedControl<QLabel>(f.console, QStringLiteral("StatusBar1Panel(5)"))->text(), maxC);
    QCOMPARE(f.supply.model().range(), range);
    QCOMPARE(countOf(f.received(), QStringLiteral("SCHA%1").arg(range)), 1);
    QVERIFY(f.received().indexOf(QStringLiteral("SCHA%1").arg(range)) < lastStarting(f.received(), "GALL"));
    // Polling goes on afterwards.
    const int gets = countOf(f.received(), QStringLiteral("GETD"));
    QTRY_VERIFY_WITH_TIMEOUT(countOf(f.received(), QStringLiteral("GETD")) > gets, kSequenceMs);
}

void TestConsoleControls::presetRecallReadsThePresets_data()
{
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<int>("getsPerPreset");
    QTest::newRow("good replies") << false << 1;
    // A reply of the wrong length is asked exactly once more.
    QTest::newRow("short replies") << true << 2;
}

void TestConsoleControls::presetRecallReadsThePresets()
{
    QFETCH(bool, truncate);
    QFETCH(int, getsPerPreset);

    SupplyConsoleFixture f;
    f.supply.model().setPresetVolts(2, 7.5f);
    f.supply.model().setPresetAmps(2, 1.25f);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    QCOMPARE(f.console->session().presetIndex(), QStringLiteral("0"));
    NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(0);
    f.supply.faults().truncate = truncate;

    QTest::mouseClick(f.find<QRadioButton>(QStringLiteral("OptionABC(2)")), Qt::LeftButton);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("Command3")), Qt::LeftButton);
    // Done once the poll has started again after the last "GETS".
    QTRY_VERIFY_WITH_TIMEOUT(countStarting(f.received(), QStringLiteral("GETS")) > 0
                                 && lastStarting(f.received(), QStringLiteral("GETD"))
                                        > lastStarting(f.received(), QStringLiteral("GETS")),
                             kSequenceMs);

    const QStringList lines = f.received();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(countOf(lines, QStringLiteral("GETS%1").arg(i)), getsPerPreset);
    QCOMPARE(countOf(lines, QStringLiteral("SABC2")), 1); // a short reply is not empty
    QCOMPARE(f.console->session().presetIndex(), QStringLiteral("2"));
    QCOMPARE(f.supply.model().presetInUse(), 2);
    if (!truncate) {
        QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextSetVC(0)"))->text(), QStringLiteral("7.5V"));
        QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextSetVC(1)"))->text(), QStringLiteral("1.25A"));
        QCOMPARE(f.console->identity().presetTable[1][0], 12.0f);
        QCOMPARE(f.console->identity().presetTable[1][1], 2.0f);
    }
}

void TestConsoleControls::dialTurnEditsTheBoxOnly()
{
    SupplyConsoleFixture f;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), kConnectMs);
    SetpointDial* dial = f.console->findChild<SetpointDial*>();
    QVERIFY(dial->isEnabled());
    QLineEdit* box = NamedControl<QLineEdit>(f.console, QStringLiteral("TextSetVC(0)"));
    box->setText(QStringLiteral("1.0V"));
    const qsizetype before = f.received().size();

    auto pixel = [dial](QPointF at) { return dial->toPixel(at).toPoint(); };
    QTest::mousePress(dial, Qt::LeftButton, {}, pixel(DialKnobHome + QPointF(0, 40))); // on the knob, in sector 11
    QVERIFY(dial->state().dragging());
    QCOMPARE(dial->state().sector(), 11);
    for (int s = 0; s < 12; ++s)
        QTest::mouseMove(dial, pixel(sectorMiddle(s)));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, pixel(sectorMiddle(11)));
    QCOMPARE(box->text(), QStringLiteral("2.2V"));

    QVERIFY(f.waitTicks(2));
    const QStringList sent = f.received().mid(before);
    QCOMPARE(countStarting(sent, QStringLiteral("VOLT")) + countStarting(sent, QStringLiteral("CURR")), 0);
    QVERIFY(!f.console->session().requests().setpointPending[0]);
}

QTEST_MAIN(TestConsoleControls)
#include "test_console_controls.moc"
