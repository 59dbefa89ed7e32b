#include "link/command_set.h"
#include "sim/sim_faults.h"
#include "sim/supply_model.h"

#include <QtTest>

#include <random>

// The simulated supply's model: reply layouts, regulation, the waveform run
// on an injected clock, and garbage that must never crash it.
class TestSimModel : public QObject {
    Q_OBJECT
private slots:
    void replyLayout_data();
    void replyLayout();
    void gallLayoutMatchesState();
    void setpointForms_data();
    void setpointForms();
    void clampsToLimitsAndRating();
    void constantVoltageToConstantCurrent();
    void outputOffReadsZero();
    void waveformRunOnInjectedTime();
    void endsNotesTheSessionEnd();
    void garbageGetsNoReply_data();
    void garbageGetsNoReply();
    void randomBytesNeverCrash();
    void faultShaper();
};

void TestSimModel::replyLayout_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    // Demo state: range 0, UVL 16 V, UCL 5 A, preset A 5 V / 1 A in use, 10 ohm, output on.
    QTest::newRow("GALL") << QByteArray("GALL\r")
                          << QByteArray("00" "1600" "5000" "1" "005005005" "030303030303"
                                        "05001000" "12002000" "03300500" "\rOK\r");
    QTest::newRow("GETD") << QByteArray("GETD\r") << QByteArray("050005000\rOK\r");
    QTest::newRow("GETS B") << QByteArray("GETS1\r") << QByteArray("12002000\rOK\r");
    QTest::newRow("GOVP") << QByteArray("GOVP\r") << QByteArray("1600\rOK\r");
    QTest::newRow("GOCP") << QByteArray("GOCP\r") << QByteArray("5000\rOK\r");
    QTest::newRow("line without CR") << QByteArray("GOVP") << QByteArray("1600\rOK\r");
    for (const char* line : {"SOUT1", "SOUT0", "VOLT01250", "CURR01500", "VOLT1250", "CURR150", "SETD205000250",
                             "SCHA2", "SABC1", "SDLT307", "SSWT2005", "RUNP20", "STOP20", "SOVP1600", "SOCP2200",
                             "ENDS"})
        QTest::newRow(line) << QByteArray(line) + '\r' << QByteArray("OK\r");
}

void TestSimModel::replyLayout()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    SupplyModel model;
    QCOMPARE(model.handle(line), reply);
}

void TestSimModel::gallLayoutMatchesState()
{
    SupplyModel model;
    model.setRange(2);
    model.setUpperVoltageLimit(30.0f);
    model.setUpperCurrentLimit(2.0f);
    model.setPresetInUse(1);
    model.setOutputOn(false);
    model.setDwellSeconds(2, 120);
    model.setTransitSeconds(5, 42);
    model.setPresetVolts(2, 25.5f);
    model.setPresetAmps(2, 1.25f);
    const QString reply = QString::fromLatin1(model.handle("GALL\r"));
    QCOMPARE(reply.size(), 60);
    QCOMPARE(reply.at(56), u'\r');
    QVERIFY(IsGoodGall(reply));
    const GallStatus s = DecodeGall(reply);
    QCOMPARE(s.presetInUse, 1);
    QCOMPARE(s.rangeDigit, "2");
    QCOMPARE(s.upperVoltageLimit, 30.0f);
    QCOMPARE(s.upperCurrentLimit, 2.0f);
    QVERIFY(!s.outputOn);
    QCOMPARE(s.dwellTimes[2], 120);
    QCOMPARE(s.transitTimes[5], 42);
    QCOMPARE(s.presetVoltage[2], 25.5f);
    QCOMPARE(s.presetCurrent[2], 1.25f);
}

void TestSimModel::setpointForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("preset");
    QTest::addColumn<float>("volts");
    QTest::addColumn<float>("amps");
    // Preset A is in use; the multi console's form has no slot digit.
    QTest::newRow("VOLT slot B") << QByteArray("VOLT11234") << 1 << 12.34f << 2.0f;
    QTest::newRow("VOLT multi") << QByteArray("VOLT1234") << 0 << 12.34f << 1.0f;
    QTest::newRow("CURR slot C x1000") << QByteArray("CURR20250") << 2 << 3.3f << 0.25f;
    QTest::newRow("CURR multi x100") << QByteArray("CURR150") << 0 << 5.0f << 1.5f;
    QTest::newRow("SETD slot B") << QByteArray("SETD107500750") << 1 << 7.5f << 0.75f;
}

void TestSimModel::setpointForms()
{
    QFETCH(QByteArray, line);
    QFETCH(int, preset);
    SupplyModel model;
    QCOMPARE(model.handle(line), QByteArray("OK\r"));
    QTEST(model.preset(preset).volts, "volts");
    QTEST(model.preset(preset).amps, "amps");
}

void TestSimModel::clampsToLimitsAndRating()
{
    SupplyModel model;
    model.handle("SOVP1000");                // 10 V
    QCOMPARE(model.preset(1).volts, 10.0f);  // B was 12 V
    model.handle("VOLT11500");
    QCOMPARE(model.preset(1).volts, 10.0f);
    model.handle("SOVP9999");                // above the 16 V rating
    QCOMPARE(model.upperVoltageLimit(), 16.0f);

    model.handle("SCHA2");                   // 36 V / 2.2 A
    QCOMPARE(model.range(), 2);
    QCOMPARE(model.ratedAmps(), 2.2f);
    QCOMPARE(model.upperCurrentLimit(), 2.2f);
    QCOMPARE(model.preset(1).amps, 2.0f);
    model.handle("CURR19999");
    QCOMPARE(model.preset(1).amps, 2.2f);
    model.handle("SOVP3600");
    model.handle("VOLT03000");
    QCOMPARE(model.preset(0).volts, 30.0f);
    model.handle("SCHA1");                   // 27 V / 3 A: limit and presets come down
    QCOMPARE(model.upperVoltageLimit(), 27.0f);
    QCOMPARE(model.preset(0).volts, 27.0f);
    QCOMPARE(DecodeLimitReply(QString::fromLatin1(model.handle("GOVP")), 100), 27.0f);
}

void TestSimModel::constantVoltageToConstantCurrent()
{
    SupplyModel model; // 5 V on 10 ohm: 0.5 A, below the 1 A setpoint
    GetdReading r = DecodeGetd(QString::fromLatin1(model.handle("GETD\r")));
    QVERIFY(r.constantVoltage);
    QCOMPARE(r.volts, 5.0f);
    QCOMPARE(r.amps, 0.5f);

    model.handle("CURR00200"); // 0.2 A limit: the load wants 0.5 A
    const QString reply = QString::fromLatin1(model.handle("GETD\r"));
    QCOMPARE(reply.at(8), u'1');
    r = DecodeGetd(reply);
    QVERIFY(!r.constantVoltage);
    QCOMPARE(r.amps, 0.2f);
    QCOMPARE(r.volts, 2.0f);

    model.setLoadOhms(100); // 0.05 A demand: back to CV
    QCOMPARE(model.handle("GETD").at(8), '0');
    model.setLoadOhms(0);   // short circuit: CC at 0 V
    r = DecodeGetd(QString::fromLatin1(model.handle("GETD")));
    QVERIFY(!r.constantVoltage);
    QCOMPARE(r.volts, 0.0f);
    QCOMPARE(r.amps, 0.2f);
}

void TestSimModel::outputOffReadsZero()
{
    SupplyModel model;
    model.handle("SOUT0");
    QVERIFY(!model.outputOn());
    QCOMPARE(model.handle("GETD"), QByteArray("000000000\rOK\r"));
    QCOMPARE(model.handle("GALL").at(10), '0');
    model.handle("SOUT1");
    QCOMPARE(model.handle("GETD"), QByteArray("050005000\rOK\r"));
}

void TestSimModel::waveformRunOnInjectedTime()
{
    qint64 now = 1000;
    SupplyModel model([&now] { return now; });
    model.setLoadOhms(1000); // CV all the way, so the reading is the setpoint
    model.handle("SSWT0002");   // A dwell 2 s (5 V)
    model.handle("SSWT1003");   // B dwell 3 s (12 V)
    model.handle("SDLT004");    // A-B 4 s
    model.handle("SDLT102");    // B-A 2 s
    QCOMPARE(model.handle("RUNP01"), QByteArray("OK\r"));
    QVERIFY(model.running());
    auto volts = [&](qint64 atMs) {
        now = 1000 + atMs;
        return DecodeGetd(QString::fromLatin1(model.handle("GETD"))).volts;
    };
    QCOMPARE(volts(0), 5.0f);
    QCOMPARE(volts(1999), 5.0f);
    QCOMPARE(volts(4000), 8.5f);   // half-way up the 4 s ramp
    QCOMPARE(volts(6500), 12.0f);  // dwell at B
    QCOMPARE(volts(10000), 8.5f);  // half-way down the 2 s ramp
    QCOMPARE(volts(11000), 5.0f);  // the next period starts at A
    QCOMPARE(volts(11000 + 4000), 8.5f);
    QCOMPARE(model.currentSetpoint(), 1.5f); // 1 A to 2 A, half-way

    QCOMPARE(model.handle("STOP01"), QByteArray("OK\r"));
    QVERIFY(!model.running());
    QCOMPARE(volts(20000), 5.0f);  // back at the preset in use

    // A run with no dwell and no transit holds the first preset.
    for (const char* line : {"SSWT0000", "SSWT2000", "SDLT300", "SDLT200"})
        model.handle(line);
    model.handle("RUNP20");
    QCOMPARE(volts(30000), 3.3f);
    QCOMPARE(model.handle("RUNP22"), QByteArray()); // a run needs two presets
}

void TestSimModel::endsNotesTheSessionEnd()
{
    SupplyModel model;
    QCOMPARE(model.handle("ENDS\r"), QByteArray("OK\r"));
    QVERIFY(model.sessionEnded());
    QCOMPARE(model.endsCount(), 1);
    model.handle("GETD\r");
    QVERIFY(!model.sessionEnded());
}

void TestSimModel::garbageGetsNoReply_data()
{
    QTest::addColumn<QByteArray>("line");
    for (const char* line : {"", "\r", "GET", "getd", "XXXX", "GETD1", "GALL ", "SOUT2", "SOUT", "SOUT11",
                             "VOLT", "VOLT123", "VOLT31234", "VOLT1234567", "VOLT-1234", "CURR12", "CURR31500",
                             "SETD10500", "SCHA3", "SABCA", "SABC", "GETS3", "SDLT607", "SDLT0", "SSWT3005",
                             "RUNP11", "RUNP0", "RUNP03", "STOP", "SOVP12", "SOCP 100", "ENDSX"})
        QTest::newRow(line[0] ? line : "(empty)") << QByteArray(line);
}

void TestSimModel::garbageGetsNoReply()
{
    QFETCH(QByteArray, line);
    SupplyModel model;
    const QByteArray before = model.handle("GALL");
    QCOMPARE(model.handle(line), QByteArray());
    QCOMPARE(model.handle("GALL"), before); // and nothing changed
}

void TestSimModel::randomBytesNeverCrash()
{
    SupplyModel model;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 20);
    static const char* const mnemonics[] = {"GALL", "GETD", "VOLT", "CURR", "SETD", "SDLT", "SSWT",
                                            "RUNP", "SOVP", "SOCP", "SCHA", "GETS", "SABC", "SOUT"};
    int replies = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray line;
        if (i % 2)
            line = mnemonics[i % 14];
        for (int n = length(rng); n > 0; --n)
            line += char(i % 4 == 1 ? '0' + byte(rng) % 10 : byte(rng));
        const QByteArray reply = model.handle(line);
        if (!reply.isEmpty()) {
            ++replies;
            QVERIFY(reply.endsWith("OK\r"));
        }
    }
    QVERIFY(replies > 0);
    // Whatever it was told, the state stays inside its rating.
    QVERIFY(model.upperVoltageLimit() <= model.ratedVolts());
    QVERIFY(model.upperCurrentLimit() <= model.ratedAmps());
    for (int p = 0; p < 3; ++p) {
        QVERIFY(model.preset(p).volts <= model.upperVoltageLimit());
        QVERIFY(model.preset(p).amps <= model.upperCurrentLimit());
    }
    QCOMPARE(model.handle("GALL").size(), 60);
}

void TestSimModel::faultShaper()
{
    const QByteArray reply = "050005000\rOK\r";
    SimFaults faults;
    faults.seed = 7;
    faults.dropFraction = 0.5;
    auto pattern = [&] {
        FaultShaper shaper;
        QString dropped;
        for (int i = 0; i < 200; ++i)
            dropped += shaper.shape(faults, reply).isEmpty() ? u'x' : u'.';
        return dropped;
    };
    const QString first = pattern();
    QCOMPARE(pattern(), first); // the same seed drops the same replies
    QVERIFY(first.count(u'x') > 50 && first.count(u'x') < 150);
    faults.seed = 8;
    QVERIFY(pattern() != first);

    FaultShaper shaper;
    faults = SimFaults{};
    QCOMPARE(shaper.shape(faults, reply), reply);
    faults.truncate = true;
    QCOMPARE(shaper.shape(faults, reply), reply.left(6));
    faults = SimFaults{};
    faults.garble = true;
    for (int i = 0; i < 50; ++i) {
        const QString garbled = QString::fromLatin1(shaper.shape(faults, reply));
        QCOMPARE(garbled.size(), reply.size());
        QVERIFY(!IsGoodGetd(garbled));
        QVERIFY(!ContainsOk(garbled));
    }
    faults = SimFaults{};
    faults.dropFraction = 1.0;
    QCOMPARE(shaper.shape(faults, reply), QByteArray());
}

QTEST_GUILESS_MAIN(TestSimModel)
#include "test_sim_model.moc"
