// The step tab hosted in the single-supply console against the simulated
// supply: a program runs from the console's own "Run" button, locks the
// console's controls and its output switch, and the table is in the store
// after the console has unloaded.
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QLineEdit>
#include <QToolButton>

#include "app/helpers/prompter.h"

#include "console_fixture.h"
#include "single/output_switch.h"
#include "single/steps/step_tab.h"
#include "single/steps/step_table_store.h"
#include "step_rows.h"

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
        console->ui.Tab1->setCurrentIndex(2);

        StepRows rows = tab->steps();
        rows[0] = MakeStepRow(1, "4.0", "0.50", "0", "1", OutputOnMarker);
        rows[1] = MakeStepRow(2, "2.0", "0.25", "0", "1", OutputOffMarker);
        QVERIFY(tab->replaceSteps(rows, "2"));
        QSignalSpy locks(console, &MainFrm::stepProgramRunning);
        // The LCD's voltage row, each change once.
        QStringList shown;
        QObject::connect(console, &MainFrm::tickDone, console, [&] {
            const QString v = console->session().readout.LastVoltageText;
            if (shown.isEmpty() || shown.last() != v)
                shown << v;
        });

        auto* run = console->findChild<QPushButton*>("CmdRunStop");
        QVERIFY(run);
        QVERIFY(run->isEnabled());
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(run->text(), QString("Stop"));
        QVERIFY(!console->ui.frameMode->isEnabled());
        QVERIFY(!console->ui.CmdSetUL->isEnabled());
        QVERIFY(!console->ui.Command3->isEnabled());
        QCOMPARE(locks.count(), 1);

        // Changing tabs leaves the running program alone.
        console->ui.Tab1->setCurrentIndex(0);
        console->ui.Tab1->setCurrentIndex(2);
        QVERIFY(run->isEnabled());
        QCOMPARE(run->text(), QString("Stop"));

        // The output switch belongs to the program while it runs.
        QTest::mouseClick(console->outputSwitch->ImageOnOff(), Qt::LeftButton);
        QVERIFY(!console->session().requests.outputToggleRequested);

        // Step 1 switches the output on, step 2 off again, twice; the
        // switch picture and the LCD follow, and the program ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!OutputIsOff(console->outputSwitch->ImageOnOff()->PictureIndex()), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->isRunning(), 10000);
        QVERIFY(OutputIsOff(console->outputSwitch->ImageOnOff()->PictureIndex()));
        QCOMPARE(run->text(), QString("Run"));
        QVERIFY(console->ui.CmdSetUL->isEnabled());
        QCOMPARE(locks.count(), 2);
        QCOMPARE(CountReceived(supply, "SETD"), 4);
        QCOMPARE(CountReceived(supply, "SOUT"), 4);
        QCOMPARE(shown.mid(shown.indexOf("4.00")), (QStringList{"4.00", "0.00", "4.00", "0.00"}));

        // The unload saves the table.
        QVERIFY(f.closeConsole());
        const std::optional<StepRows> stored = LoadStepTable(f.store->db());
        QVERIFY(stored);
        QCOMPARE(stored->mid(0, 2), rows.mid(0, 2));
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
        console->ui.Tab1->setCurrentIndex(2);
        StepRows rows = tab->steps();
        rows[0] = MakeStepRow(1, "4.0", "0.50", "1", "30", OutputOffMarker);
        QVERIFY(tab->replaceSteps(rows, "7"));

        auto* save = console->findChild<QToolButton*>("Toolbar2(1)");
        auto* open = console->findChild<QToolButton*>("Toolbar2(2)");
        QVERIFY(save && open && save->isEnabled() && open->isEnabled());
        const QString file = f.dir.filePath("program.csv");
        prompter->fileNames = {file};
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 2000);

        QTest::mouseClick(tab->CmdCT, Qt::LeftButton);
        tab->TextCycle->setText("1");
        prompter->fileNames = {file};
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tab->steps().at(0), rows.at(0), 2000);
        QCOMPARE(tab->cycleText(), QString("7"));
        QVERIFY(tab->CmdRunStop->isEnabled());

        QTest::mouseClick(tab->CmdRunStop, Qt::LeftButton);
        QVERIFY(tab->isRunning());
        QVERIFY(!open->isEnabled());
        QTest::mouseClick(tab->CmdRunStop, Qt::LeftButton);
        QVERIFY(open->isEnabled());
    }
};

QTEST_MAIN(TestStepsConsole)
#include "test_steps_console.moc"
