// The step runner without a window: a session polling the simulated supply
// over loopback UDP, a real store. A program's exact lines on the wire, its
// cycles and its signals; stop in the middle of a run; the runs it refuses;
// the table through its edits into E_ and back.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "common/bench_events.h"
#include "single/session/step_runner.h"
#include "single/session/step_table_store.h"
#include "tests/single/step_runner_fixture.h"
#include "tests/single/wire_lines.h"

namespace {

// The first rows of the runner's table replaced by `steps`, the others blank.
bool SetSteps(StepRunner& runner, const StepRows& steps, const QString& cycles)
{
    return runner.replaceSteps(WithSteps(runner.steps(), steps), cycles);
}

} // namespace

class TestModelStepRunner : public QObject {
    Q_OBJECT
private slots:
    // Two steps, two cycles, preset B: the recall, then every step once per
    // boundary in a tick of its own, "SOUT" only when the output changes;
    // the program ends by itself after its whole time.
    void twoCyclesOnTheWire()
    {
        StepRunnerOnSim f;
        QVERIFY(f.openRunner(false));
        f.supply.model().setOutputOn(true);
        QVERIFY(QCoro::waitFor(f.session->ConnectSupply()));
        BenchEvents events;
        f.shared.events = &events;
        QStringList reported;
        QObject::connect(&events, &BenchEvents::eventHappened, &events,
                         [&](const SupplyEvent& e) { reported << e.name + ' ' + e.detail; });
        QVERIFY(SetSteps(*f.runner, {MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}, "2"));
        f.supply.clearReceived();

        StepRunner& runner = *f.runner;
        QSignalSpy running(&runner, &StepRunner::runningChanged);
        QSignalSpy finished(&runner, &StepRunner::finished);
        QSignalSpy switched(&runner, &StepRunner::outputSwitched);
        QStringList shown, panels;
        QList<int> boundaries, applied;
        bool lockedWhileApplied = true;
        QObject::connect(&runner, &StepRunner::stepShown, &runner, [&](const QString& t) { shown << t; });
        QObject::connect(&runner, &StepRunner::panelText, &runner, [&](int, const QString& t) { panels << t; });
        QObject::connect(&runner, &StepRunner::boundaryReached, &runner, [&](int s, qint64) { boundaries << s; });
        QObject::connect(&runner, &StepRunner::stepApplied, &runner, [&](int s) {
            applied << s;
            lockedWhileApplied = lockedWhileApplied && f.session->locks().holds(LockHolder::StepProgram);
        });

        f.startPolling();
        QElapsedTimer took;
        took.start();
        QVERIFY(runner.start(1));
        QVERIFY(runner.isRunning());
        QVERIFY(f.waitIdle(15000));
        // Four steps of 1 s each after the recall.
        QVERIFY(took.elapsed() >= 4000);

        QCOMPARE(WithoutPolls(f.supply.received()),
                 (QStringList{"SABC1", "GETS0", "GETS1", "GETS2", "SETD105001000", "SETD103000500", "SOUT0",
                              "SETD105001000", "SOUT1", "SETD103000500", "SOUT0"}));
        QVERIFY2(PollBetweenSetpoints(f.supply.received()), qPrintable(f.supply.received().join(' ')));

        QCOMPARE(boundaries, (QList<int>{1, 2, 1, 2}));
        QCOMPARE(applied, (QList<int>{1, 2, 1, 2}));
        QVERIFY(lockedWhileApplied);
        QCOMPARE(shown, (QStringList{"Step: 1/2", "Step: 2/2", "Step: 1/2", "Step: 2/2", ""}));
        QCOMPARE(panels, (QStringList{"Description: (Running Cycles:1)", "Description: (Running Cycles:2)"}));
        QCOMPARE(reported.filter(QRegularExpression("^step ")),
                 (QStringList{"step step=1 cycle=1", "step step=2 cycle=1", "step step=1 cycle=2",
                              "step step=2 cycle=2"}));
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(running.at(1).at(0).toBool(), false);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(switched.count(), 3);
        QCOMPARE(switched.last().at(0).toBool(), false);

        QVERIFY(!f.session->locks().holds(LockHolder::StepProgram));
        QVERIFY(!runner.stepTimerActive());
        QCOMPARE(runner.currentStep(), 0);
        QVERIFY(!f.supply.model().outputOn());
        QVERIFY(!f.session->identity().outputOn);
        QCOMPARE(f.session->identity().presetTable[1][0], 3.0f);
        QCOMPARE(f.session->identity().presetTable[1][1], 0.5f);
        f.shared.events = nullptr;
    }

    // Stop after the second step of an endless program: the table stays
    // locked until then, nothing but polls follows, the supply keeps the
    // last step's setpoints and output, and the program can run again.
    void stopInTheMiddleOfARun()
    {
        StepRunnerOnSim f;
        QVERIFY(f.openRunner(false));
        f.supply.model().setOutputOn(true);
        QVERIFY(QCoro::waitFor(f.session->ConnectSupply()));
        QVERIFY(SetSteps(*f.runner, {MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}, "0"));
        f.supply.clearReceived();
        StepRunner& runner = *f.runner;
        QSignalSpy finished(&runner, &StepRunner::finished);
        bool editsRefused = true;
        QObject::connect(&runner, &StepRunner::stepApplied, &runner, [&](int step) {
            editsRefused = editsRefused && !runner.editCell(0, VoltageColumn, "9") &&
                           !runner.replaceSteps({}, "1") && !runner.start(0);
            if (step == 2)
                runner.stop();
        });
        f.startPolling();
        QVERIFY(runner.start(StepRunner::ActivePreset));
        QVERIFY(f.waitIdle(8000));
        const int stoppedAt = int(f.supply.received().size());
        // Longer than a step: a boundary would have come meanwhile.
        QTest::qWait(1500);

        QCOMPARE(WithoutPolls(f.supply.received()),
                 (QStringList{"SABC0", "GETS0", "GETS1", "GETS2", "SETD005001000", "SETD003000500", "SOUT0"}));
        QVERIFY(WithoutPolls(f.supply.received().mid(stoppedAt)).isEmpty());
        QVERIFY(editsRefused);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!runner.stepTimerActive());
        QVERIFY(!f.session->locks().holds(LockHolder::StepProgram));
        QCOMPARE(runner.steps().at(0), MakeStep(5, 1, 0, 1, true));
        QVERIFY(!f.supply.model().outputOn());

        QVERIFY(runner.start(StepRunner::ActivePreset));
        QVERIFY(runner.isRunning());
        runner.stop();
        QVERIFY(!runner.isRunning());
    }

    // A run that may not start says why and sends nothing.
    void refusedStarts_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no supply") << "unidentified" << "No supply is connected";
        QTest::newRow("waveform runs") << "waveform" << ProgramLocks::Reason(LockHolder::WaveformRunning);
        QTest::newRow("step 1 without time") << "no time" << "Step 1 has no time (minutes and seconds are 0)";
    }
    void refusedStarts()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, reason);
        StepRunnerOnSim f;
        QVERIFY(f.openRunner(refusal != "unidentified"));
        QVERIFY(SetSteps(*f.runner, {MakeStep(5, 1, 0, refusal == "no time" ? 0 : 1, true)}, "1"));
        if (refusal == "waveform")
            f.session->locks().hold(LockHolder::WaveformRunning, true);
        QSignalSpy running(f.runner.get(), &StepRunner::runningChanged);
        QCOMPARE(f.runner->runDisabledReason(), reason);
        QVERIFY(!f.runner->start(0));
        QVERIFY(!f.runner->isRunning());
        QCOMPARE(running.count(), 0);
        QVERIFY(!f.session->locks().holds(LockHolder::StepProgram));
        QTest::qWait(300);
        QVERIFY(f.supply.received().isEmpty());
    }

    // The table through the runner's edits into E_ and back: a second runner
    // loads what the first saved; one that loaded nothing writes nothing.
    void tableSavedAndLoadedAgain()
    {
        StepRunnerOnSim f;
        QVERIFY(f.openRunner(false));
        StepRunner& runner = *f.runner;
        QCOMPARE(runner.steps().size(), StepRowCount);

        const std::optional<StepEdit> seconds = runner.editCell(0, SecondColumn, "75");
        QVERIFY(seconds);
        QVERIFY(seconds->editorReplaced);
        QCOMPARE(seconds->editorText, QString("59"));
        runner.ensureOutputMarker(0);
        QVERIFY(runner.editCell(0, VoltageColumn, "12,5"));
        QVERIFY(runner.editCell(0, CurrentColumn, "1.5"));
        QVERIFY(runner.editCell(0, MinuteColumn, "0"));
        runner.toggleOutput(0);
        QVERIFY(runner.editCell(1, MinuteColumn, "2"));
        runner.ensureOutputMarker(1);
        QVERIFY(!runner.editCell(0, OutputColumn, "x"));
        QVERIFY(!runner.editCell(StepRowCount, VoltageColumn, "1"));
        QCOMPARE(runner.steps().at(0), MakeStepRow(1, "12.5", "1.50", "0", "59", OutputOffMarker));
        runner.setCycleText("-4");
        runner.finishCycleText();
        QCOMPARE(runner.cycleText(), QString("1"));

        QVERIFY(runner.save().ok());
        StepRunner again(f.session, *f.store);
        QVERIFY(again.load());
        QCOMPARE(again.steps().at(0), runner.steps().at(0));
        // The store keeps every step whole: an empty number is 0.
        QCOMPARE(again.steps().at(1), MakeStepRow(2, "0.0", "0.00", "2", "0", OutputOnMarker));
        QCOMPARE(again.steps().at(2), MakeStepRow(3, "0.0", "0.00", "", ""));

        StepRunner unloaded(f.session, *f.store);
        QVERIFY(unloaded.save().ok());
        QCOMPARE(*LoadStepTable(f.store->db()), again.steps());
    }
};

QTEST_GUILESS_MAIN(TestModelStepRunner)
#include "test_model_step_runner.moc"
