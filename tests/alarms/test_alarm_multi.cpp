// Alarms in the multi-supply console against three simulated supplies (1 V,
// 2 V and 3 V): only the affected slot is alarmed; its output-off action
// puts "SOUT0" on its wire before its next poll; a slot whose supply stops
// answering raises "link lost" after its time and shows it on its
// thumbnail, and clears when the supply is back.
#include <QtTest>

#include "../multi/multi_fixture.h"
#include "alarm_fixture.h"
#include "multi/digit_panel.h"
#include "multi/slot_alarm_marks.h"

namespace {

struct AlarmMulti {
    AlarmBench bench;
    MultiFixture f;

    explicit AlarmMulti(const QList<AlarmRule>& rules) : bench(rules)
    {
        f.shared.alarms = &bench.engine;
        f.shared.events = &bench.hub;
    }
    SlotStateMark* mark(int slot) const
    {
        return f.console->findChild<SlotStateMark*>(QStringLiteral("SlotStateMark(%1)").arg(slot));
    }
    int handle(int slot) { return bench.engine.supply(SlotSupplyName(slot)); }
};

} // namespace

class TestAlarmMulti : public QObject {
    Q_OBJECT
private slots:
    void onlyTheSlotAboveItsLimitIsAlarmedAndSwitchedOff()
    {
        AlarmRule over = MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 2.5, 1, AlarmAction::OutputOff);
        over.severity = AlarmSeverity::Critical;
        AlarmMulti m({over});
        QVERIFY(m.f.open(3));
        QVERIFY(m.f.start());
        QVERIFY(QTest::qWaitFor([&] { return !m.f.supplies[2]->model().outputOn(); }, 5000));
        QCOMPARE(m.bench.engine.openCount(), 1);
        QCOMPARE(m.bench.last()->supply, QStringLiteral("slot-02"));
        QVERIFY(m.bench.engine.alarmed(m.handle(2)));
        QVERIFY(!m.bench.engine.alarmed(m.handle(0)) && !m.bench.engine.alarmed(m.handle(1)));
        // The supply's own wire: "SOUT0" right after the poll that raised it.
        const QStringList lines = m.f.lines(2);
        const qsizetype sout = lines.indexOf(QStringLiteral("SOUT0"));
        QVERIFY2(sout > 0 && lines[sout - 1] == QStringLiteral("GETD"), qPrintable(lines.join(u',')));
        QVERIFY(!m.f.lines(0).contains(QStringLiteral("SOUT0")));
        QVERIFY(!m.f.lines(1).contains(QStringLiteral("SOUT0")));
        QVERIFY(m.f.supplies[0]->model().outputOn());

        // Its thumbnail is framed red and its digit panel turns red.
        QVERIFY(m.mark(2)->isVisible());
        QCOMPARE(m.mark(2)->frameColour(), QColor(220, 30, 30));
        QVERIFY(m.f.console->thumbnail(2)->digitPanel()->backgroundColour() != QColor(Qt::black));
        QVERIFY(!m.mark(0)->isVisible() && !m.mark(1)->isVisible());
        QCOMPARE(m.f.console->thumbnail(0)->digitPanel()->backgroundColour(), QColor(Qt::black));

        // Off, it reads 0 V: the condition ends and the alarm clears.
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.openCount(), 0);
        QCOMPARE(m.f.console->thumbnail(2)->digitPanel()->backgroundColour(), QColor(Qt::black));
    }

    void linkLossOfOneSlotRaisesAfterItsTimeAndClears()
    {
        AlarmRule lost = MakeRule(QStringLiteral("lost"), AlarmKind::LinkLost, 0);
        lost.forSeconds = 1;
        lost.severity = AlarmSeverity::Critical;
        AlarmMulti m({lost});
        QVERIFY(m.f.open(3));
        QVERIFY(m.f.start());
        m.f.supplies[1]->faults().silent = true;
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.linkStatus(m.handle(1)), LinkStatus::Online); // one pass without a reply
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.linkStatus(m.handle(1)), LinkStatus::NoReply);
        QVERIFY(m.mark(1)->isVisible());
        QVERIFY2(m.mark(1)->linkText().startsWith(QStringLiteral("NO REPLY 00:00:0")), qPrintable(m.mark(1)->linkText()));
        QCOMPARE(m.mark(1)->frameColour(), QColor(255, 170, 0));
        QVERIFY(!m.mark(0)->isVisible() && !m.mark(2)->isVisible());
        QTest::qWait(1100);
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.openCount(), 1);
        QCOMPARE(m.bench.last()->supply, QStringLiteral("slot-01"));
        QCOMPARE(m.mark(1)->frameColour(), QColor(220, 30, 30));

        m.f.supplies[1]->faults().silent = false;
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.openCount(), 0);
        QCOMPARE(m.bench.engine.linkStatus(m.handle(1)), LinkStatus::Online);
        QVERIFY(!m.mark(1)->isVisible());
        QCOMPARE(m.bench.eventNames({"link_lost", "alarm_active", "link_found", "alarm_cleared"}),
                 (QStringList{"slot-01 link_lost", "slot-01 alarm_active", "slot-01 link_found",
                                                    "slot-01 alarm_cleared"}));
    }

    // The switch-off of a link-lost alarm goes out while the supply is deaf
    // and is lost: it goes again on the supply's wire once it answers, and
    // the alarm stays open until a reading shows the output off.
    void switchOffLostWhileDeafIsSentAgainAndConfirmed()
    {
        AlarmRule lost = MakeRule(QStringLiteral("lost"), AlarmKind::LinkLost, 0, 1, AlarmAction::OutputOff);
        AlarmMulti m({lost});
        QVERIFY(m.f.open(2));
        QVERIFY(m.f.start());
        m.f.supplies[1]->faults().silent = true;
        QVERIFY(m.f.pass());
        QVERIFY(m.f.pass());
        QTRY_VERIFY_WITH_TIMEOUT(m.f.lines(1).count(QStringLiteral("SOUT0")) == 1, 10000);
        QCOMPARE(m.bench.engine.openCount(), 1);
        QVERIFY(m.f.supplies[1]->model().outputOn()); // it never heard it

        m.f.supplies[1]->faults().silent = false;
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.linkStatus(m.handle(1)), LinkStatus::Online);
        QCOMPARE(m.bench.engine.openCount(), 1); // not confirmed yet
        QTRY_VERIFY_WITH_TIMEOUT(!m.f.supplies[1]->model().outputOn(), 10000);
        QVERIFY2(m.f.lines(1).count(QStringLiteral("SOUT0")) == 2, qPrintable(m.f.lines(1).join(u',')));
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.openCount(), 0);
        QCOMPARE(m.bench.eventNames({"alarm_active", "link_found", "output", "alarm_action", "alarm_cleared"}),
                 (QStringList{"slot-01 alarm_active", "slot-01 alarm_action", "slot-01 link_found",
                              "slot-01 output", "slot-01 alarm_action", "slot-01 alarm_cleared"}));
        QVERIFY(!m.f.lines(0).contains(QStringLiteral("SOUT0")));
    }

    // A deviation rule measures from the setpoint the identification read,
    // before anything is sent: a supply in constant current sits below it.
    void deviationStartsFromTheIdentifiedSetpoint()
    {
        AlarmRule drift = MakeRule(QStringLiteral("drift"), AlarmKind::Deviation, 0.2);
        AlarmMulti m({drift});
        QVERIFY(m.f.open(2));
        m.f.supplies[1]->model().setPresetAmps(0, 0.1f); // 2 V wanted, 10 ohm: 1 V at 0.1 A
        QVERIFY(m.f.start());
        QVERIFY(m.f.pass());
        QCOMPARE(m.bench.engine.openCount(), 1);
        QCOMPARE(m.bench.last()->supply, QStringLiteral("slot-01"));
        QCOMPARE(m.bench.last()->raisedValue(), 1.0);
    }

    // A thumbnail shows its supply's most severe open alarm: its colour
    // (critical red, warning amber) and its rule's name; out of service it
    // is grey, says so, and raises nothing.
    void thumbnailsShowTheMostSevereAlarmAndItsRule()
    {
        AlarmRule warm = MakeRule(QStringLiteral("warm"), AlarmKind::VoltageHigh, 1.5);
        AlarmRule hot = MakeRule(QStringLiteral("hot"), AlarmKind::VoltageHigh, 2.5);
        hot.severity = AlarmSeverity::Critical;
        AlarmMulti m({warm, hot});
        QVERIFY(m.f.open(3));
        QVERIFY(m.f.start());
        QTRY_VERIFY_WITH_TIMEOUT(m.mark(2)->alarmed(), 5000);
        QCOMPARE(m.mark(1)->ruleText(), QStringLiteral("warm"));
        QCOMPARE(m.mark(1)->frameColour(), QColor(255, 170, 0));
        QCOMPARE(m.mark(2)->ruleText(), QStringLiteral("hot"));
        QCOMPARE(m.mark(2)->frameColour(), QColor(220, 30, 30));
        QVERIFY(!m.mark(0)->isVisible());

        m.bench.engine.setOutOfService(m.handle(2), true, QStringLiteral("tech"), BenchNowMs());
        QVERIFY(m.f.pass());
        QCOMPARE(m.mark(2)->ruleText(), QStringLiteral("OUT OF SERVICE"));
        QCOMPARE(m.mark(2)->frameColour(), QColor(140, 140, 140));
        QVERIFY(!m.bench.engine.alarmed(m.handle(2)));
        const SupplyEvent* out = m.bench.firstEvent(QStringLiteral("alarm_out_of_service"));
        QVERIFY(out);
        QCOMPARE(out->supply, QStringLiteral("slot-02"));
        QCOMPARE(out->detail, QStringLiteral("on=1 by=tech"));
    }
};

QTEST_MAIN(TestAlarmMulti)
#include "test_alarm_multi.moc"
