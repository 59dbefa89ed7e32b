#include <QTest>

#include "common/parse_unit_value.h"
#include "link/command_set.h"
#include "single/session/setpoint_rules.h"

Q_DECLARE_METATYPE(SupplyLimits)
Q_DECLARE_METATYPE(PendingRequest)

namespace {
SupplyLimits limits(float ratedV, float ratedC, float uvl, float ucl)
{
    return {ratedV, ratedC, uvl, ucl};
}
} // namespace

class TestSetpointRules : public QObject {
    Q_OBJECT
private slots:
    void setpointLostFocus_data();
    void setpointLostFocus();
    void setButtonDoesNotClamp();
    void setpointSend_data();
    void setpointSend();
    void upperLimitBoxes_data();
    void upperLimitBoxes();
    void limitParametersAndReadBack();
    void requestOrder_data();
    void requestOrder();
    void outputToggle_data();
    void outputToggle();
    void modeControls();
    void presetReadBack();
};

void TestSetpointRules::setpointLostFocus_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<SupplyLimits>("lim");
    QTest::addColumn<QString>("expected");

    const SupplyLimits full = limits(16, 5, 16, 5);
    QTest::newRow("V whole number") << 0 << "13" << full << "13.0V";
    QTest::newRow("V with unit") << 0 << "12.5v" << full << "12.5V";
    QTest::newRow("V rounded to one decimal") << 0 << "3.14159" << full << "3.1V";
    QTest::newRow("V above rating, UVL higher") << 0 << "20" << limits(16, 5, 30, 5) << "16.0V";
    QTest::newRow("V above UVL") << 0 << "15" << limits(16, 5, 12.5f, 5) << "12.5V";
    QTest::newRow("V above rating and UVL") << 0 << "40" << limits(16, 5, 12.3f, 5) << "12.3V";
    QTest::newRow("V not a number") << 0 << "abc" << full << "0.0V";
    QTest::newRow("V negative kept") << 0 << "-2" << full << "-2.0V";
    QTest::newRow("V not connected") << 0 << "5" << limits(0, 0, 0, 0) << "0.0V";

    QTest::newRow("A two decimals") << 1 << "1.2" << full << "1.20A";
    QTest::newRow("A 99 on a 5 A supply: one decimal") << 1 << "99" << full << "5.0A";
    QTest::newRow("A above rating then above UCL") << 1 << "99" << limits(16, 5, 16, 2.5f) << "2.50A";
    QTest::newRow("A above UCL only") << 1 << "3" << limits(16, 5, 16, 2.2f) << "2.20A";
    // The rating is compared with the text the first step left (5.00A), so
    // 5.004 is not above the rating.
    QTest::newRow("A compared after rounding") << 1 << "5.004" << full << "5.00A";
    QTest::newRow("A not a number") << 1 << "" << full << "0.00A";
}

void TestSetpointRules::setpointLostFocus()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(SupplyLimits, lim);
    QFETCH(QString, expected);
    QCOMPARE(ValidateSetpointText(index, text, lim), expected);
}

void TestSetpointRules::setButtonDoesNotClamp()
{
    QCOMPARE(SetSetpointText(VoltageSetpoint, "12.5"), QString("12.5V"));
    QCOMPARE(SetSetpointText(VoltageSetpoint, "99"), QString("99.0V"));
    QCOMPARE(SetSetpointText(CurrentSetpoint, "99"), QString("99.00A"));
    QCOMPARE(SetSetpointText(CurrentSetpoint, "x"), QString("0.00A"));
}

void TestSetpointRules::setpointSend_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<SupplyLimits>("lim");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("cell");

    const SupplyLimits full = limits(36, 2.2f, 36, 2.2f);
    QTest::newRow("12.5 V preset B") << 0 << "12.5V" << "1" << full << "12.5V" << "11250" << "12.5";
    QTest::newRow("1.2 A preset A") << 1 << "1.20A" << "0" << full << "1.20A" << "01200" << "1.2";
    QTest::newRow("small voltage padded") << 0 << "0.5V" << "0" << full << "0.5V" << "00050" << "0.5";
    QTest::newRow("full rating preset C") << 0 << "36.0V" << "2" << full << "36.0V" << "23600" << "36";
    QTest::newRow("V above UVL sends the UVL")
        << 0 << "15.0V" << "0" << limits(16, 5, 12.34f, 5) << "12.3V" << "01234" << "12.34";
    QTest::newRow("A above UCL sends the UCL")
        << 1 << "3.00A" << "1" << limits(16, 5, 16, 2.5f) << "2.50A" << "12500" << "2.5";
    QTest::newRow("negative sent as 0") << 0 << "-2.0V" << "0" << full << "0.0V" << "00000" << "0";
}

void TestSetpointRules::setpointSend()
{
    QFETCH(int, index);
    QFETCH(QString, box);
    QFETCH(QString, preset);
    QFETCH(SupplyLimits, lim);
    const SetpointSend send = SetpointToSend(index, box, preset, lim);
    QTEST(send.boxText, "boxAfter");
    QTEST(send.parameter, "parameter");
    QTEST(send.presetCell, "cell");
}

void TestSetpointRules::upperLimitBoxes_data()
{
    QTest::addColumn<bool>("voltage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("rated");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UVL 0.5 -> 1V") << true << "0.5" << 16.0f << "1V";
    QTest::newRow("UVL not a number -> 1V") << true << "abc" << 16.0f << "1V";
    QTest::newRow("UVL above rating") << true << "40" << 27.0f << "27V";
    QTest::newRow("UVL at rating") << true << "36V" << 36.0f << "36V";
    QTest::newRow("UVL shortest form") << true << "12.50" << 16.0f << "12.5V";
    QTest::newRow("UCL above rating") << false << "3" << 2.2f << "2.2A";
    QTest::newRow("UCL one decimal") << false << "2.5A" << 5.0f << "2.5A";
    QTest::newRow("UCL rounded to one decimal") << false << "1.25" << 5.0f << "1.3A";
    QTest::newRow("UCL whole number") << false << "2" << 5.0f << "2.0A";
    QTest::newRow("UCL has no lower bound") << false << "0" << 5.0f << "0.0A";
}

void TestSetpointRules::upperLimitBoxes()
{
    QFETCH(bool, voltage);
    QFETCH(QString, text);
    QFETCH(float, rated);
    QFETCH(QString, expected);
    QCOMPARE(voltage ? ValidateUvlText(text, rated) : ValidateUclText(text, rated), expected);
}

void TestSetpointRules::limitParametersAndReadBack()
{
    QCOMPARE(SovpParameter(ParseUnitValue("16V")), QString("1600"));
    QCOMPARE(SovpParameter(ParseUnitValue("1V")), QString("0100"));
    QCOMPARE(SovpParameter(ParseUnitValue("12.34V")), QString("1234"));
    QCOMPARE(SocpParameter(ParseUnitValue("2.5A")), QString("2500"));
    QCOMPARE(SocpParameter(ParseUnitValue("0.1A")), QString("0100"));
    QCOMPARE(SocpParameter(ParseUnitValue("-1.0A")), QString("0000"));

    QVERIFY(!LimitReadNeedsResend("1600\rOK\r"));
    QVERIFY(LimitReadNeedsResend("1600\rOK"));
    QVERIFY(LimitReadNeedsResend(""));
    QCOMPARE(DecodeGovp("1600\rOK\r"), 16.0f);
    QCOMPARE(DecodeGocp("2500\rOK\r"), 2.5f);
    QCOMPARE(DecodeGovp(" 1234 OKOK"), 12.34f);
    QCOMPARE(DecodeGovp(""), 0.0f);
    QCOMPARE(DecodeGovp("?#\rOK\r"), 0.0f);

    QCOMPARE(ClampReadBackLimit(20, 16), 16.0f);
    QCOMPARE(ClampReadBackLimit(12.5f, 16), 12.5f);
    QCOMPARE(ClampReadBackLimit(0, 16), 0.0f);

    QCOMPARE(AppliedLimitsPanelText(16, 2.5f), QString("UVL : 16V ; UCL : 2.5A"));
    QCOMPARE(AppliedLimitsPanelText(12.34f, 2.2f), QString("UVL : 12.34V ; UCL : 2.2A"));

    QVERIFY(ContainsOk("OK\r"));
    QVERIFY(ContainsOk("xxOKxx"));
    QVERIFY(!ContainsOk(""));
    QVERIFY(!ContainsOk("O K"));
    QVERIFY(!SchaNeedsResend("OK\r"));
    QVERIFY(SchaNeedsResend("OK"));
    QVERIFY(SchaNeedsResend(""));
}

void TestSetpointRules::requestOrder_data()
{
    QTest::addColumn<bool>("volt");
    QTest::addColumn<bool>("curr");
    QTest::addColumn<bool>("limitsFlag");
    QTest::addColumn<bool>("output");
    QTest::addColumn<PendingRequest>("expected");
    QTest::newRow("nothing") << false << false << false << false << PendingRequest::None;
    QTest::newRow("all: voltage first") << true << true << true << true << PendingRequest::Voltage;
    QTest::newRow("current before limits") << false << true << true << true << PendingRequest::Current;
    QTest::newRow("limits before output") << false << false << true << true << PendingRequest::Limits;
    QTest::newRow("output alone") << false << false << false << true << PendingRequest::OutputToggle;
}

void TestSetpointRules::requestOrder()
{
    QFETCH(bool, volt);
    QFETCH(bool, curr);
    QFETCH(bool, limitsFlag);
    QFETCH(bool, output);
    RequestFlags flags;
    flags.setpointPending[0] = volt;
    flags.setpointPending[1] = curr;
    flags.limitsApplyRequested = limitsFlag;
    flags.outputToggleRequested = output;
    QTEST(NextRequest(flags), "expected");
}

void TestSetpointRules::outputToggle_data()
{
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("off");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("on") << 5 << false << "0" << 6 << "Click to Output On";
    QTest::newRow("on, highlighted") << 7 << false << "0" << 8 << "Click to Output On";
    QTest::newRow("off") << 6 << true << "1" << 5 << "Click to Output Off";
    QTest::newRow("off, highlighted") << 8 << true << "1" << 7 << "Click to Output Off";
}

void TestSetpointRules::outputToggle()
{
    QFETCH(int, image);
    QTEST(OutputIsOff(image), "off");
    const OutputToggle t = OutputToggleFor(image);
    QTEST(t.parameter, "parameter");
    QTEST(t.imageOnOk, "after");
    QTEST(t.tooltip, "tooltip");
}

void TestSetpointRules::modeControls()
{
    const ModeControls volt = ModeControlsFor(0, true);
    QVERIFY(volt.voltageBoxEnabled && !volt.currentBoxEnabled);
    QVERIFY(volt.setVoltEnabled && !volt.setCurrEnabled);
    const ModeControls curr = ModeControlsFor(1, true);
    QVERIFY(!curr.voltageBoxEnabled && curr.currentBoxEnabled);
    QVERIFY(!curr.setVoltEnabled && curr.setCurrEnabled);
    // Not connected: the selected box stays disabled, its button does not.
    const ModeControls offline = ModeControlsFor(0, false);
    QVERIFY(!offline.voltageBoxEnabled && !offline.currentBoxEnabled && offline.setVoltEnabled);
}

void TestSetpointRules::presetReadBack()
{
    QVERIFY(!GetsNeedsResend("12501200\rOK\r"));
    QVERIFY(GetsNeedsResend("12501200\rOK"));
    QVERIFY(GetsNeedsResend(""));
    const PresetSetting p = DecodeGets("12501200\rOK\r");
    QCOMPARE(p.volts, 12.5f);
    QCOMPARE(p.amps, 1.2f);
    const PresetSetting garbled = DecodeGets("ab");
    QCOMPARE(garbled.volts, 0.0f);
    QCOMPARE(garbled.amps, 0.0f);
    QCOMPARE(VoltageBoxText(p.volts), QString("12.5V"));
    QCOMPARE(CurrentBoxText(p.amps), QString("1.20A"));
}

QTEST_GUILESS_MAIN(TestSetpointRules)
#include "test_setpoint_rules.moc"
