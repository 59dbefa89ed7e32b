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
        StepTab* tab = console->stepTab;
        QVERIFY(tab);
        QCOMPARE(tab->steps().size(), StepRowCount);
        console->ui.tabs->setCurrentIndex(2);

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
        QVERIFY(!console->ui.frameMode->isEnabled());
        QVERIFY(!console->ui.applyLimitsButton->isEnabled());
        QVERIFY(!console->ui.recallPresetButton->isEnabled());
        // The preset the program sends to stays chosen.
        for (QRadioButton* option : console->ui.presetButtons)
            QVERIFY(!option->isEnabled());
        QCOMPARE(locks.count(), 1);

        // Changing tabs leaves the running program alone.
        console->ui.tabs->setCurrentIndex(0);
        console->ui.tabs->setCurrentIndex(2);
        QVERIFY(run->isEnabled());
        QCOMPARE(run->text(), QString("Stop"));

        // The output switch belongs to the program while it runs.
        QTest::mouseClick(console->outputSwitch->picture(), Qt::LeftButton);
        QVERIFY(!console->session().requests().outputToggleRequested);

        // The status bar tells the step under way.
        auto* stepPanel = console->findChild<QLabel*>("StatusBar1Panel(8)");
        QVERIFY(stepPanel);
        QTRY_VERIFY_WITH_TIMEOUT(stepPanel->text().startsWith("Step: "), 5000);
        QVERIFY(stepPanel->isVisibleTo(console));

        // Step 1 switches the output on, step 2 off again, twice; the
        // switch picture and the LCD follow, and the program ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!OutputIsOff(console->outputSwitch->picture()->pictureIndex()), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->isRunning(), 10000);
        QVERIFY(OutputIsOff(console->outputSwitch->picture()->pictureIndex()));
        QCOMPARE(run->text(), QString("Run"));
        QVERIFY(console->ui.applyLimitsButton->isEnabled());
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
        QCOMPARE(console->ui.addressBox->currentText(), QString("00"));
        QCOMPARE(console->ui.locationBox->text(), QString("shelf 05"));
        console->ui.tabs->setCurrentIndex(2);
        console->ui.locationBox->selectAll();
        QTest::keyClicks(console->ui.locationBox, "rack 7");
        QTest::keyClicks(console->ui.descriptionBox, "burn-in");
        QVERIFY(f.closeConsole());

        RecordSet rows(f.store->db(), "MultiPS");
        QVERIFY(rows.findFirst({{"ID", "05"}}));
        QCOMPARE(rows.current().text("DescriptionE"), QString("burn-in"));
        QCOMPARE(rows.current().text("Location"), QString("rack 7"));
        QVERIFY(rows.findFirst({{"ID", "02"}}));
        QCOMPARE(rows.current().text("Location"), QString("shelf 02"));

        QVERIFY(f.startAndIdentify());
        QCOMPARE(f.console->ui.locationBox->text(), QString("rack 7"));
        QCOMPARE(f.console->DescriptionE, QString("burn-in"));
        // Shown again: each tab's own description in the box.
        f.console->ui.tabs->setCurrentIndex(2);
        QCOMPARE(f.console->ui.descriptionBox->text(), QString("burn-in"));
        f.console->ui.tabs->setCurrentIndex(0);
        QCOMPARE(f.console->ui.descriptionBox->text(), QString());
        f.console->ui.tabs->setCurrentIndex(2);
        QCOMPARE(f.console->ui.descriptionBox->text(), QString("burn-in"));
        QVERIFY(f.console->ui.descriptionBox->placeholderText().isEmpty());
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
        console->ui.tabs->setCurrentIndex(3);
        QVERIFY(console->ui.descriptionBox->placeholderText().startsWith("Not kept"));
        QVERIFY(console->ui.locationBox->placeholderText().startsWith("Not kept"));
        QTest::keyClicks(console->ui.descriptionBox, "soak");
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
        StepTab* tab = console->stepTab;
        console->ui.tabs->setCurrentIndex(2);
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

        QTest::mouseClick(tab->clearTableButton, Qt::LeftButton);
        tab->cycleBox->setText("1");
        prompter->setFileNames({file});
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tab->steps().at(0), rows.at(0), 5000);
        QCOMPARE(tab->cycleText(), QString("7"));
        QVERIFY(tab->runStopButton->isEnabled());

        QTest::mouseClick(tab->runStopButton, Qt::LeftButton);
        QVERIFY(tab->isRunning());
        QVERIFY(!open->isEnabled());
        QTest::mouseClick(tab->runStopButton, Qt::LeftButton);
        QVERIFY(open->isEnabled());
    }
};

QTEST_MAIN(TestStepsConsole)
#include "test_steps_console.moc"
