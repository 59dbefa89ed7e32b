// One owner per supply, on the single-supply console's session over loopback
// UDP: a bench program holding the supply keeps out the operator's setpoints
// and output, the remote path, the step program and the waveform, and a
// supply running its step program or waveform is not taken by a program.
#include <QtTest>

#include "common/bench_events.h"
#include "programs/program_runner.h"
#include "single/session/single_supply.h"
#include "single/session/waveform_program.h"
#include "tests/single/step_rows.h"
#include "tests/single/step_runner_fixture.h"
#include "tests/single/waveform_sample.h"

namespace {

struct LockBench : StepRunnerOnSim {
    BenchEvents events;
    ProgramRunner programs{&events};
    std::unique_ptr<WaveformProgram> waveform;

    bool open()
    {
        if (!openRunner())
            return false;
        waveform = std::make_unique<WaveformProgram>(session);
        waveform->setTables(SampleWaveformTables(), QStringLiteral("B-C"));
        startPolling();
        return true;
    }

    QString run(const QByteArray& text)
    {
        const ProgramReadResult r = ReadProgram(text);
        if (!r.program)
            return r.error;
        return programs.start(*r.program, text, {&session->supply()});
    }

    // The lines after `from` other than polls.
    QStringList sentFrom(qsizetype from) const
    {
        QStringList out;
        for (const QString& l : supply.received().mid(from))
            if (l != QLatin1String("GETD"))
                out << l;
        return out;
    }

    // Waits for `n` more polls after `from`: whatever was raised meanwhile
    // had its tick.
    bool pollsAfter(qsizetype from, int n)
    {
        return QTest::qWaitFor([&] { return supply.received().mid(from).count(QStringLiteral("GETD")) >= n; }, 10000);
    }

    ~LockBench()
    {
        programs.stop(QStringLiteral("test over"));
        waveform.reset();
    }
};

constexpr char kHoldProgram[] = R"({"name":"soak","supplies":["single"],"on_stop":"hold","steps":[
    {"voltage":2.0,"current":0.5,"output":true,"hold_s":600}]})";

} // namespace

class TestProgramLock : public QObject {
    Q_OBJECT
private slots:
    void heldSupplyRefusesEveryOtherWay()
    {
        LockBench b;
        QVERIFY(b.open());
        QCOMPARE(b.run(kHoldProgram), QString());
        QTRY_VERIFY_WITH_TIMEOUT(b.supply.model().outputOn(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(b.programs.status(SingleSupplyName())->secondsLeft > 0 &&
                                     b.programs.status(SingleSupplyName())->secondsLeft < 600,
                                 10000);
        QVERIFY(b.pollsAfter(b.supply.received().size(), 1));
        const qsizetype from = b.supply.received().size();

        const QString why = QStringLiteral("the bench program \"soak\" runs on this supply");
        SingleSupply& single = b.session->supply();
        QCOMPARE(single.heldReason(), why);
        // The remote path (command server, MQTT) comes through the supply.
        const SupplyResult setpoint = QCoro::waitFor(single.setSetpoint(Setpoint::Voltage, 7.0));
        QCOMPARE(int(setpoint.fault), int(SupplyResult::Fault::Conflict));
        QCOMPARE(setpoint.reason, why);
        const SupplyResult output = QCoro::waitFor(single.setOutput(false));
        QCOMPARE(int(output.fault), int(SupplyResult::Fault::Conflict));
        // The console's own controls and programs.
        QVERIFY(!b.session->requestSetpoint(0, QStringLiteral("7")));
        b.session->requestOutputToggle();
        QVERIFY(!b.session->requests().outputToggleRequested);
        const QString locked = QStringLiteral("A bench program runs on this supply");
        QCOMPARE(b.session->locks().reason(LockedControl::Setpoints), locked);
        QCOMPARE(b.runner->runDisabledReason(), locked);
        QVERIFY(!b.runner->start(1));
        QVERIFY(!b.waveform->run());
        QCOMPARE(b.waveform->runStopBlockedReason(), locked);
        QVERIFY(b.pollsAfter(from, 3));
        QCOMPARE(b.sentFrom(from), QStringList());
        QVERIFY(b.supply.model().outputOn());

        // Stopped, the supply is the console's again.
        b.programs.stop(QStringLiteral("operator"));
        QVERIFY(!single.held());
        QVERIFY(b.session->locks().reason(LockedControl::Setpoints).isEmpty());
        QVERIFY(b.session->requestSetpoint(0, QStringLiteral("7")));
        QTRY_VERIFY_WITH_TIMEOUT(!b.sentFrom(from).isEmpty(), 10000);
    }

    // The console's own program keeps the supply: the bench program is
    // refused whole, naming the supply and why, and sends nothing.
    void consoleProgramKeepsTheSupply_data()
    {
        QTest::addColumn<bool>("stepProgram");
        QTest::addColumn<QString>("reason");
        QTest::newRow("step program") << true << "single: A step program is running";
        QTest::newRow("waveform") << false << "single: The supply is running a waveform";
    }
    void consoleProgramKeepsTheSupply()
    {
        QFETCH(bool, stepProgram);
        QFETCH(QString, reason);
        LockBench b;
        QVERIFY(b.open());
        if (stepProgram) {
            QVERIFY(b.runner->replaceSteps(WithSteps(b.runner->steps(), {MakeStep(3, 0.5f, 10, 0, true)}), "1"));
            QVERIFY(b.runner->start(1));
        } else {
            QVERIFY(b.waveform->run());
            QTRY_VERIFY_WITH_TIMEOUT(b.waveform->running() && !b.waveform->runStopBusy(), 10000);
        }
        QVERIFY(b.pollsAfter(b.supply.received().size(), 2));
        const qsizetype from = b.supply.received().size();
        QCOMPARE(b.run(kHoldProgram), reason);
        QCOMPARE(b.programs.state(), ProgramState::Idle);
        QVERIFY(!b.session->supply().held());
        QVERIFY(b.pollsAfter(from, 3));
        for (const QString& line : b.sentFrom(from))
            QVERIFY2(!line.startsWith(QStringLiteral("SOUT")) && !line.startsWith(QStringLiteral("SETD")), qPrintable(line));
        if (stepProgram)
            b.runner->stop();
        else
            QVERIFY(b.waveform->stop());
    }
};

QTEST_GUILESS_MAIN(TestProgramLock)
#include "test_program_lock.moc"
