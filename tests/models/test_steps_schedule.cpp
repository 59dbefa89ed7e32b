// The step program's timing: boundaries, 60 s pieces, cycles and the
// deadline schedule, driven with a simulated monotonic clock.
#include <QtTest>

#include "single/session/step_schedule.h"
#include "tests/single/step_rows.h"

namespace {

// Fires the schedule's timer exactly when due (plus `late` ms each time)
// and records every interval and the steps handed over.
struct Driver {
    StepSchedule schedule;
    qint64 now = 1000;
    QList<qint64> intervals;
    QList<int> steps;
    QList<int> passes;
    bool finished = false;

    void run(int maxFirings, qint64 late = 0)
    {
        qint64 interval = 1;
        for (int i = 0; i < maxFirings && !finished; ++i) {
            now += interval + late;
            const StepSchedule::Outcome out = schedule.timerFired(now);
            if (out.finished) {
                finished = true;
                break;
            }
            if (out.boundary) {
                const std::optional<PendingStep> p = schedule.takePendingStep(now);
                steps << p->step;
                passes << p->pass;
            }
            intervals << out.intervalMs;
            interval = out.intervalMs;
        }
    }
};

} // namespace

class TestStepsSchedule : public QObject {
    Q_OBJECT
private slots:
    void intervals_data()
    {
        QTest::addColumn<StepRows>("rows");
        QTest::addColumn<QList<qint64>>("intervals");
        QTest::newRow("1 min 30 s then 10 s") << StepRows{MakeStep(1, 1, 1, 30), MakeStep(2, 1, 0, 10)}
                                             << QList<qint64>{60000, 30000, 10000};
        QTest::newRow("exactly 60 s is one interval") << StepRows{MakeStep(1, 1, 1, 0), MakeStep(2, 1, 0, 5)}
                                                      << QList<qint64>{60000, 5000};
        QTest::newRow("2 min 0 s") << StepRows{MakeStep(1, 1, 2, 0)} << QList<qint64>{60000, 60000};
        QTest::newRow("time 0 ends the program") << StepRows{MakeStep(1, 1, 0, 3), MakeStep(2, 1, 0, 0), MakeStep(3, 1, 0, 9)}
                                                 << QList<qint64>{3000};
    }
    void intervals()
    {
        QFETCH(StepRows, rows);
        QFETCH(QList<qint64>, intervals);
        Driver d;
        QVERIFY(d.schedule.start(rows, 1, d.now));
        d.run(100);
        QVERIFY(d.finished);
        QCOMPARE(d.intervals, intervals);
    }

    void cyclesRunEveryStepThenStop()
    {
        Driver d;
        QVERIFY(d.schedule.start({MakeStep(1, 1, 0, 2), MakeStep(2, 1, 0, 3, false)}, 2, d.now));
        d.run(100);
        QVERIFY(d.finished);
        QVERIFY(!d.schedule.running());
        QCOMPARE(d.steps, (QList<int>{1, 2, 1, 2}));
        QCOMPARE(d.passes, (QList<int>{1, 1, 2, 2}));
    }

    void zeroCyclesNeverEnds()
    {
        Driver d;
        QVERIFY(d.schedule.start({MakeStep(1, 1, 0, 1)}, 0, d.now));
        d.run(500);
        QVERIFY(!d.finished);
        QCOMPARE(d.steps.size(), 500);
        QCOMPARE(d.passes.last(), 500);
    }

    void noStepNoStart()
    {
        StepSchedule s;
        QVERIFY(!s.start({MakeStep(1, 1, 0, 0), MakeStep(2, 1, 0, 5)}, 1, 0));
        QVERIFY(!s.running());
        QVERIFY(!s.start({}, 0, 0));
        QCOMPARE(s.timerFired(100).intervalMs, 0);
    }

    void pendingStepCarriesTheRow()
    {
        StepSchedule s;
        QVERIFY(s.start({MakeStep(12.5f, 1.5f, 0, 2, false)}, 1, 0));
        QVERIFY(s.timerFired(1).boundary);
        QVERIFY(s.stepPending());
        const std::optional<PendingStep> p = s.takePendingStep(1);
        QVERIFY(p);
        QCOMPARE(p->step, 1);
        QCOMPARE(p->volts, 12.5f);
        QCOMPARE(p->amps, 1.5f);
        QVERIFY(!p->outputOn);
        QVERIFY(!s.stepPending());
    }

    // A step whose end comes before it was taken is not replaced: the
    // schedule holds until it is taken, then gives it its whole time, and
    // the steps after it follow in order, late.
    void lateStepHoldsTheSchedule()
    {
        StepSchedule s;
        QVERIFY(s.start({MakeStep(1, 1, 0, 1), MakeStep(2, 1, 0, 2), MakeStep(3, 1, 0, 1)}, 1, 0));
        QVERIFY(s.timerFired(1).boundary);
        const StepSchedule::Outcome held = s.timerFired(1001);
        QVERIFY(held.held && !held.boundary);
        QCOMPARE(held.intervalMs, 0);
        QVERIFY(s.timerFired(5000).held); // still waiting, whatever fires
        QCOMPARE(s.nextStep(), 2);

        const std::optional<PendingStep> first = s.takePendingStep(6001);
        QCOMPARE(first->step, 1);
        QCOMPARE(first->lateMs, 6000);
        QCOMPARE(first->resumeIntervalMs, 1000); // step 1's whole second from now
        QVERIFY(!s.held());

        const StepSchedule::Outcome second = s.timerFired(7001);
        QVERIFY(second.boundary);
        QCOMPARE(second.intervalMs, 2000);
        const std::optional<PendingStep> two = s.takePendingStep(7101);
        QCOMPARE(two->step, 2);
        QCOMPARE(two->lateMs, 100);
        QCOMPARE(two->resumeIntervalMs, 0); // in time: the schedule runs on
        QVERIFY(s.timerFired(9001).boundary);
        QCOMPARE(s.takePendingStep(9001)->step, 3);
        QVERIFY(s.timerFired(10001).finished);
    }

    // The last step of a pass is applied before the program ends, and a
    // long held step is timed in 60 s pieces again once taken.
    void heldLastStepEndsAfterItsTime()
    {
        StepSchedule s;
        QVERIFY(s.start({MakeStep(1, 1, 1, 30)}, 1, 0));
        QVERIFY(s.timerFired(1).boundary);
        QCOMPARE(s.timerFired(60001).intervalMs, 30000);
        QVERIFY(s.timerFired(90001).held);
        const std::optional<PendingStep> p = s.takePendingStep(95001);
        QCOMPARE(p->resumeIntervalMs, 60000);
        QVERIFY(!s.timerFired(155001).finished);
        QVERIFY(s.timerFired(185001).finished);
    }

    void stopClearsEverything()
    {
        StepSchedule s;
        QVERIFY(s.start({MakeStep(1, 1, 0, 1)}, 0, 0));
        QVERIFY(s.timerFired(1).boundary);
        s.stop();
        QVERIFY(!s.running());
        QVERIFY(!s.stepPending());
        QCOMPARE(s.nextStep(), 0);
        const StepSchedule::Outcome out = s.timerFired(5000);
        QVERIFY(!out.boundary);
        QVERIFY(!out.finished);
    }

    // Late timer firings do not push the following boundaries back: each
    // deadline is the previous deadline plus the step time.
    void lateFiringsDoNotDrift()
    {
        Driver d;
        QVERIFY(d.schedule.start({MakeStep(1, 1, 0, 2), MakeStep(2, 1, 1, 10)}, 0, d.now));
        const qint64 start = d.now + 1;
        d.run(40, 7); // each firing 7 ms late
        // 40 firings: 3 per pass (2 s, 60 s piece, 10 s piece): 13 passes, then
        // the boundary of step 1 of the 14th.
        const qint64 passMs = 2000 + 70000;
        QCOMPARE(d.schedule.deadlineMs(), start + 13 * passMs + 2000);
        for (qint64 interval : d.intervals)
            QVERIFY(interval == 2000 - 7 || interval == 60000 - 7 || interval == 10000 - 7);
    }

    void earlyFiringWaitsForTheRest()
    {
        StepSchedule s;
        QVERIFY(s.start({MakeStep(1, 1, 0, 5)}, 1, 0));
        QVERIFY(s.timerFired(1).boundary);
        QVERIFY(s.takePendingStep(1));
        const StepSchedule::Outcome early = s.timerFired(4000);
        QVERIFY(!early.boundary);
        QCOMPARE(early.intervalMs, 1001);
        QVERIFY(s.timerFired(5001).finished);
    }
};

QTEST_GUILESS_MAIN(TestStepsSchedule)
#include "test_steps_schedule.moc"
