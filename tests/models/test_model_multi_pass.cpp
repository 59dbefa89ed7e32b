// The multi-supply bench's poll pass and setpoints without a window, against
// eight simulated supplies over real UDP on loopback.
#include "multi/session/setpoint_entry.h"
#include "tests/models/multi_session_fixture.h"

namespace {

constexpr int kSupplies = 8;
constexpr int kLate = 5;
// Far beyond a supply's reply window: its reply comes passes later.
constexpr int kLateMs = 1500;

} // namespace

class TestModelMultiPass : public QObject {
    Q_OBJECT
private slots:
    void passWithOneLateSupply_data();
    void passWithOneLateSupply();
    void setpointGoesToThatSupplyOnly();
};

void TestModelMultiPass::passWithOneLateSupply_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("one by one") << int(PassMode::OneByOne);
    QTest::newRow("all at once") << int(PassMode::AllAtOnce);
}

void TestModelMultiPass::passWithOneLateSupply()
{
    QFETCH(int, mode);
    MultiSessionFixture f;
    QVERIFY(f.start(kSupplies, PassMode(mode)));
    f.supplies[kLate]->faults().delayMs = kLateMs;
    f.wire.clear();
    // Two passes back to back: the late replies of the first come while the
    // second asks the others, and must not be taken for their readings.
    for (int p = 1; p <= 2; ++p) {
        QVERIFY(f.pass());
        for (int k = 0; k < kSupplies; ++k) {
            const SupplySlot& s = f.session->slot(k);
            QCOMPARE(s.Polls, p);
            if (k == kLate) {
                QCOMPARE(s.Samples[0].voltage, LogNoReading);
                QCOMPARE(HealthOf(s), SlotHealth::Late);
            } else {
                QCOMPARE(s.Samples[0].voltage, MultiSupplies::spreadVolts(k));
                QCOMPARE(HealthOf(s), SlotHealth::Answering);
            }
        }
    }
    for (int k = 0; k < kSupplies; ++k)
        QCOMPARE(f.lines(k), (QStringList{"GETD", "GETD"}));
    if (PassMode(mode) == PassMode::OneByOne) {
        // The pass moved on to the next supply before the late one answered.
        const qint64 asked = f.firstLineAt(kLate, QStringLiteral("GETD"));
        const qint64 next = f.firstLineAt(kLate + 1, QStringLiteral("GETD"));
        QVERIFY(asked >= 0 && next > asked);
        QVERIFY2(next < asked + kLateMs, "the pass waited for the late supply");
    } else {
        QCOMPARE(f.session->lastConcurrentPass().asked, kSupplies);
        QCOMPARE(f.session->lastConcurrentPass().answered, kSupplies - 1);
    }
}

void TestModelMultiPass::setpointGoesToThatSupplyOnly()
{
    MultiSessionFixture f;
    QVERIFY(f.start(kSupplies));
    const int target = 3;
    QSignalSpy sent(f.session.get(), &MultiSession::setpointSent);
    f.wire.clear();
    const SetpointOutcome volts = SetpointEnter(0, QStringLiteral("12.5v"), f.session->slot(target).RatedC);
    QVERIFY(volts.accepted);
    QCoro::waitFor(f.session->SendSetpoint(target, volts.command, volts.parameter));
    const SetpointOutcome amps = SetpointEnter(1, QStringLiteral("1.5"), f.session->slot(target).RatedC);
    QVERIFY(amps.accepted);
    QCoro::waitFor(f.session->SendSetpoint(target, amps.command, amps.parameter));
    QCOMPARE(f.lines(target), (QStringList{"VOLT1250", "CURR150"}));
    for (int k = 0; k < kSupplies; ++k)
        if (k != target)
            QVERIFY2(f.lines(k).isEmpty(), qPrintable(QStringLiteral("supply %1 was sent a line").arg(k)));
    QCOMPARE(f.session->settings(target).volts, 12.5f);
    QCOMPARE(f.session->settings(target).amps, 1.5f);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0][0].toInt(), target);
    QTRY_COMPARE(f.supplies[target]->model().preset(0).volts, 12.5f);

    // A roster row without an address, and no row at all: nothing is sent.
    QCoro::waitFor(f.session->SendSetpoint(kSupplies, volts.command, volts.parameter));
    QCoro::waitFor(f.session->SendSetpoint(MaxSupplies, volts.command, volts.parameter));
    QCOMPARE(f.wire.size(), 2);
}

QTEST_GUILESS_MAIN(TestModelMultiPass)
#include "test_model_multi_pass.moc"
