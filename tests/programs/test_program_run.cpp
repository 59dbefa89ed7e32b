// Programs run over simulated supplies behind the multi-supply console's
// session on loopback UDP: what reaches each supply, and when.
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include "alarms/alarm_engine.h"
#include "alarms/consoles/multi_alarm_feed.h"
#include "common/bench_events.h"
#include "multi/session/slot_supply.h"
#include "programs/bench_programs.h"
#include "programs/program_runner.h"
#include "tests/models/multi_session_fixture.h"

namespace {

struct ProgramBench : MultiSessionFixture {
    BenchEvents events;
    QList<SupplyEvent> seen;
    std::unique_ptr<ProgramRunner> runner;

    bool startBench(int count, bool polling = false)
    {
        if (!start(count))
            return false;
        shared.events = &events;
        QObject::connect(&events, &BenchEvents::eventHappened, &events, [this](const SupplyEvent& e) { seen << e; });
        if (polling) {
            session->setSamplePeriod(1);
            session->StartPolling();
        }
        runner = std::make_unique<ProgramRunner>(&events);
        return true;
    }

    QList<Supply*> all()
    {
        QList<Supply*> out;
        for (size_t k = 0; k < supplies.size(); ++k)
            out << &session->supply(int(k));
        return out;
    }

    QString run(const QByteArray& text)
    {
        const ProgramReadResult r = ReadProgram(text);
        if (!r.program)
            return r.error;
        return runner->start(*r.program, text, all());
    }

    bool waitFor(ProgramState state, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return runner->state() == state; }, timeoutMs);
    }

    QStringList linesOf(int slot, const QString& mnemonic) const
    {
        QStringList out;
        for (const QString& l : lines(slot))
            if (l.startsWith(mnemonic))
                out << l;
        return out;
    }

    int count(const QString& name) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [&](const SupplyEvent& e) { return e.name == name; }));
    }
};

} // namespace

class TestProgramRun : public QObject {
    Q_OBJECT
private slots:
    // A ramp sends one setpoint per 0.2 s, 10 mV apart at least, one way,
    // the last exactly the target; the step's values before it go out once.
    void rampLinesOnTheWire()
    {
        ProgramBench b;
        QVERIFY(b.startBench(1));
        // The supply tells the alarms its setpoint moves for as long as the
        // ramp sends: from before its first point until after its last.
        Supply& slot = b.session->supply(0);
        QStringList movingAt;
        QObject::connect(&slot, &Supply::holdChanged, &slot, [&] {
            movingAt << (slot.setpointMoving() ? "on " : "off ") + b.linesOf(0, QStringLiteral("VOLT")).join(',');
        });
        QCOMPARE(b.run(R"({"name":"ramp","supplies":["slot-00"],"steps":[
            {"voltage":1.0,"current":1.0,"output":true},
            {"voltage":2.0,"ramp_s":1}]})"),
                 QString());
        QVERIFY(b.waitFor(ProgramState::Done));
        QVERIFY(!slot.held() && !slot.setpointMoving());
        QVERIFY2(movingAt.contains(QStringLiteral("on VOLT0100")), qPrintable(movingAt.join('|')));
        QVERIFY2(movingAt.contains(QStringLiteral("off VOLT0100,VOLT0120,VOLT0140,VOLT0160,VOLT0180,VOLT0200")),
                 qPrintable(movingAt.join('|')));
        QCOMPARE(b.linesOf(0, QStringLiteral("VOLT")),
                 QStringList({"VOLT0100", "VOLT0120", "VOLT0140", "VOLT0160", "VOLT0180", "VOLT0200"}));
        QCOMPARE(b.linesOf(0, QStringLiteral("SOUT")), QStringList({"SOUT1"}));
        QCOMPARE(b.count(QStringLiteral("program_run")), 1);
        QCOMPARE(b.count(QStringLiteral("program_step")), 2);
        QCOMPARE(b.count(QStringLiteral("program_end")), 1);
        QVERIFY(b.seen.last().detail.startsWith(QStringLiteral("result=done")));
    }

    // Lockstep: no supply starts a step before the slowest has finished the
    // one before, and every step starts on all supplies.
    void lockstepWaitsForTheSlowest()
    {
        ProgramBench b;
        QVERIFY(b.startBench(8));
        b.supplies[3]->faults().delayMs = 60;
        QCOMPARE(b.run(R"({"name":"lock","supplies":"all","repeat":2,"steps":[
            {"voltage":1.0,"current":0.5},{"voltage":2.0,"hold_s":0.2}]})"),
                 QString());
        QVERIFY(b.waitFor(ProgramState::Done));
        auto at = [&](int slot, const QString& line, int nth) -> qint64 {
            int n = 0;
            for (const WireLine& w : b.wire)
                if (w.slot == slot && w.line == line && n++ == nth)
                    return w.atMs;
            return -1;
        };
        for (int cycle = 0; cycle < 2; ++cycle) {
            qint64 lastOfStep1 = 0;
            qint64 firstOfStep2 = std::numeric_limits<qint64>::max();
            for (int k = 0; k < 8; ++k) {
                QCOMPARE(b.linesOf(k, QStringLiteral("VOLT")).count(QStringLiteral("VOLT0200")), 2);
                lastOfStep1 = std::max(lastOfStep1, at(k, QStringLiteral("CURR050"), cycle));
                firstOfStep2 = std::min(firstOfStep2, at(k, QStringLiteral("VOLT0200"), cycle));
            }
            QVERIFY2(firstOfStep2 >= lastOfStep1, qPrintable(QStringLiteral("%1 < %2").arg(firstOfStep2).arg(lastOfStep1)));
        }
    }

    // A condition on each supply's own readings: met goes on, not met in
    // time ends that supply's program failed with its output off.
    void untilMetAndTimedOut()
    {
        ProgramBench b;
        QVERIFY(b.startBench(2, true));
        QCOMPARE(b.run(R"({"name":"wait","supplies":["slot-00","slot-01"],"lockstep":false,"steps":[
            {"voltage":3.0,"current":1.0,"output":true},
            {"until":{"voltage_above":2.5},"timeout_s":20,"on_timeout":"stop"},
            {"until":{"voltage_above":100},"timeout_s":1.5,"on_timeout":"stop"},
            {"voltage":1.0}]})"),
                 QString());
        QVERIFY(b.waitFor(ProgramState::Failed, 40000));
        QCOMPARE(b.count(QStringLiteral("program_wait")), 4);
        QCOMPARE(b.count(QStringLiteral("program_wait_timeout")), 2);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(b.linesOf(k, QStringLiteral("VOLT")), QStringList({"VOLT0300"}));
            QTRY_COMPARE_WITH_TIMEOUT(b.linesOf(k, QStringLiteral("SOUT")), QStringList({"SOUT1", "SOUT0"}), 10000);
            QVERIFY(b.runner->status(SlotSupplyName(k))->failed);
        }
    }

    // Pause holds the step's time left; stop leaves the outputs as on_stop says.
    void pauseResumeAndStop_data()
    {
        QTest::addColumn<QString>("onStop");
        QTest::addColumn<QStringList>("outputs");
        QTest::newRow("off") << "off" << QStringList({"SOUT1", "SOUT0"});
        QTest::newRow("hold") << "hold" << QStringList({"SOUT1"});
    }
    void pauseResumeAndStop()
    {
        QFETCH(QString, onStop);
        QFETCH(QStringList, outputs);
        ProgramBench b;
        QVERIFY(b.startBench(1));
        const QByteArray text = QStringLiteral(R"({"name":"p","supplies":["slot-00"],"on_stop":"%1","steps":[
            {"voltage":1.0,"output":true,"hold_s":30},{"voltage":2.0}]})")
                                    .arg(onStop)
                                    .toUtf8();
        QCOMPARE(b.run(text), QString());
        QTRY_COMPARE_WITH_TIMEOUT(b.linesOf(0, QStringLiteral("SOUT")), QStringList({"SOUT1"}), 10000);
        b.runner->pause();
        QCOMPARE(b.runner->state(), ProgramState::Paused);
        const double left = b.runner->status(QStringLiteral("slot-00"))->secondsLeft;
        QTest::qWait(600);
        QCOMPARE(b.runner->status(QStringLiteral("slot-00"))->secondsLeft, left);
        b.runner->resume();
        QCOMPARE(b.runner->state(), ProgramState::Running);
        b.runner->stop(QStringLiteral("operator"));
        QCOMPARE(b.runner->state(), ProgramState::Idle);
        QTRY_COMPARE_WITH_TIMEOUT(b.linesOf(0, QStringLiteral("SOUT")), outputs, 10000);
        QTest::qWait(300);
        QCOMPARE(b.linesOf(0, QStringLiteral("SOUT")), outputs);
        QCOMPARE(b.linesOf(0, QStringLiteral("VOLT")), QStringList({"VOLT0100"}));
        QCOMPARE(b.count(QStringLiteral("program_paused")), 1);
        QCOMPARE(b.count(QStringLiteral("program_resumed")), 1);
        const auto end = std::find_if(b.seen.begin(), b.seen.end(),
                                      [](const SupplyEvent& e) { return e.name == QStringLiteral("program_end"); });
        QVERIFY(end != b.seen.end());
        QVERIFY2(end->detail.startsWith(QStringLiteral("result=stopped reason=operator")), qPrintable(end->detail));
    }

    // An alarm that switches a supply off ends the program (lockstep: on
    // both), naming the alarm; so does the operator's "All outputs off". The
    // program sends nothing afterwards and switches nothing on again.
    void switchOffEndsTheProgram_data()
    {
        QTest::addColumn<bool>("byAlarm");
        QTest::addColumn<QString>("reason");
        QTest::newRow("output-off alarm") << true << "result=stopped reason=alarm over-v";
        QTest::newRow("all outputs off") << false << "result=stopped reason=all outputs off";
    }
    void switchOffEndsTheProgram()
    {
        QFETCH(bool, byAlarm);
        QFETCH(QString, reason);
        ProgramBench b;
        QVERIFY(b.startBench(2, true));
        AlarmEngine engine;
        engine.setEvents(&b.events);
        AlarmRule overVolts;
        overVolts.name = QStringLiteral("over-v");
        overVolts.kind = AlarmKind::VoltageHigh;
        overVolts.limit = byAlarm ? 4.0 : 100.0;
        overVolts.action = AlarmAction::OutputOff;
        engine.setRules({overVolts});
        MultiAlarmFeed feed(b.session, engine, nullptr);
        BenchPrograms::Hooks hooks;
        hooks.supplies = [&b] { return b.all(); };
        BenchPrograms programs(&b.events, hooks);
        const QByteArray text = R"({"name":"hot","supplies":["slot-00","slot-01"],"steps":[
            {"voltage":2.0,"current":1.0,"output":true,"hold_s":1},{"voltage":5.0,"hold_s":600},{"voltage":1.0}]})";
        QCOMPARE(programs.loadText(text, QStringLiteral("hot.json")), QString());
        QCOMPARE(programs.run(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(b.linesOf(0, QStringLiteral("VOLT")).contains(QStringLiteral("VOLT0500")), 10000);
        if (!byAlarm)
            QCoro::waitFor(b.session->AllOutputsOff(QStringLiteral("all outputs off")));
        QTRY_COMPARE_WITH_TIMEOUT(programs.runner().state(), ProgramState::Idle, 15000);
        const auto end = std::find_if(b.seen.rbegin(), b.seen.rend(), [](const SupplyEvent& e) {
            return e.name == QStringLiteral("program_end") && e.supply.isEmpty();
        });
        QVERIFY(end != b.seen.rend());
        QVERIFY2(end->detail.startsWith(reason), qPrintable(end->detail));
        const int before = int(b.wire.size());
        QVERIFY(b.pass());
        QVERIFY(b.pass());
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(b.linesOf(k, QStringLiteral("SOUT")).last(), QStringLiteral("SOUT0"));
            QVERIFY(!b.linesOf(k, QStringLiteral("VOLT")).contains(QStringLiteral("VOLT0100")));
            QVERIFY(!b.session->supply(k).held());
        }
        for (const WireLine& w : b.wire.mid(before))
            QCOMPARE(w.line, QStringLiteral("GETD"));
    }

    // A program one supply cannot run is refused whole, and nothing is sent.
    void refusedBeyondARatingSendsNothing()
    {
        ProgramBench b;
        QVERIFY(b.startBench(2));
        const int before = int(b.wire.size());
        const QString why = b.run(R"({"name":"hot","supplies":["slot-00","slot-01"],"steps":[
            {"voltage":5.0,"output":true},{"voltage":40.0}]})");
        QVERIFY2(why.startsWith(QStringLiteral("step 2, slot-00: voltage 40 V is above")), qPrintable(why));
        QTest::qWait(300);
        QCOMPARE(int(b.wire.size()), before);
        QCOMPARE(b.runner->state(), ProgramState::Idle);
        QCOMPARE(b.count(QStringLiteral("program_run")), 0);
    }
};

QTEST_GUILESS_MAIN(TestProgramRun)
#include "test_program_run.moc"
