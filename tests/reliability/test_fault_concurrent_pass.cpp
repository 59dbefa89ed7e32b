// The multi console's pass "all at once" over 32 supplies (two silent) whose
// replies are dropped, garbled, truncated, sent twice, late or from another
// port at random: every slot's newest sample is its own supply's reading or
// a pass without a reading, never another's. A few passes per kind here;
// bench_concurrent_faults runs a thousand and the share of readings per kind.
#include <QtTest>

#include "tests/reliability/concurrent_pass_run.h"

class TestFaultConcurrentPass : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void passesKeepEachSupplysReadings_data();
    void passesKeepEachSupplysReadings();
    void cleanupTestCase();

private:
    // One console for every kind: its roster takes seconds to identify.
    std::unique_ptr<MultiFixture> f_;
    std::vector<std::unique_ptr<PassFaultInjector>> injectors_;
};

void TestFaultConcurrentPass::initTestCase()
{
    f_ = std::make_unique<MultiFixture>();
    QVERIFY(StartFaultBench(*f_));
}

void TestFaultConcurrentPass::passesKeepEachSupplysReadings_data()
{
    QTest::addColumn<int>("kind");
    for (PassFault k : {PassFault::Drop, PassFault::Garble, PassFault::Truncate, PassFault::OtherPort, PassFault::Repeat,
                        PassFault::Late, PassFault::Mixed})
        QTest::newRow(qPrintable(PassFaultName(k))) << int(k);
}

void TestFaultConcurrentPass::passesKeepEachSupplysReadings()
{
    QFETCH(int, kind);
    constexpr int Passes = 8;
    MultiSession& session = f_->console->session();
    const GatherDrops before = session.passDrops();
    InjectPassFaults(*f_, injectors_, PassFault(kind), 0.3, quint32(100 * kind));
    PassFaultCounts counts;
    QVERIFY(RunFaultPasses(*f_, Passes, counts));
    injectors_.clear();
    // The last late or repeated replies come in before the next row.
    QTest::qWait(100);
    qInfo("%s: %s", qPrintable(PassFaultName(PassFault(kind))), qPrintable(counts.summary()));
    QCOMPARE(counts.misattributed, 0);
    // The two silent supplies and a share of the faulty replies are gaps;
    // replies still come through (what share of them does is a figure of
    // bench_concurrent_faults).
    QVERIFY(counts.gaps >= 2 * Passes);
    QVERIFY(counts.readings > 0);
    const GatherDrops& after = session.passDrops();
    if (PassFault(kind) == PassFault::OtherPort)
        QVERIFY(after.foreign > before.foreign);
    if (PassFault(kind) == PassFault::Repeat)
        QVERIFY(after.repeated > before.repeated);
    if (PassFault(kind) == PassFault::Late)
        QVERIFY(after.late > before.late);
    if (PassFault(kind) == PassFault::Drop || PassFault(kind) == PassFault::Garble
        || PassFault(kind) == PassFault::Truncate)
        QVERIFY(counts.gaps > 2 * Passes);
}

void TestFaultConcurrentPass::cleanupTestCase()
{
    injectors_.clear();
    if (f_)
        QVERIFY(f_->closeConsole());
    f_.reset();
}

QTEST_MAIN(TestFaultConcurrentPass)
#include "test_fault_concurrent_pass.moc"
