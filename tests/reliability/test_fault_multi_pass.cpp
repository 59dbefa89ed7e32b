// The multi console's poll pass over supplies that answer late, short,
// garbled or from another port at random: every slot's newest sample is its
// own supply's reading or a pass without a reading, never another's.
#include <QtTest>

#include "tests/multi/multi_fixture.h"
#include "tests/reliability/fault_exchange_run.h"

class TestFaultMultiPass : public QObject {
    Q_OBJECT
private slots:
    void passesKeepEachSupplysReadings();
};

void TestFaultMultiPass::passesKeepEachSupplysReadings()
{
    constexpr int Supplies = 8;
    constexpr int Passes = 20;
    MultiFixture f;
    QVERIFY(f.open(Supplies)); // supply k reads 1 + k volts
    QVERIFY(f.start());
    std::vector<std::unique_ptr<RandomFaults>> faults;
    for (int k = 0; k < Supplies; ++k)
        // Late replies come after the pass's time-out, while it asks the next supply.
        faults.push_back(std::make_unique<RandomFaults>(*f.supplies[size_t(k)], quint32(31 + k), 0.1,
                                                        int(GetdMultiTiming.timeout * 1000) + 30, true));
    int readings = 0;
    int gaps = 0;
    int wrong = 0;
    for (int pass = 0; pass < Passes; ++pass) {
        QVERIFY(f.pass());
        for (int k = 0; k < Supplies; ++k) {
            const MultiSample s = f.slot(k).Samples[0];
            if (s.voltage == -1.0f) {
                ++gaps;
            } else if (s.voltage == 1.0f + float(k)) {
                ++readings;
            } else {
                ++wrong;
                qWarning("pass %d slot %d read %g V", pass, k, double(s.voltage));
            }
        }
    }
    qInfo("%d passes over %d supplies: %d readings, %d passes without a reading, %d wrong", Passes, Supplies,
          readings, gaps, wrong);
    QCOMPARE(wrong, 0);
    QVERIFY(readings > Passes * Supplies / 4);
    QVERIFY(gaps > 0);
    QVERIFY(f.closeConsole());
}

QTEST_MAIN(TestFaultMultiPass)
#include "test_fault_multi_pass.moc"
