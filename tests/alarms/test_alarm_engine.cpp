// The alarm engine on its own (no window, no widget): debounce, latching and
// acknowledgement, link state, overrides, safety actions and the events it
// reports.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "alarms/alarm_engine.h"
#include "alarm_fixture.h"

namespace {

AlarmRule Rule(AlarmKind kind, double limit, int debounce = 1)
{
    AlarmRule r;
    r.name = AlarmKindName(kind).replace(QLatin1Char('_'), QLatin1Char('-'));
    r.kind = kind;
    r.limit = limit;
    r.debounce = debounce;
    return r;
}

// Actions asked for, as "off slot-03" / "all off"; this console has the
// supplies of `mine`.
class RecordedActions : public QObject, public AlarmActions {
public:
    QStringList asked;
    QStringList mine;
    bool switchOutputOff(const QString& supply) override
    {
        asked << QStringLiteral("off ") + supply;
        return true;
    }
    QStringList switchAllOutputsOff() override
    {
        asked << QStringLiteral("all off");
        return mine;
    }
};

} // namespace

class TestAlarmEngine : public QObject {
    Q_OBJECT
private slots:
    // Each limit kind raises on exactly its debounce-th reading outside the
    // limit; a reading back inside starts the count again.
    void raisesAfterExactlyTheDebounceCount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("outVolts");
        QTest::addColumn<double>("outAmps");
        QTest::addColumn<double>("inVolts");
        QTest::addColumn<double>("inAmps");
        QTest::newRow("voltage high") << int(AlarmKind::VoltageHigh) << 12.0 << 12.5 << 1.0 << 11.9 << 1.0;
        QTest::newRow("voltage low") << int(AlarmKind::VoltageLow) << 4.0 << 3.9 << 1.0 << 4.0 << 1.0;
        QTest::newRow("current high") << int(AlarmKind::CurrentHigh) << 2.0 << 5.0 << 2.001 << 5.0 << 2.0;
        QTest::newRow("current low") << int(AlarmKind::CurrentLow) << 0.5 << 5.0 << 0.1 << 5.0 << 0.6;
        QTest::newRow("power high") << int(AlarmKind::PowerHigh) << 20.0 << 10.0 << 2.5 << 10.0 << 1.9;
        QTest::newRow("deviation in volts") << int(AlarmKind::Deviation) << 0.5 << 5.6 << 1.0 << 5.4 << 1.0;
    }
    void raisesAfterExactlyTheDebounceCount()
    {
        QFETCH(int, kind);
        QFETCH(double, limit);
        QFETCH(double, outVolts);
        QFETCH(double, outAmps);
        QFETCH(double, inVolts);
        QFETCH(double, inAmps);
        AlarmEngine engine;
        engine.setRules({Rule(AlarmKind(kind), limit, 3)});
        const int s = engine.supply(QStringLiteral("slot-02"));
        engine.setSetpoint(s, 5.0, 1.0);
        engine.setOutputIntent(s, true);
        QSignalSpy raised(&engine, &AlarmEngine::alarmRaised);
        qint64 t = 1000;
        engine.reading(s, t += 500, true, outVolts, outAmps);
        engine.reading(s, t += 500, true, outVolts, outAmps);
        engine.reading(s, t += 500, true, inVolts, inAmps); // the count starts again
        engine.reading(s, t += 500, false, 0, 0);           // no reading: neither counts nor resets
        engine.reading(s, t += 500, true, outVolts, outAmps);
        engine.reading(s, t += 500, true, outVolts, outAmps);
        QCOMPARE(raised.count(), 0);
        engine.reading(s, t += 500, true, outVolts, outAmps);
        QCOMPARE(raised.count(), 1);
        const Alarm* a = engine.alarm(raised.at(0).at(0).toInt());
        QVERIFY(a);
        QCOMPARE(a->supply, QStringLiteral("slot-02"));
        QCOMPARE(a->state, AlarmState::Active);
        QCOMPARE(a->raisedMs(), t);
        QVERIFY(engine.alarmed(s));
        engine.reading(s, t += 500, true, outVolts, outAmps);
        QCOMPARE(raised.count(), 1); // one alarm while it lasts
    }

    // Latching: stays until acknowledged even when the condition ended;
    // not latching: clears by itself; acknowledged during the condition:
    // cleared when it ends. Every transition keeps time, value and who.
    void statesFollowLatchingAndAcknowledgement_data()
    {
        QTest::addColumn<bool>("latching");
        QTest::addColumn<bool>("ackDuring");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("not latching") << false << false << QStringList{"active", "cleared"};
        QTest::newRow("not latching, acknowledged") << false << true << QStringList{"active", "acknowledged", "cleared"};
        QTest::newRow("latching") << true << false << QStringList{"active", "acknowledged", "cleared"};
        QTest::newRow("latching, acknowledged") << true << true << QStringList{"active", "acknowledged", "cleared"};
    }
    void statesFollowLatchingAndAcknowledgement()
    {
        QFETCH(bool, latching);
        QFETCH(bool, ackDuring);
        QFETCH(QStringList, states);
        AlarmRule r = Rule(AlarmKind::VoltageHigh, 10);
        r.latching = latching;
        AlarmBench log({r});
        AlarmEngine& engine = log.engine;
        const int s = engine.supply(QStringLiteral("single"));
        engine.reading(s, 1000, true, 11.5, 1);
        QCOMPARE(engine.openCount(), 1);
        const int id = engine.alarms().back().id;
        if (ackDuring) {
            QVERIFY(engine.acknowledge(id, QStringLiteral("tech"), 1500));
            QCOMPARE(engine.alarm(id)->state, AlarmState::Acknowledged);
        }
        engine.reading(s, 2000, true, 9.0, 1); // the condition ends
        if (latching && !ackDuring) {
            QCOMPARE(engine.alarm(id)->state, AlarmState::Active);
            engine.reading(s, 2500, true, 9.0, 1);
            QCOMPARE(engine.alarm(id)->state, AlarmState::Active);
            QVERIFY(engine.acknowledge(id, QStringLiteral("tech"), 3000));
        }
        const Alarm* a = engine.alarm(id);
        QStringList seen;
        for (const AlarmTransition& t : a->transitions)
            seen << AlarmStateName(t.state);
        QCOMPARE(seen, states);
        QCOMPARE(engine.openCount(), 0);
        QVERIFY(!engine.alarmed(s));
        QCOMPARE(a->transitions.front().value, 11.5);
        QCOMPARE(a->transitions.back().value, 9.0);
        for (const AlarmTransition& t : a->transitions)
            QCOMPARE(t.by, t.state == AlarmState::Acknowledged ? QStringLiteral("tech") : QString());
        QVERIFY(!engine.acknowledge(id, QStringLiteral("tech"), 4000)); // nothing left to acknowledge

        // The recording gets every transition with the rule and the value.
        QStringList names;
        for (const SupplyEvent& e : log.events) {
            names << e.name;
            QCOMPARE(e.supply, QStringLiteral("single"));
            QVERIFY2(e.detail.startsWith(QStringLiteral("rule=voltage-high kind=voltage_high value=")),
                     qPrintable(e.detail));
        }
        QStringList expected;
        for (const QString& st : states)
            expected << QStringLiteral("alarm_") + st;
        QCOMPARE(names, expected);
        QVERIFY(log.events.front().detail.contains(QStringLiteral("value=11.5 severity=warning action=notify")));
        if (states.contains(QStringLiteral("acknowledged")))
            QVERIFY(log.events[1].detail.endsWith(QStringLiteral(" by=tech")));
    }

    // Two unanswered polls in a row make the link "no reply" since the first;
    // link lost is raised once the outage lasts for_s, and everything clears
    // with the first answer.
    void linkLossRaisesAfterItsDurationAndClearsOnAnswer()
    {
        AlarmRule r = Rule(AlarmKind::LinkLost, 0);
        r.forSeconds = 3;
        AlarmBench log({r});
        AlarmEngine& engine = log.engine;
        const int s = engine.supply(QStringLiteral("slot-07"));
        QSignalSpy linkChanged(&engine, &AlarmEngine::linkChanged);
        engine.reading(s, 10000, true, 5, 1);
        engine.reading(s, 11000, false, 0, 0);
        QCOMPARE(engine.linkStatus(s), LinkStatus::Online); // one bad poll changes nothing
        engine.reading(s, 12000, false, 0, 0);
        QCOMPARE(engine.linkStatus(s), LinkStatus::NoReply);
        QCOMPARE(engine.linkSinceMs(s), qint64(11000));
        QCOMPARE(linkChanged.count(), 1);
        QCOMPARE(LinkStateText(LinkStatus::NoReply, 11000, 11000 + 83000), QStringLiteral("NO REPLY 00:01:23"));
        engine.reading(s, 13900, false, 0, 0);
        QCOMPARE(engine.openCount(), 0);
        engine.reading(s, 14000, false, 0, 0); // 3 s since the first unanswered poll
        QCOMPARE(engine.openCount(), 1);
        QCOMPARE(engine.alarms().back().raisedValue(), 3.0);
        engine.reading(s, 15000, true, 5, 1);
        QCOMPARE(engine.linkStatus(s), LinkStatus::Online);
        QCOMPARE(engine.openCount(), 0);
        QCOMPARE(log.eventNames(), (QStringList{"slot-07 link_lost", "slot-07 alarm_active", "slot-07 link_found",
                                           "slot-07 alarm_cleared"}));
        QVERIFY(log.events[0].detail.startsWith(QStringLiteral("state=no_reply since=")));
        QCOMPARE(log.events[2].detail, QStringLiteral("lost_s=4"));

        // A failed identification is "not identified" until an answer.
        engine.identification(s, false, 20000);
        QCOMPARE(engine.linkStatus(s), LinkStatus::NotIdentified);
        engine.reading(s, 21000, false, 0, 0);
        engine.reading(s, 22000, false, 0, 0);
        QCOMPARE(engine.linkStatus(s), LinkStatus::NotIdentified);
        QCOMPARE(engine.linkSinceMs(s), qint64(20000));
        engine.identification(s, true, 23000);
        QCOMPARE(engine.linkStatus(s), LinkStatus::Online);

        // Raised by the very poll that loses the link, cleared by the one
        // that finds it: the link's event comes first both times.
        AlarmRule now = r;
        now.forSeconds = 0;
        AlarmBench at({now});
        const int t = at.engine.supply(QStringLiteral("single"));
        at.engine.reading(t, 1000, false, 0, 0);
        at.engine.reading(t, 2000, false, 0, 0);
        at.engine.reading(t, 3000, true, 5, 1);
        QCOMPARE(at.eventNames(),
                 (QStringList{"single link_lost", "single alarm_active", "single link_found", "single alarm_cleared"}));
    }

    // A supply's own rule replaces the default of its name (disabled, it
    // switches the default off); other supplies keep the default.
    void supplyRulesOverrideTheBenchDefaults()
    {
        AlarmRule byDefault = Rule(AlarmKind::VoltageHigh, 10);
        AlarmRule wider = byDefault;
        wider.supply = QStringLiteral("slot-01");
        wider.limit = 20;
        AlarmRule off = byDefault;
        off.supply = QStringLiteral("slot-02");
        off.enabled = false;
        AlarmRule extra = Rule(AlarmKind::CurrentHigh, 1);
        extra.supply = QStringLiteral("slot-02");
        AlarmEngine engine;
        engine.setRules({byDefault, wider, off, extra});
        const int s0 = engine.supply(QStringLiteral("slot-00"));
        const int s1 = engine.supply(QStringLiteral("slot-01"));
        const int s2 = engine.supply(QStringLiteral("slot-02"));
        for (int s : {s0, s1, s2})
            engine.reading(s, 1000, true, 15, 2);
        QVERIFY(engine.alarmed(s0));
        QVERIFY(!engine.alarmed(s1));
        QCOMPARE(engine.alarms().size(), size_t(2));
        QCOMPARE(engine.alarms().back().supply, QStringLiteral("slot-02"));
        QCOMPARE(engine.alarms().back().rule.kind, AlarmKind::CurrentHigh);
    }

    // The safety action goes to the registered consoles once per raise;
    // a console that has gone is not asked.
    void actionsAreAskedOncePerRaise()
    {
        AlarmRule offOne = Rule(AlarmKind::VoltageHigh, 10);
        offOne.action = AlarmAction::OutputOff;
        AlarmRule offAll = Rule(AlarmKind::CurrentHigh, 3);
        offAll.action = AlarmAction::AllOutputsOff;
        AlarmEngine engine;
        engine.setRules({offOne, offAll});
        RecordedActions console;
        auto* gone = new RecordedActions;
        engine.addActions(&console, &console);
        engine.addActions(gone, gone);
        delete gone;
        const int s = engine.supply(QStringLiteral("slot-03"));
        engine.reading(s, 1000, true, 12, 1);
        engine.reading(s, 1500, true, 12, 1);
        QCOMPARE(console.asked, QStringList{"off slot-03"});
        engine.reading(s, 2000, true, 5, 4);
        QCOMPARE(console.asked, (QStringList{"off slot-03", "all off"}));
    }

    // Output found off: the program last set it on and it reads 0 V 0 A;
    // an output switched off on purpose is no alarm, and neither are the
    // low limits then.
    void outputFoundOffOnlyWhenItWasMeantOn()
    {
        AlarmEngine engine;
        engine.setRules({Rule(AlarmKind::OutputFoundOff, 0), Rule(AlarmKind::VoltageLow, 1)});
        const int s = engine.supply(QStringLiteral("single"));
        engine.setOutputIntent(s, false);
        engine.reading(s, 1000, true, 0, 0);
        QCOMPARE(engine.openCount(), 0);
        engine.setOutputIntent(s, true);
        engine.reading(s, 2000, true, 5, 0.5);
        QCOMPARE(engine.openCount(), 0);
        engine.reading(s, 3000, true, 0, 0);
        QCOMPARE(engine.openCount(), 2);
        QCOMPARE(engine.alarms().front().rule.kind, AlarmKind::OutputFoundOff);
    }

    // A deviation must last its for_s, counted from its first reading; a
    // reading back on the setpoint starts it again, and an output meant to
    // be off deviates from nothing.
    void deviationLastsItsDurationWhileTheOutputIsOn()
    {
        AlarmRule drift = Rule(AlarmKind::Deviation, 10);
        drift.percent = true;
        drift.forSeconds = 2;
        AlarmEngine engine;
        engine.setRules({drift});
        const int s = engine.supply(QStringLiteral("single"));
        engine.setSetpoint(s, 5.0, 1.0);
        engine.setOutputIntent(s, true);
        engine.reading(s, 10000, true, 4.0, 1); // 20 % off
        engine.reading(s, 11000, true, 4.0, 1);
        engine.reading(s, 11500, true, 5.2, 1); // 4 %: starts again
        engine.reading(s, 12000, true, 4.0, 1);
        engine.reading(s, 13500, true, 4.0, 1);
        QCOMPARE(engine.openCount(), 0);
        engine.reading(s, 14000, true, 4.0, 1);
        QCOMPARE(engine.openCount(), 1);
        QCOMPARE(engine.alarms().back().raisedValue(), 20.0);
        engine.setOutputIntent(s, false);
        engine.reading(s, 15000, true, 0, 0);
        QCOMPARE(engine.openCount(), 0);
    }

    // While a ramp moves the setpoint a deviation does not count: none is
    // raised however long the ramp, its time starts once the setpoint holds
    // still, and an alarm already open stays open through the ramp.
    void deviationDoesNotCountWhileTheSetpointMoves()
    {
        AlarmRule drift = Rule(AlarmKind::Deviation, 0.5);
        drift.forSeconds = 2;
        AlarmEngine engine;
        engine.setRules({drift});
        const int s = engine.supply(QStringLiteral("slot-00"));
        engine.setOutputIntent(s, true);
        engine.setSetpointMoving(s, true);
        for (int k = 0; k < 10; ++k) {
            engine.setSetpoint(s, 1.0 + k, 1.0);
            engine.reading(s, 10000 + k * 1000, true, 0.2 + k, 1); // lags 0.8 V behind
        }
        QCOMPARE(engine.openCount(), 0);
        engine.setSetpointMoving(s, false);
        engine.reading(s, 20000, true, 9.2, 1);
        engine.reading(s, 21000, true, 9.2, 1);
        QCOMPARE(engine.openCount(), 0);
        engine.reading(s, 22000, true, 9.2, 1);
        QCOMPARE(engine.openCount(), 1);
        engine.setSetpointMoving(s, true);
        engine.reading(s, 23000, true, 9.9, 1);
        QCOMPARE(engine.openCount(), 1);
    }

    // New rules: an open alarm goes on under its rule's new settings; one
    // whose rule is gone ends like its condition.
    void newRulesKeepOrEndOpenAlarms()
    {
        AlarmRule high = Rule(AlarmKind::VoltageHigh, 10);
        AlarmRule amps = Rule(AlarmKind::CurrentHigh, 1);
        AlarmEngine engine;
        engine.setRules({high, amps});
        const int s = engine.supply(QStringLiteral("single"));
        engine.reading(s, 1000, true, 12, 2);
        QCOMPARE(engine.openCount(), 2);
        high.limit = 11;
        engine.setRules({high});
        QCOMPARE(engine.openCount(), 1);
        QCOMPARE(engine.alarms().front().rule.limit, 11.0);
        QCOMPARE(engine.alarms().back().state, AlarmState::Cleared);
        engine.reading(s, 2000, true, 10.5, 2);
        QCOMPARE(engine.openCount(), 0);
    }

    // A switch-off lost while the supply was deaf: it is sent again once
    // the supply answers, and the alarm stays open until a reading after
    // an "OK" shows 0 V 0 A; every failed answer and the confirmation are
    // recorded on the supply.
    void switchOffIsConfirmedBeforeTheAlarmClears()
    {
        AlarmRule lost = Rule(AlarmKind::LinkLost, 0);
        lost.action = AlarmAction::OutputOff;
        AlarmBench bench({lost});
        AlarmEngine& engine = bench.engine;
        RecordedActions console;
        engine.addActions(&console, &console);
        const int s = engine.supply(QStringLiteral("slot-03"));
        engine.reading(s, 1000, false, 0, 0);
        engine.reading(s, 2000, false, 0, 0);
        QCOMPARE(console.asked, QStringList{"off slot-03"});
        engine.outputOffAnswered(s, false, 2500);
        QVERIFY(engine.outputOffPending(s));
        engine.reading(s, 3000, false, 0, 0); // still deaf: nothing sent
        QCOMPARE(console.asked.size(), 1);

        engine.reading(s, 4000, true, 5, 0.5); // back, output still on
        QCOMPARE(engine.linkStatus(s), LinkStatus::Online);
        QCOMPARE(console.asked.size(), 2);
        QCOMPARE(engine.openCount(), 1);
        engine.reading(s, 4500, true, 5, 0.5); // its answer is not in yet
        QCOMPARE(console.asked.size(), 2);
        engine.outputOffAnswered(s, true, 4600);
        engine.reading(s, 5000, true, 2.5, 0.2); // still falling: sent again
        QCOMPARE(console.asked.size(), 3);
        QCOMPARE(engine.openCount(), 1);
        engine.outputOffAnswered(s, true, 5100);
        engine.reading(s, 6000, true, 0, 0);
        QVERIFY(!engine.outputOffPending(s));
        QCOMPARE(engine.openCount(), 0);
        QCOMPARE(bench.eventNames({"alarm_active", "alarm_action", "alarm_cleared"}),
                 (QStringList{"slot-03 alarm_active", "slot-03 alarm_action", "slot-03 alarm_action",
                              "slot-03 alarm_cleared"}));
        QCOMPARE(bench.events[bench.events.size() - 2].detail,
                 QStringLiteral("rule=link-lost action=output_off result=done attempts=3"));
        QVERIFY(bench.firstEvent(QStringLiteral("alarm_action"))->detail.contains(QStringLiteral("result=failed")));
    }

    // All outputs off: the alarm waits for every supply it went to; a
    // supply taken out of the roster gives its part up (recorded) and its
    // own open alarms end, recorded as such.
    void allOffWaitsForEverySupplyUntilOneIsRemoved()
    {
        AlarmRule high = Rule(AlarmKind::VoltageHigh, 10);
        high.action = AlarmAction::AllOutputsOff;
        AlarmRule amps = Rule(AlarmKind::CurrentHigh, 3);
        AlarmBench bench({high, amps});
        AlarmEngine& engine = bench.engine;
        RecordedActions console;
        console.mine = {QStringLiteral("slot-00"), QStringLiteral("slot-01")};
        engine.addActions(&console, &console);
        const int s0 = engine.supply(QStringLiteral("slot-00"));
        const int s1 = engine.supply(QStringLiteral("slot-01"));
        engine.reading(s1, 900, true, 5, 4); // slot-01's own alarm
        engine.reading(s0, 1000, true, 12, 1);
        QCOMPARE(console.asked, QStringList{"all off"});
        const int id = bench.last()->id;
        engine.outputOffAnswered(s0, true, 1100);
        engine.outputOffAnswered(s1, true, 1100);
        engine.reading(s0, 2000, true, 0, 0);
        QVERIFY(!engine.outputOffPending(s0));
        QVERIFY(engine.outputOffPending(s1));
        QCOMPARE(engine.alarm(id)->state, AlarmState::Active);
        engine.supplyRemoved(s1, 2500);
        QCOMPARE(engine.alarm(id)->state, AlarmState::Cleared);
        QCOMPARE(engine.openCount(), 0);
        const SupplyEvent* cleared = nullptr;
        for (const SupplyEvent& e : bench.events)
            if (e.supply == QStringLiteral("slot-01") && e.name == QStringLiteral("alarm_cleared"))
                cleared = &e;
        QVERIFY(cleared);
        QVERIFY2(cleared->detail.endsWith(QStringLiteral("reason=supply_removed")), qPrintable(cleared->detail));
        QVERIFY(!engine.alarmed(s1));
    }

    // One latched alarm never acknowledged holds the front of the history:
    // the cleared ones behind it still go beyond the bound.
    void historyStaysBoundedBehindAnOpenAlarm()
    {
        AlarmRule latched = Rule(AlarmKind::CurrentHigh, 3);
        latched.latching = true;
        AlarmEngine engine;
        engine.setRules({latched, Rule(AlarmKind::VoltageHigh, 10)});
        const int s = engine.supply(QStringLiteral("slot-07"));
        engine.reading(s, 0, true, 5, 4);
        const int held = engine.alarms().front().id;
        for (int k = 1; k <= AlarmEngine::MaxKeptAlarms + 1000; ++k) {
            engine.reading(s, 2 * k, true, 12, 1);
            engine.reading(s, 2 * k + 1, true, 5, 1);
        }
        QCOMPARE(engine.alarms().size(), size_t(AlarmEngine::MaxKeptAlarms));
        QVERIFY(engine.alarm(held) && engine.alarm(held)->state != AlarmState::Cleared);
        const Alarm& newest = engine.alarms().back();
        QCOMPARE(engine.alarm(newest.id), &newest);
        QCOMPARE(engine.alarm(held + 1), nullptr);
        QCOMPARE(engine.openCount(), 1);
    }

    // Noise of one digit around a limit raises once with the default
    // deadband; a reading back past it by the deadband (or the rule's own)
    // clears, after clear_debounce readings without the condition.
    void noiseAroundALimitRaisesOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QList<double>>("noise"); // volts or amperes, in turn
        QTest::addColumn<double>("deadband");     // -1: the default
        QTest::addColumn<int>("clearDebounce");
        QTest::addColumn<int>("raises");
        const QList<double> volts{5.01, 4.99, 5.00, 5.01, 4.99, 5.01, 4.99};
        QTest::newRow("voltage high, default") << int(AlarmKind::VoltageHigh) << 5.0 << volts << -1.0 << 1 << 1;
        QTest::newRow("voltage high, no deadband, 3 readings to clear")
            << int(AlarmKind::VoltageHigh) << 5.0 << volts << 0.0 << 3 << 1;
        QTest::newRow("voltage high, no deadband") << int(AlarmKind::VoltageHigh) << 5.0 << volts << 0.0 << 1 << 9;
        QTest::newRow("voltage low, default")
            << int(AlarmKind::VoltageLow) << 5.0 << QList<double>{4.99, 5.01, 5.00, 4.99, 5.01} << -1.0 << 1 << 1;
        QTest::newRow("current high, default")
            << int(AlarmKind::CurrentHigh) << 0.5 << QList<double>{0.501, 0.499, 0.5, 0.501, 0.499} << -1.0 << 1 << 1;
    }
    void noiseAroundALimitRaisesOnce()
    {
        QFETCH(int, kind);
        QFETCH(double, limit);
        QFETCH(QList<double>, noise);
        QFETCH(double, deadband);
        QFETCH(int, clearDebounce);
        QFETCH(int, raises);
        AlarmRule r = Rule(AlarmKind(kind), limit);
        r.deadband = deadband;
        r.clearDebounce = clearDebounce;
        AlarmEngine engine;
        engine.setRules({r});
        QSignalSpy raised(&engine, &AlarmEngine::alarmRaised);
        const int s = engine.supply(QStringLiteral("slot-01"));
        const bool amps = AlarmKind(kind) == AlarmKind::CurrentHigh;
        qint64 t = 0;
        for (int round = 0; round < 3; ++round)
            for (double v : noise)
                engine.reading(s, t += 1000, true, amps ? 5.0 : v, amps ? v : 0.1);
        QCOMPARE(int(raised.count()), raises);
        engine.reading(s, t += 1000, true, amps ? 5.0 : noise.first(), amps ? noise.first() : 0.1);
        // Clearly back: it clears (after its clear_debounce readings).
        const double back = AlarmKind(kind) == AlarmKind::VoltageLow ? limit + 0.5 : limit * 0.5;
        for (int k = 1; k < clearDebounce; ++k) {
            engine.reading(s, t += 1000, true, amps ? 5.0 : back, amps ? back : 0.1);
            QCOMPARE(engine.openCount(), 1);
        }
        engine.reading(s, t += 1000, true, amps ? 5.0 : back, amps ? back : 0.1);
        QCOMPARE(engine.openCount(), 0);
    }

    // A shelved alarm is still evaluated and recorded but not told; its
    // shelving ends by itself and is recorded; 0 seconds or a closed
    // alarm are refused or end it at once.
    void shelvingEndsByItself()
    {
        AlarmBench bench({Rule(AlarmKind::VoltageHigh, 10)});
        AlarmEngine& engine = bench.engine;
        const int s = engine.supply(QStringLiteral("slot-02"));
        engine.reading(s, BenchNowMs(), true, 12, 1);
        const int id = bench.last()->id;
        QVERIFY(!engine.shelve(id, AlarmEngine::MaxShelveSeconds + 1, QStringLiteral("tech"), BenchNowMs()));
        QVERIFY(engine.shelve(id, 1, QStringLiteral("tech"), BenchNowMs()));
        QVERIFY(engine.shelved(*engine.alarm(id)));
        QVERIFY(!engine.tells(*engine.alarm(id)));
        // Raised again while shelved: recorded, not told.
        engine.reading(s, BenchNowMs(), true, 5, 1);
        engine.reading(s, BenchNowMs(), true, 12, 1);
        QCOMPARE(engine.openCount(), 1);
        QVERIFY(!engine.tells(*bench.last()));
        QSignalSpy ended(&engine, &AlarmEngine::shelvingEnded);
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.first().first().toInt(), bench.last()->id);
        QVERIFY(engine.tells(*bench.last()));
        const SupplyEvent* shelved = bench.firstEvent(QStringLiteral("alarm_shelved"));
        QVERIFY(shelved && shelved->detail.startsWith(QStringLiteral("rule=voltage-high seconds=1 until=")));
        QVERIFY(shelved->detail.endsWith(QStringLiteral(" by=tech")));
        QCOMPARE(bench.firstEvent(QStringLiteral("alarm_unshelved"))->detail,
                 QStringLiteral("rule=voltage-high reason=expired"));
        engine.reading(s, BenchNowMs(), true, 5, 1);
        QVERIFY(!engine.shelve(bench.last()->id, 60, QStringLiteral("tech"), BenchNowMs()));
    }
};

QTEST_GUILESS_MAIN(TestAlarmEngine)
#include "test_alarm_engine.moc"
