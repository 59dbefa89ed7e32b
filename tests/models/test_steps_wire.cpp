// ApplyStep on the wire against the simulated supply: the exact lines, the
// "SETD" resend and the "VOLT"/"CURR" fall-back, "SOUT" only when the output
// must change, and a stop in the middle of a step.
#include <QtTest>

#include "tests/single/step_link_fixture.h"

class TestStepsWire : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<int>("setdDropped");
        QTest::addColumn<int>("currDropped");
        QTest::addColumn<int>("soutDropped");
        QTest::addColumn<bool>("wantOn");
        QTest::addColumn<bool>("shownOn");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("switched");
        const QString setd = "SETD012501500";
        QTest::newRow("same output: SETD only") << 0 << 0 << 0 << true << true << QStringList{setd} << true << false;
        QTest::newRow("switch on") << 0 << 0 << 0 << true << false << QStringList{setd, "SOUT1"} << true << true;
        QTest::newRow("switch off") << 0 << 0 << 0 << false << true << QStringList{setd, "SOUT0"} << true << true;
        QTest::newRow("one resend") << 1 << 0 << 0 << true << true << QStringList{setd, setd} << true << false;
        QTest::newRow("fall-back") << 2 << 0 << 0 << true << true
                                   << QStringList{setd, setd, "VOLT01250", "CURR01500"} << true << false;
        QTest::newRow("fall-back fails, step goes on") << 2 << 1 << 0 << false << true
                                   << QStringList{setd, setd, "VOLT01250", "CURR01500", "SOUT0"} << false << true;
        QTest::newRow("SOUT unanswered") << 0 << 0 << 1 << true << false << QStringList{setd, "SOUT1"} << true << false;
    }
    void lines()
    {
        QFETCH(int, setdDropped);
        QFETCH(int, currDropped);
        QFETCH(int, soutDropped);
        QFETCH(bool, wantOn);
        QFETCH(bool, shownOn);
        QFETCH(QStringList, lines);
        QFETCH(bool, taken);
        QFETCH(bool, switched);
        StepWireFixture f;
        f.unanswered = {{"SETD", setdDropped}, {"CURR", currDropped}, {"SOUT", soutDropped}};
        f.supply.model().setOutputOn(shownOn);
        const StepCommand step{"0", 12.5f, 1.5f, wantOn, shownOn};
        const StepResult result =
            QCoro::waitFor(ApplyStep(f.stepLink(), step, std::make_shared<StepRunToken>()));
        QCOMPARE(f.supply.received(), lines);
        QCOMPARE(result.setpointsTaken, taken);
        QCOMPARE(result.outputSwitched, switched);
        QVERIFY(!result.stopped);
        if (switched)
            QCOMPARE(f.supply.model().outputOn(), wantOn);
    }

    void presetDigitLeadsEveryParameter()
    {
        StepWireFixture f;
        f.unanswered = {{"SETD", 2}};
        const StepCommand step{"2", 3.0f, 0.25f, true, true};
        QCoro::waitFor(ApplyStep(f.stepLink(), step, std::make_shared<StepRunToken>()));
        QCOMPARE(f.supply.received(), (QStringList{"SETD203000250", "SETD203000250", "VOLT20300", "CURR20250"}));
        QCOMPARE(f.supply.model().preset(2).volts, 3.0f);
        QCOMPARE(f.supply.model().preset(2).amps, 0.25f);
    }

    // "Stop" while a command is in flight: that command completes, nothing
    // more is sent, and the output is not switched.
    void stopMidStepSendsNothingMore_data()
    {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<int>("setdDropped");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("during SETD") << "SETD" << 0 << QStringList{"SETD012501500"};
        QTest::newRow("during the resend") << "SETD012501500#2" << 2 << QStringList{"SETD012501500", "SETD012501500"};
        QTest::newRow("during VOLT") << "VOLT" << 2 << QStringList{"SETD012501500", "SETD012501500", "VOLT01250"};
    }
    void stopMidStepSendsNothingMore()
    {
        QFETCH(QString, stopAt);
        QFETCH(int, setdDropped);
        QFETCH(QStringList, lines);
        StepWireFixture f;
        f.unanswered = {{"SETD", setdDropped}};
        f.supply.model().setOutputOn(false);
        auto token = std::make_shared<StepRunToken>();
        const QString mnemonic = stopAt.left(4);
        const int nth = stopAt.contains('#') ? stopAt.section('#', 1).toInt() : 1;
        int seen = 0;
        f.onLine = [&](const QString& line) {
            if (line.startsWith(mnemonic) && ++seen == nth)
                token->stopped = true;
        };
        const StepResult result = QCoro::waitFor(ApplyStep(f.stepLink(), {"0", 12.5f, 1.5f, true, false}, token));
        QVERIFY(result.stopped);
        QVERIFY(!result.outputSwitched);
        QCOMPARE(f.supply.received(), lines);
        QVERIFY(!f.supply.model().outputOn());
    }

    void stoppedBeforeStartSendsNothing()
    {
        StepWireFixture f;
        auto token = std::make_shared<StepRunToken>();
        token->stopped = true;
        const StepResult result = QCoro::waitFor(ApplyStep(f.stepLink(), {"0", 1, 1, true, false}, token));
        QVERIFY(result.stopped);
        QVERIFY(f.supply.received().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStepsWire)
#include "test_steps_wire.moc"
