#include "link/command_set.h"
#include "sim/supply_model.h"

#include <QtTest>
#include <cmath>

class TestCommandSet : public QObject {
    Q_OBJECT
private slots:
    void parameters_data();
    void parameters();
    void goodReplyTests_data();
    void goodReplyTests();
    void rating_data();
    void rating();
    void getd_data();
    void getd();
    void gallFields();
    void gallShortReply();
    void getsAndLimits();
    void fieldsAreUnsignedDigits_data();
    void fieldsAreUnsignedDigits();
    void resendRules();
};

void TestCommandSet::parameters_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");
    QTest::newRow("VOLT single, preset B 12.34 V") << SingleVoltParameter("1", 12.34) << "11234";
    QTest::newRow("VOLT single, float input") << SingleVoltParameter(PresetDigit(0), double(12.5f)) << "01250";
    QTest::newRow("VOLT multi 12.34 V") << MultiVoltParameter(12.34) << "1234";
    QTest::newRow("CURR multi 1.5 A") << MultiCurrParameter(1.5) << "150";
    QTest::newRow("CURR single preset A 1.5 A") << SingleCurrParameter("0", 1.5) << "01500";
    QTest::newRow("100.0 V written in full") << VoltageDigits(100.0) << "10000";
    QTest::newRow("0.004 V rounds to zero") << VoltageDigits(0.004) << "0000";
    QTest::newRow("0.005 V rounds up") << VoltageDigits(0.005) << "0001";
    QTest::newRow("3.3 V (float) is 330") << VoltageDigits(double(3.3f)) << "0330";
    QTest::newRow("2.2 A (float) is 2200") << SingleCurrentDigits(double(2.2f)) << "2200";
    QTest::newRow("negative gives zero") << VoltageDigits(-1.0) << "0000";
    QTest::newRow("SETD preset C") << SetdParameter("2", 5.0, 0.25) << "205000250";
    QTest::newRow("SDLT index 3, 7 s") << SdltParameter(3, 7) << "307";
    QTest::newRow("SDLT 100 s in full") << SdltParameter(0, 100) << "0100";
    QTest::newRow("SSWT index 2, 5 s") << SswtParameter(2, 5) << "2005";
    QTest::newRow("SOVP 16 V") << SovpParameter(16.0) << "1600";
    QTest::newRow("SOCP 2.2 A") << SocpParameter(2.2) << "2200";
    QTest::newRow("SCHA") << SchaParameter(2) << "2";
    QTest::newRow("SABC") << SabcParameter(1) << "1";
    QTest::newRow("GETS") << GetsParameter(0) << "0";
    QTest::newRow("SOUT on") << SoutParameter(true) << "1";
    QTest::newRow("SOUT off") << SoutParameter(false) << "0";
    QTest::newRow("sequence C-A") << SequenceParameter("C-A") << "20";
    QTest::newRow("sequence A-B") << SequenceParameter("A-B") << "01";
    QTest::newRow("sequence B-C") << SequenceParameter("B-C") << "12";
    QTest::newRow("sequence D-A is not one") << SequenceParameter("D-A") << "";
    QTest::newRow("sequence without hyphen") << SequenceParameter("CA") << "";
}

void TestCommandSet::parameters()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

void TestCommandSet::goodReplyTests_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("good");
    const QString gall = QString(56, u'0') + "\rOK\r";
    QTest::newRow("GALL 60") << "gall" << gall << true;
    QTest::newRow("GALL OK one place early") << "gall" << QString(55, u'0') + "\rOK\r" << false;
    QTest::newRow("GALL empty") << "gall" << "" << false;
    QTest::newRow("GETD 13") << "getd" << "120001000\rOK\r" << true;
    QTest::newRow("GETD OK too early") << "getd" << "12000100\rOK\r" << false;
    QTest::newRow("GETS 12") << "gets" << "12002000\rOK\r" << true;
    QTest::newRow("GETS 11 with OK") << "gets" << "1200200\rOK\r" << false;
    QTest::newRow("GETS 13") << "gets" << "120020000\rOK\r" << false;
    QTest::newRow("GOVP 8") << "limit" << "1600\rOK\r" << true;
    QTest::newRow("GOVP 7") << "limit" << "160\rOK\r" << false;
    QTest::newRow("contains OK") << "ok" << "xxOKxx" << true;
    QTest::newRow("no OK") << "ok" << "O K\r" << false;
    QTest::newRow("three long") << "three" << "OK\r" << true;
    QTest::newRow("four long") << "three" << "OK\r\r" << false;
    QTest::newRow("not empty") << "notEmpty" << "\r" << true;
    QTest::newRow("empty") << "notEmpty" << "" << false;
}

void TestCommandSet::goodReplyTests()
{
    QFETCH(QString, test);
    QFETCH(QString, reply);
    QFETCH(bool, good);
    bool result = false;
    if (test == "gall")
        result = IsGoodGall(reply);
    else if (test == "getd")
        result = IsGoodGetd(reply);
    else if (test == "gets")
        result = IsGoodGets(reply);
    else if (test == "limit")
        result = IsGoodLimitRead(reply);
    else if (test == "ok")
        result = ContainsOk(reply);
    else if (test == "three")
        result = IsThreeLong(reply);
    else
        result = IsNotEmpty(reply);
    QCOMPARE(result, good);
}

void TestCommandSet::rating_data()
{
    QTest::addColumn<QString>("digit");
    QTest::addColumn<QString>("code");
    QTest::addColumn<float>("ratedV");
    QTest::addColumn<float>("ratedC");
    QTest::addColumn<QString>("model");
    QTest::newRow("0") << "0" << "160500 OK" << 16.0f << 5.0f << "1650";
    QTest::newRow("1") << "1" << "270300 OK" << 27.0f << 3.0f << "2730";
    QTest::newRow("2") << "2" << "360220 OK" << 36.0f << 2.2f << "3622";
    QTest::newRow("unexpected letter") << "X" << "360220 OK" << 36.0f << 2.2f << "3622";
    QTest::newRow("missing") << "" << "360220 OK" << 36.0f << 2.2f << "3622";
}

void TestCommandSet::rating()
{
    QFETCH(QString, digit);
    const Rating r = RatingForRange(digit);
    QTEST(r.codeText, "code");
    QTEST(r.ratedV, "ratedV");
    QTEST(r.ratedC, "ratedC");
    QTEST(r.modelCode, "model");
}

void TestCommandSet::getd_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<float>("volts");
    QTest::addColumn<float>("amps");
    QTest::addColumn<bool>("cv");
    QTest::addColumn<bool>("valid");
    QTest::newRow("state 0 is CV") << "123425000\rOK\r" << 12.34f << 2.5f << true << true;
    QTest::newRow("state 2 is CV") << "050010022\rOK\r" << 5.0f << 1.002f << true << true;
    QTest::newRow("state 3 is CC") << "050010033\rOK\r" << 5.0f << 1.003f << false << true;
    QTest::newRow("state 1 is CC") << "000000001\rOK\r" << 0.0f << 0.0f << false << true;
    QTest::newRow("largest fields") << "999999990\rOK\r" << 99.99f << 9.999f << true << true;
    QTest::newRow("blanks around a field") << " 12 25000\rOK\r" << 0.12f << 2.5f << true << true;
    QTest::newRow("not a number") << "12x410000\rOK\r" << 0.0f << 0.0f << true << false;
    // -2.00 V would be the live log's end marker.
    QTest::newRow("signed voltage") << "-20010000\rOK\r" << 0.0f << 0.0f << true << false;
    QTest::newRow("plus sign") << "+20010000\rOK\r" << 0.0f << 0.0f << true << false;
    QTest::newRow("signed current") << "1000-0010\rOK\r" << 0.0f << 0.0f << true << false;
    QTest::newRow("exponent") << "1E301000\rOK\r" << 0.0f << 0.0f << false << false;
    QTest::newRow("infinity") << " INF1000\rOK\r" << 0.0f << 0.0f << false << false;
    QTest::newRow("decimal point") << "12.51000\rOK\r" << 0.0f << 0.0f << false << false;
    QTest::newRow("blank inside") << "1 001000\rOK\r" << 0.0f << 0.0f << false << false;
    QTest::newRow("unit letter") << "120V1000\rOK\r" << 0.0f << 0.0f << false << false;
    QTest::newRow("short reply") << "12" << 0.0f << 0.0f << false << false;
    QTest::newRow("empty reply") << "" << 0.0f << 0.0f << false << false;
}

void TestCommandSet::getd()
{
    QFETCH(QString, reply);
    const GetdReading r = DecodeGetd(reply);
    QTEST(r.volts, "volts");
    QTEST(r.amps, "amps");
    QTEST(r.constantVoltage, "cv");
    QTEST(r.valid, "valid");
}

// A reply built field by field at the positions of the supply's status layout.
void TestCommandSet::gallFields()
{
    const QString reply = QStringLiteral("1") + "2" + "3600" + "2200" + "1" + "005" + "010" + "999"
        + "01" + "02" + "03" + "04" + "05" + "99" + "0500" + "1000" + "1234" + "2000" + "0330" + "0500"
        + "\rOK\r";
    QCOMPARE(reply.size(), 60);
    QVERIFY(IsGoodGall(reply));
    const GallStatus s = DecodeGall(reply);
    QCOMPARE(s.presetDigit, "1");
    QCOMPARE(s.presetInUse, 1);
    QCOMPARE(s.rangeDigit, "2");
    QCOMPARE(s.upperVoltageLimit, 36.0f);
    QCOMPARE(s.upperCurrentLimit, 2.2f);
    QVERIFY(s.outputOn);
    QCOMPARE(s.dwellTimes[0], 5);
    QCOMPARE(s.dwellTimes[1], 10);
    QCOMPARE(s.dwellTimes[2], 999);
    const int transits[6] = {1, 2, 3, 4, 5, 99};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(s.transitTimes[i], transits[i]);
    QCOMPARE(s.presetVoltage[0], 5.0f);
    QCOMPARE(s.presetCurrent[0], 1.0f);
    QCOMPARE(s.presetVoltage[1], 12.34f);
    QCOMPARE(s.presetCurrent[1], 2.0f);
    QCOMPARE(s.presetVoltage[2], 3.3f);
    QCOMPARE(s.presetCurrent[2], 0.5f);

    // Output state: only "1" is on.
    QString off = reply;
    off[10] = u'2';
    QVERIFY(!DecodeGall(off).outputOn);
}

void TestCommandSet::gallShortReply()
{
    // Cut inside the preset fields: what is cut decodes to 0, what is there still decodes.
    const QString reply = QStringLiteral("0016005000100500500503030303030305001000120");
    QVERIFY(!IsGoodGall(reply));
    const GallStatus s = DecodeGall(reply);
    QCOMPARE(s.upperVoltageLimit, 16.0f);
    QCOMPARE(s.presetVoltage[0], 5.0f);
    QCOMPARE(s.presetCurrent[0], 1.0f);
    QCOMPARE(s.presetVoltage[1], 1.2f); // "120" of "1200"
    QCOMPARE(s.presetCurrent[1], 0.0f);
    QCOMPARE(s.presetVoltage[2], 0.0f);
    const GallStatus empty = DecodeGall(QString());
    QCOMPARE(empty.presetInUse, -1);
    QCOMPARE(empty.upperVoltageLimit, 0.0f);
    QVERIFY(!empty.outputOn);
}

void TestCommandSet::getsAndLimits()
{
    const PresetSetting p = DecodeGets("12342200\rOK\r");
    QCOMPARE(p.volts, 12.34f);
    QCOMPARE(p.amps, 2.2f);
    QCOMPARE(DecodeLimitReply("1600\rOK\r", 100), 16.0f);
    QCOMPARE(DecodeLimitReply("2200\rOK\r", 1000), 2.2f);
    QCOMPARE(DecodeLimitReply(" OK 1250 OK", 100), 12.5f);
    QCOMPARE(DecodeLimitReply("OK\r", 100), 0.0f);

    // The decoders read what the simulated supply writes.
    SupplyModel model;
    model.setRange(1);
    model.setUpperVoltageLimit(20.5f);
    model.setUpperCurrentLimit(2.75f);
    model.setPresetVolts(2, 7.25f);
    model.setPresetAmps(2, 0.125f);
    model.setPresetInUse(2);
    const QString gall = QString::fromLatin1(model.handle("GALL"));
    QVERIFY(IsGoodGall(gall));
    const GallStatus s = DecodeGall(gall);
    QCOMPARE(s.presetInUse, 2);
    QCOMPARE(RatingForRange(s.rangeDigit).ratedV, 27.0f);
    QCOMPARE(s.upperVoltageLimit, 20.5f);
    QCOMPARE(s.upperCurrentLimit, 2.75f);
    QCOMPARE(s.presetVoltage[2], 7.25f);
    QCOMPARE(s.presetCurrent[2], 0.125f);
    QCOMPARE(DecodeLimitReply(QString::fromLatin1(model.handle("GOVP")), 100), 20.5f);
    QCOMPARE(DecodeLimitReply(QString::fromLatin1(model.handle("GOCP")), 1000), 2.75f);
    QCOMPARE(DecodeGets(QString::fromLatin1(model.handle("GETS2"))).volts, 7.25f);
}

// A GALL reply whose field at `position` is replaced by `text`.
static QString GallWith(int position, const QString& text)
{
    QString reply = QStringLiteral("1") + "2" + "3600" + "2200" + "1" + "005" + "010" + "999" + "01" + "02"
        + "03" + "04" + "05" + "99" + "0500" + "1000" + "1234" + "2000" + "0330" + "0500" + "\rOK\r";
    reply.replace(position - 1, text.size(), text);
    return reply;
}

// Fields that are not unsigned digits decode as 0: nothing signed, nothing
// beyond the field's width (a float parse of "9E9" overflowed an int cast).
void TestCommandSet::fieldsAreUnsignedDigits_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<double>("value");
    QTest::newRow("GALL dwell 9E9") << "gall dwell A" << GallWith(12, "9E9") << 0.0;
    QTest::newRow("GALL dwell 1e3") << "gall dwell A" << GallWith(12, "1e3") << 0.0;
    QTest::newRow("GALL dwell -01") << "gall dwell A" << GallWith(12, "-01") << 0.0;
    QTest::newRow("GALL dwell kept") << "gall dwell A" << GallWith(12, "123") << 123.0;
    QTest::newRow("GALL transit 9E") << "gall transit A-B" << GallWith(21, "9E") << 0.0;
    QTest::newRow("GALL transit -1") << "gall transit A-B" << GallWith(21, "-1") << 0.0;
    QTest::newRow("GALL UVL INF") << "gall uvl" << GallWith(3, " INF") << 0.0;
    QTest::newRow("GALL UVL NAN") << "gall uvl" << GallWith(3, "NAN ") << 0.0;
    QTest::newRow("GALL UVL 1E37") << "gall uvl" << GallWith(3, "1E37") << 0.0;
    QTest::newRow("GALL UVL -100") << "gall uvl" << GallWith(3, "-100") << 0.0;
    QTest::newRow("GALL UVL 16V") << "gall uvl" << GallWith(3, "16V0") << 0.0;
    QTest::newRow("GALL UCL 2.2") << "gall ucl" << GallWith(7, "2.20") << 0.0;
    QTest::newRow("GALL preset C voltage -330") << "gall preset C volts" << GallWith(49, "-330") << 0.0;
    QTest::newRow("GALL preset C current INF") << "gall preset C amps" << GallWith(53, "INF ") << 0.0;
    QTest::newRow("GETS -100") << "gets volts" << "-1002000\rOK\r" << 0.0;
    QTest::newRow("GETS INF current") << "gets amps" << "1200 INF\rOK\r" << 0.0;
    QTest::newRow("GETS kept") << "gets amps" << "12002000\rOK\r" << 2.0;
    QTest::newRow("GOVP -160") << "govp" << "-160\rOK\r" << 0.0;
    QTest::newRow("GOVP 1E30") << "govp" << "1E30\rOK\r" << 0.0;
    QTest::newRow("GOVP INF") << "govp" << " INF\rOK\r" << 0.0;
    QTest::newRow("GOVP five digits") << "govp" << "99999\rOK\r" << 0.0;
    QTest::newRow("GOVP kept") << "govp" << "1600\rOK\r" << 16.0;
    QTest::newRow("GOCP 2.2") << "gocp" << "2.20\rOK\r" << 0.0;
    QTest::newRow("GOCP kept") << "gocp" << "2200\rOK\r" << 2.2;
}

void TestCommandSet::fieldsAreUnsignedDigits()
{
    QFETCH(QString, decoder);
    QFETCH(QString, reply);
    QFETCH(double, value);
    double decoded = -1;
    const GallStatus s = DecodeGall(reply);
    if (decoder == "gall dwell A")
        decoded = s.dwellTimes[0];
    else if (decoder == "gall transit A-B")
        decoded = s.transitTimes[0];
    else if (decoder == "gall uvl")
        decoded = s.upperVoltageLimit;
    else if (decoder == "gall ucl")
        decoded = s.upperCurrentLimit;
    else if (decoder == "gall preset C volts")
        decoded = s.presetVoltage[2];
    else if (decoder == "gall preset C amps")
        decoded = s.presetCurrent[2];
    else if (decoder == "gets volts")
        decoded = DecodeGets(reply).volts;
    else if (decoder == "gets amps")
        decoded = DecodeGets(reply).amps;
    else if (decoder == "govp")
        decoded = DecodeGovp(reply);
    else if (decoder == "gocp")
        decoded = DecodeGocp(reply);
    QCOMPARE(float(decoded), float(value));
    // The other fields of the GALL reply still decode.
    if (decoder.startsWith("gall")) {
        QCOMPARE(s.upperCurrentLimit == 2.2f, decoder != "gall ucl");
        QCOMPARE(s.dwellTimes[2], 999);
    }
}

void TestCommandSet::resendRules()
{
    QVERIFY(!LimitReadNeedsResend("1600\rOK\r"));
    QVERIFY(LimitReadNeedsResend("160\rOK\r"));
    QVERIFY(LimitReadNeedsResend(""));
    QVERIFY(!GetsNeedsResend("12002000\rOK\r"));
    QVERIFY(GetsNeedsResend("1200200\rOK\r")); // 11 characters, even with "OK"
    QVERIFY(!SchaNeedsResend("OK\r"));
    QVERIFY(SchaNeedsResend("OK\r\r"));
    QVERIFY(SchaNeedsResend(""));
    // Limit parameters never carry a sign.
    QCOMPARE(SovpParameter(-1.0f), QStringLiteral("0000"));
    QCOMPARE(SocpParameter(-0.5f), QStringLiteral("0000"));
    QCOMPARE(SovpParameter(std::nanf("")), QStringLiteral("0000"));
    QCOMPARE(SovpParameter(16.0f), QStringLiteral("1600"));
    QCOMPARE(SocpParameter(2.2f), QStringLiteral("2200"));
}

QTEST_GUILESS_MAIN(TestCommandSet)
#include "test_command_set.moc"
