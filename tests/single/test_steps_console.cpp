// The step tab hosted in the single-supply console against the simulated
// supply: a program runs from the console's own "Run" button, locks the
// console's controls and its output switch, and the table is in the store
// after the console has unloaded.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QToolButton>

#include "ui/prompter.h"
#include "tests/named_control.h"

#include "console_fixture.h"
#include "single/output_switch.h"
#include "single/steps/step_tab.h"
#include "single/session/step_table_store.h"
#include "step_rows.h"
#include "store/record_set.h"

class TestStepsConsole : public QObject {
    Q_OBJECT
private slots:
    void programRunsFromTheConsole()
    {
        SimUdpSupply supply;
        QVERIFY(supply.listen());
        supply.model().setOutputOn(false);
        ConsoleFixture f;
        QVERIFY(f.openStore(supply.port()));
        QVERIFY(f.startAndIdentify());
        QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), 6000);
        MainFrm* console = f.console;
        StepTab* tab = console->findChild<StepTab*>();
        QVERIFY(tab);
        QCOMPARE(tab->steps().size(), StepRowCount);
        NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(2);

        StepRows rows = tab->steps();
        rows[0] = MakeStepRow(1, "4.0", "0.50", "0", "1", OutputOnMarker);
        rows[1] = MakeStepRow(2, "2.0", "0.25", "0", "1", OutputOffMarker);
        QVERIFY(tab->replaceSteps(rows, "2"));
        QSignalSpy locks(console, &MainFrm::stepProgramRunning);
        // The LCD's voltage row, each change once.
        QStringList shown;
        QObject::connect(console, &MainFrm::tickDone, console, [&] {
            const QString v = ReadoutVoltageText(console->session().readout());
            if (shown.isEmpty() || shown.last() != v)
                shown << v;
        });

        auto* run = console->findChild<QPushButton*>("CmdRunStop");
        QVERIFY(run);
        QVERIFY(run->isEnabled());
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(run->text(), QString("Stop"));
        QVERIFY(!NamedControl<QGroupBox>(console, QStringLiteral("FrameMode"))->isEnabled());
        QVERIFY(!NamedControl<QPushButton>(console, QStringLiteral("CmdSetUL"))->isEnabled());
        QVERIFY(!NamedControl<QPushButton>(console, QStringLiteral("Command3"))->isEnabled());
        // The preset the program sends to stays chosen.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!NamedControl<QRadioButton>(console, QStringLiteral("OptionABC(%1)").arg(i))->isEnabled());
        QCOMPARE(locks.count(), 1);

        // Changing tabs leaves the running program alone.
        NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(0);
        NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(2);
        QVERIFY(run->isEnabled());
        QCOMPARE(run->text(), QString("Stop"));

        // The output switch belongs to the program while it runs.
        QTest::mouseClick(console->findChild<OutputSwitch*>()->picture(), Qt::LeftButton);
        QVERIFY(!console->session().requests().outputToggleRequested);

        // The status bar tells the step under way.
        auto* stepPanel = console->findChild<QLabel*>("StatusBar1Panel(8)");
        QVERIFY(stepPanel);
        QTRY_VERIFY_WITH_TIMEOUT(stepPanel->text().startsWith("Step: "), 5000);
        QVERIFY(stepPanel->isVisibleTo(console));

        // Step 1 switches the output on, step 2 off again, twice; the
        // switch picture and the LCD follow, and the program ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!OutputIsOff(console->findChild<OutputSwitch*>()->picture()->pictureIndex()), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->isRunning(), 10000);
        QVERIFY(OutputIsOff(console->findChild<OutputSwitch*>()->picture()->pictureIndex()));
        QCOMPARE(run->text(), QString("Run"));
        QVERIFY(NamedControl<QPushButton>(console, QStringLiteral("CmdSetUL"))->isEnabled());
        QCOMPARE(locks.count(), 2);
        QCOMPARE(stepPanel->text(), QString());
        QVERIFY(!stepPanel->isVisibleTo(console));
        QCOMPARE(CountReceived(supply, "SETD"), 4);
        QCOMPARE(CountReceived(supply, "SOUT"), 4);
        QCOMPARE(shown.mid(shown.indexOf("4.00")), (QStringList{"4.00", "0.00", "4.00", "0.00"}));

        // The unload saves the table.
        QVERIFY(f.closeConsole());
        const std::optional<StepRows> stored = LoadStepTable(f.store->db());
        QVERIFY(stored);
        QCOMPARE(stored->mid(0, 2), rows.mid(0, 2));
    }

    // The description and location typed on the console go to the supply's
    // MultiPS row, found by the console's remote address and port (the
    // address box holds "00"), and come back at the next start.
    void descriptionAndLocationAreKept()
    {
        SimUdpSupply supply;
        QVERIFY(supply.listen());
        ConsoleFixture f;
        QVERIFY(f.openStore(supply.port()));
        RecordSet& roster = f.store->multiPs();
        // Row 02: the same host at another port; row 05: this supply.
        for (const auto& [id, port] : {std::pair{"02", int(supply.port()) + 1}, std::pair{"05", int(supply.port())}}) {
            QVERIFY(roster.findFirst({{"ID", id}}));
            roster.edit();
            roster.setField("Remote_IP", "127.0.0.1");
            roster.setField("Remote_Port", port);
            roster.setField("Location", QString("shelf %1").arg(id));
            QVERIFY(roster.update());
        }
        QVERIFY(f.startAndIdentify());
        MainFrm* console = f.console;
        QCOMPARE(NamedControl<QComboBox>(console, QStringLiteral("CmbAddr"))->currentText(), QString("00"));
        QCOMPARE(NamedControl<QLineEdit>(console, QStringLiteral("TextLocation"))->text(), QString("shelf 05"));
        NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(2);
        NamedControl<QLineEdit>(console, QStringLiteral("TextLocation"))->selectAll();
        QTest::keyClicks(NamedControl<QLineEdit>(console, QStringLiteral("TextLocation")), "rack 7");
        QTest::keyClicks(NamedControl<QLineEdit>(console, QStringLiteral("TextDescrption")), "burn-in");
        QVERIFY(f.closeConsole());

        RecordSet rows(f.store->db(), "MultiPS");
        QVERIFY(rows.findFirst({{"ID", "05"}}));
        QCOMPARE(rows.current().text("DescriptionE"), QString("burn-in"));
        QCOMPARE(rows.current().text("Location"), QString("rack 7"));
        QVERIFY(rows.findFirst({{"ID", "02"}}));
        QCOMPARE(rows.current().text("Location"), QString("shelf 02"));

        QVERIFY(f.startAndIdentify());
        QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextLocation"))->text(), QString("rack 7"));
        QCOMPARE(f.console->model().descriptions().text(QStringLiteral("DescriptionE")), QString("burn-in"));
        // Shown again: each tab's own description in the box.
        NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(2);
        QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextDescrption"))->text(), QString("burn-in"));
        NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(0);
        QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextDescrption"))->text(), QString());
        NamedControl<QTabWidget>(f.console, QStringLiteral("Tab1"))->setCurrentIndex(2);
        QCOMPARE(NamedControl<QLineEdit>(f.console, QStringLiteral("TextDescrption"))->text(), QString("burn-in"));
        QVERIFY(NamedControl<QLineEdit>(f.console, QStringLiteral("TextDescrption"))->placeholderText().isEmpty());
    }

    // A supply no roster row reaches: the boxes say before and after typing
    // that nothing keeps their text.
    void descriptionWithoutARosterRowSaysSo()
    {
        SimUdpSupply supply;
        QVERIFY(supply.listen());
        ConsoleFixture f;
        QVERIFY(f.openStore(supply.port()));
        QVERIFY(f.startAndIdentify());
        MainFrm* console = f.console;
        NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(3);
        QVERIFY(NamedControl<QLineEdit>(console, QStringLiteral("TextDescrption"))->placeholderText().startsWith("Not kept"));
        QVERIFY(NamedControl<QLineEdit>(console, QStringLiteral("TextLocation"))->placeholderText().startsWith("Not kept"));
        QTest::keyClicks(NamedControl<QLineEdit>(console, QStringLiteral("TextDescrption")), "soak");
        const QString panel = console->findChild<QLabel*>("StatusBar1Panel(3)")->text();
        QVERIFY2(panel.startsWith("Description: soak") && panel.contains("not kept"), qPrintable(panel));
        RecordSet rows(f.store->db(), "MultiPS");
        QVERIFY(rows.findFirst({{"ID", "00"}}));
        QCOMPARE(rows.current().text("DescriptionL"), QString());
    }

    // Toolbar2 on tab 2 saves the step table to a file and opens it again;
    // no file replaces the table of a running program.
    void stepFileThroughTheToolbar()
    {
        SimUdpSupply supply;
        QVERIFY(supply.listen());
        ConsoleFixture f;
        QVERIFY(f.openStore(supply.port()));
        auto p = std::make_unique<ScriptedPrompter>();
        ScriptedPrompter* prompter = p.get();
        Prompter::install(std::move(p));
        QVERIFY(f.startAndIdentify());
        QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), 6000);
        MainFrm* console = f.console;
        StepTab* tab = console->findChild<StepTab*>();
        NamedControl<QTabWidget>(console, QStringLiteral("Tab1"))->setCurrentIndex(2);
        StepRows rows = tab->steps();
        rows[0] = MakeStepRow(1, "4.0", "0.50", "1", "30", OutputOffMarker);
        QVERIFY(tab->replaceSteps(rows, "7"));

        auto* save = console->findChild<QToolButton*>("Toolbar2(1)");
        auto* open = console->findChild<QToolButton*>("Toolbar2(2)");
        QVERIFY(save && open && save->isEnabled() && open->isEnabled());
        const QString file = f.dir.filePath("program.csv");
        prompter->setFileNames({file});
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);

        QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("CmdCT")), Qt::LeftButton);
        tab->findChild<QLineEdit*>(QStringLiteral("TextCycle"))->setText("1");
        prompter->setFileNames({file});
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tab->steps().at(0), rows.at(0), 5000);
        QCOMPARE(tab->cycleText(), QString("7"));
        QVERIFY(tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());

        QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QVERIFY(tab->isRunning());
        QVERIFY(!open->isEnabled());
        QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QVERIFY(open->isEnabled());
    }
};

QTEST_MAIN(TestStepsConsole)
#include "test_steps_console.moc"
