// Alarms in the single-supply console against the simulated supply: a
// reading outside a limit raises after exactly its debounce count and the
// output-off action puts "SOUT0" on the wire before the next poll; a latched
// alarm stays until acknowledged in the alarm list; a link loss shows on the
// status bar and over the LCD, raises "link lost" and clears when the supply
// answers again.
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "../single/console_fixture.h"
#include "tests/named_control.h"
#include "alarm_fixture.h"
#include "alarms/login_name.h"
#include "app/alarmfrm.h"
#include "single/link_state_view.h"
#include "single/output_switch.h"
#include "single/steps/step_tab.h"
#include "single/switch_pictures.h"
#include "../single/step_rows.h"

namespace {

// A console on its own simulated supply (5 V into 10 ohm, output on) joined
// to an alarm bench with these rules.
struct AlarmConsole {
    AlarmBench bench;
    SupplyConsoleFixture f;
    int goodReadings = 0;

    explicit AlarmConsole(const QList<AlarmRule>& rules) : bench(rules)
    {
        f.shared.alarms = &bench.engine;
        f.shared.events = &bench.hub;
    }
    bool start()
    {
        if (!f.start())
            return false;
        // Counted after the alarm feed has seen the same reading.
        QObject::connect(&f.console->session(), &SupplySession::readoutChanged, f.console, [this] {
            if (IsGoodGetd(f.console->session().lastReply()))
                ++goodReadings;
        });
        return true;
    }
    QLabel* panel() const { return f.find<QLabel>(QStringLiteral("LinkState")); }
    LinkStateOverlay* overlay() const { return f.find<LinkStateOverlay>(QStringLiteral("LinkStateOverlay")); }
};

} // namespace

class TestAlarmSingle : public QObject {
    Q_OBJECT
private slots:
    void limitRaisesAfterDebounceAndSwitchesTheOutputOff()
    {
        AlarmConsole c({MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 6.0, 3, AlarmAction::OutputOff),
                        MakeRule(QStringLiteral("found-off"), AlarmKind::OutputFoundOff, 0)});
        QVERIFY(c.start());
        QVERIFY(c.f.waitTicks(3));
        QCOMPARE(c.bench.engine.openCount(), 0); // 5 V is inside the limit

        // The supply goes to 7 V; the alarm comes on the third reading above 6 V.
        int readingsWhenRaised = -1;
        qsizetype linesWhenRaised = -1;
        connect(&c.bench.engine, &AlarmEngine::alarmRaised, this, [&] {
            readingsWhenRaised = c.goodReadings + 1; // this reading is counted after the feed
            linesWhenRaised = c.f.received().size();
        });
        int firstAbove = -1; // the count with the first reading above 6 V
        connect(&c.f.console->session(), &SupplySession::readoutChanged, this, [&] {
            if (firstAbove < 0 && ReadoutVoltageText(c.f.console->session().readout()) == QLatin1String("7.00"))
                firstAbove = c.goodReadings;
        });
        c.f.supply.model().setPresetVolts(0, 7.0f);
        QVERIFY(QTest::qWaitFor([&] { return readingsWhenRaised >= 0; }, 5000));
        QVERIFY(firstAbove > 0);
        QCOMPARE(readingsWhenRaised - firstAbove + 1, 3);
        QCOMPARE(c.bench.last()->rule.name, QStringLiteral("over-v"));
        QCOMPARE(c.bench.last()->raisedValue(), 7.0);

        // "SOUT0" is the next line on the wire: no poll comes between.
        QVERIFY(QTest::qWaitFor([&] { return !c.f.supply.model().outputOn(); }, 5000));
        const QStringList after = c.f.received().mid(linesWhenRaised);
        QVERIFY2(!after.isEmpty() && after.front() == QStringLiteral("SOUT0"), qPrintable(after.join(u',')));
        QVERIFY(QTest::qWaitFor([&] { return c.f.console->outputPicture() == SwitchImageList::kOff
                                          || c.f.console->outputPicture() == SwitchImageList::kOffHighlighted; }, 5000));
        // Switched off on purpose: no "output found off", and the over-voltage ends.
        QVERIFY(c.f.waitTicks(3));
        QCOMPARE(c.bench.eventNames({"alarm_active", "alarm_cleared"}),
                 (QStringList{"single alarm_active", "single alarm_cleared"}));
        const SupplyEvent* raised = c.bench.firstEvent(QStringLiteral("alarm_active"));
        QVERIFY(raised);
        QVERIFY2(raised->detail.contains(QStringLiteral("rule=over-v kind=voltage_high value=7")), qPrintable(raised->detail));
    }

    // A running step program would switch the output on again at its next
    // step: the safety action ends the program before it sends "SOUT0".
    void outputOffActionEndsTheStepProgram()
    {
        AlarmConsole c({MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 6.0, 1, AlarmAction::OutputOff)});
        QVERIFY(c.start());
        QTRY_VERIFY_WITH_TIMEOUT(c.f.console->connected(), 6000);
        StepTab* tab = c.f.console->findChild<StepTab*>();
        StepRows rows = tab->steps();
        rows[0] = MakeStepRow(1, "4.0", "1.00", "0", "1", OutputOnMarker);
        rows[1] = MakeStepRow(2, "7.0", "1.00", "0", "2", OutputOnMarker);
        rows[2] = MakeStepRow(3, "4.0", "1.00", "0", "3", OutputOnMarker);
        QVERIFY(tab->replaceSteps(rows, "1"));
        NamedControl<QTabWidget>(c.f.console, QStringLiteral("Tab1"))->setCurrentIndex(2);
        QTest::mouseClick(NamedControl<QPushButton>(c.f.console, QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QVERIFY(tab->isRunning());
        QVERIFY(QTest::qWaitFor([&] { return c.bench.engine.openCount() == 1; }, 8000));
        QVERIFY(!tab->isRunning());
        QVERIFY(QTest::qWaitFor([&] { return !c.f.supply.model().outputOn(); }, 5000));
        const qsizetype off = c.f.received().lastIndexOf(QStringLiteral("SOUT0"));
        QVERIFY(c.f.waitTicks(8)); // past the third step's start
        QVERIFY(!c.f.supply.model().outputOn());
        QCOMPARE(c.f.received().mid(off).filter(QStringLiteral("SOUT")), QStringList{"SOUT0"});
    }

    void latchedAlarmStaysUntilAcknowledgedInTheList()
    {
        AlarmConsole c({MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 4.0, 1, AlarmAction::Notify, true)});
        QVERIFY(c.start());
        QVERIFY(QTest::qWaitFor([&] { return c.bench.engine.openCount() == 1; }, 5000));
        AlarmFrm list(c.bench.engine);
        list.show();
        QCOMPARE(list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->rowCount(), 1);
        QCOMPARE(list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 1)->text(), QStringLiteral("single"));
        QCOMPARE(list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 3)->text(), QStringLiteral("5 V"));
        QCOMPARE(list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 4)->text(), QStringLiteral("active"));
        QVERIFY(c.overlay()->isVisible() && c.overlay()->alarmed());

        c.f.supply.model().setPresetVolts(0, 3.0f);
        QVERIFY(QTest::qWaitFor([&] { return ReadoutVoltageText(c.f.console->session().readout()) == "3.00"; }, 5000));
        QVERIFY(c.f.waitTicks(2));
        QCOMPARE(c.bench.last()->state, AlarmState::Active); // latched
        QCOMPARE(list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 4)->text(), QStringLiteral("active (condition over)"));
        QVERIFY(!list.findChild<QPushButton*>(QStringLiteral("CmdAckAlarm"))->isEnabled());

        list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->selectRow(0);
        QVERIFY(list.findChild<QPushButton*>(QStringLiteral("CmdAckAlarm"))->isEnabled());
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("CmdAckAlarm")), Qt::LeftButton);
        QCOMPARE(c.bench.last()->state, AlarmState::Cleared);
        QCOMPARE(c.bench.last()->transitions[1].by, LoginName());
        QCOMPARE(list.findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 4)->text(), QStringLiteral("cleared by ") + LoginName());
        QVERIFY(!c.overlay()->isVisible());
        QCOMPARE(c.bench.eventNames({"alarm_active", "alarm_acknowledged", "alarm_cleared"}),
                 (QStringList{"single alarm_active", "single alarm_acknowledged", "single alarm_cleared"}));
    }

    void linkLossShowsRaisesAndClears()
    {
        AlarmRule lost = MakeRule(QStringLiteral("lost"), AlarmKind::LinkLost, 0);
        lost.forSeconds = 1;
        AlarmConsole c({lost});
        QVERIFY(c.start());
        QVERIFY(c.f.waitTicks(2));
        QCOMPARE(c.panel()->text(), QStringLiteral("Link: online"));
        QVERIFY(!c.overlay()->isVisible());

        c.f.supply.faults().silent = true;
        QVERIFY(QTest::qWaitFor([&] { return c.bench.engine.linkStatus(0) == LinkStatus::NoReply; }, 5000));
        QVERIFY2(c.panel()->text().startsWith(QStringLiteral("Link: NO REPLY 00:00:0")), qPrintable(c.panel()->text()));
        QVERIFY(c.overlay()->isVisible());
        QCOMPARE(c.overlay()->state(), QStringLiteral("NO REPLY"));
        // Over the LCD's body, centred in the panel's place.
        const QRect lcd = c.f.console->findChild<LcdPanel*>()->geometry();
        const QRect over = c.overlay()->geometry();
        QVERIFY(lcd.contains(over));
        QVERIFY((over.center() - lcd.center()).manhattanLength() <= 2);
        QVERIFY(over.width() == lcd.width() || over.height() == lcd.height());
        const qint64 since = c.bench.engine.linkSinceMs(0);
        QVERIFY(QTest::qWaitFor([&] { return c.bench.engine.openCount() == 1; }, 5000));
        // Not before the outage has lasted its second.
        QVERIFY(c.bench.last()->raisedMs() - since >= 1000);
        QVERIFY(c.bench.last()->raisedValue() >= 1.0);
        QVERIFY(c.overlay()->alarmed());

        c.f.supply.faults().silent = false;
        QVERIFY(QTest::qWaitFor([&] { return c.bench.engine.openCount() == 0; }, 5000));
        QCOMPARE(c.bench.engine.linkStatus(0), LinkStatus::Online);
        QCOMPARE(c.panel()->text(), QStringLiteral("Link: online"));
        QVERIFY(!c.overlay()->isVisible());
        QCOMPARE(c.bench.eventNames({"link_lost", "link_found", "alarm_active", "alarm_cleared"}),
                 (QStringList{"single link_lost", "single alarm_active", "single link_found", "single alarm_cleared"}));
    }
};

QTEST_MAIN(TestAlarmSingle)
#include "test_alarm_single.moc"
