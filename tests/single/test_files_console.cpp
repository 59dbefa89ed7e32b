// The console's Toolbar2 against the simulated supply: the live log saved
// from the "Data Log" tab and opened again into its "Log" view, and the
// buttons' enabled state per tab.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "ui/prompter.h"
#include "tests/named_control.h"
#include "single/log/file_actions.h"
#include "single/log/table_file_names.h"
#include "single/log/table_files.h"
#include "single/steps/step_tab.h"
#include "single/session/waveform_program.h"
#include "single/waveform/waveform_tab.h"
#include "tests/single/console_fixture.h"

class TestFilesConsole : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Prompter::install(nullptr); }
    void liveLogSavedAndOpened();
    void stepTableSavedAndOpened();
    void waveformTablesSavedAndOpened();
};

void TestFilesConsole::liveLogSavedAndOpened()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.model().setPresetVolts(0, 12.34f);
    supply.model().setPresetAmps(0, 2.0f);
    supply.model().setLoadOhms(10.0);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    auto p = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter* prompter = p.get();
    Prompter::install(std::move(p));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QTRY_COMPARE_WITH_TIMEOUT(ReadoutCurrentText(c->session().readout()), QStringLiteral("1.234"), 5000);

    auto* save = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(1)"));
    auto* open = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(2)"));
    QVERIFY(save && open);
    for (int tab : {4, 0, 2, 3}) {
        NamedControl<QTabWidget>(c, QStringLiteral("Tab1"))->setCurrentIndex(tab);
        // The waveform tables (tab 0), the step table (tab 2) and the data
        // log (tab 3) have files; "Setting" (tab 4) has none.
        QCOMPARE(save->isEnabled(), tab != 4);
        QCOMPARE(open->isEnabled(), tab != 4);
    }

    // Three samples of the live reading at the default 3 s interval.
    for (int i = 0; i < 3; ++i)
        c->model().dataLogger().TimerPVC_Timer();
    NamedControl<QLineEdit>(c, QStringLiteral("TextLocation"))->setText(QStringLiteral("Rack 4"));
    NamedControl<QLineEdit>(c, QStringLiteral("TextDescrption"))->setText(QStringLiteral("Soak, 12 V"));
    const QString file = f.dir.filePath(QStringLiteral("soak.txt"));
    prompter->setFileNames({file});
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.dir.filePath(QStringLiteral("soak.csv"))), 5000);
    QFile saved(f.dir.filePath(QStringLiteral("soak.csv")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Type:,KRN_LOG\r\nIP:,127.0.0.1\r\nLocation:,Rack 4\r\n"
                                         "Description:,\"Soak, 12 V\"\r\nSampling:,3S\r\n"
                                         "Time(S),Voltage(mV),Current(mA)\r\n"
                                         "0,12340,1234\r\n3,12340,1234\r\n6,12340,1234\r\n"));
    QVERIFY(prompter->texts(QStringLiteral("save")).value(0).startsWith(QStringLiteral("Log-")));

    // A file of another tab changes nothing.
    const QString other = f.dir.filePath(QStringLiteral("wave.csv"));
    {
        QFile w(other);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write(WriteWaveformFile({}, WaveformFileTables{}));
    }
    prompter->setFileNames({other});
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->texts(QStringLiteral("notice")),
                              QStringList{WrongTableMessage(TableKind::DataLog)}, 5000);
    QVERIFY(!c->findChild<DataLogTab*>()->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->isEnabled());

    // The saved log opens into the "Log" view; live sampling goes on.
    NamedControl<QLineEdit>(c, QStringLiteral("TextDescrption"))->setText(QStringLiteral("live"));
    prompter->setFileNames({saved.fileName()});
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(c->findChild<DataLogTab*>()->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->isChecked(), 5000);
    const DataLogData& d = c->model().dataLogger().data();
    QCOMPARE(d.LoadedLog.dataCount(), 3);
    QCOMPARE(d.LoadedLog[2].voltage, 12.34f);
    QCOMPARE(d.LoadedLog[2].current, 1.234f);
    QCOMPARE(d.LoadedInterval, 3.0f);
    QCOMPARE(NamedControl<QLineEdit>(c, QStringLiteral("TextDescrption"))->text(), QStringLiteral("Soak, 12 V"));
    QCOMPARE(NamedControl<QLineEdit>(c, QStringLiteral("TextLocation"))->text(), QStringLiteral("Rack 4"));
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(6)"))->text(), QStringLiteral("Log Sampling : 3S"));
    c->model().dataLogger().TimerPVC_Timer();
    QCOMPARE(d.LiveLog.dataCount(), 4);
}

void TestFilesConsole::stepTableSavedAndOpened()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    auto p = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter* prompter = p.get();
    Prompter::install(std::move(p));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->findChild<StepTab*>());
    NamedControl<QTabWidget>(c, QStringLiteral("Tab1"))->setCurrentIndex(2);
    auto* save = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(1)"));
    auto* open = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(2)"));
    QVERIFY(save->isEnabled() && open->isEnabled());

    StepRows rows = c->findChild<StepTab*>()->steps();
    rows[0] = {"1", "5.0", "1.00", "0", "20", OutputOnMarker};
    rows[1] = {"2", "7.5", "0.25", "1", "0", OutputOffMarker};
    QVERIFY(c->findChild<StepTab*>()->replaceSteps(rows, QStringLiteral("4")));
    const StepRows saved = c->findChild<StepTab*>()->steps();
    const QString file = f.dir.filePath(QStringLiteral("program.csv"));
    prompter->setFileNames({file});
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);

    c->findChild<StepTab*>()->clearTableClicked();
    prompter->setFileNames({file});
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(c->findChild<StepTab*>()->steps(), saved, 5000);
    QCOMPARE(c->findChild<StepTab*>()->cycleText(), QStringLiteral("4"));
    QVERIFY(prompter->texts(QStringLiteral("notice")).isEmpty());
}

void TestFilesConsole::waveformTablesSavedAndOpened()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    auto p = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter* prompter = p.get();
    Prompter::install(std::move(p));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->findChild<WaveformTab*>());
    NamedControl<QTabWidget>(c, QStringLiteral("Tab1"))->setCurrentIndex(0);
    auto* save = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(1)"));
    auto* open = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(2)"));
    QVERIFY(save->isEnabled() && open->isEnabled());

    // The tables as the supply reported them, with the pair "B-C".
    c->model().waveform().setTables(c->model().waveform().tables(), QStringLiteral("B-C"));
    const WaveformTables saved = c->model().waveform().tables();
    const QString file = f.dir.filePath(QStringLiteral("wave.csv"));
    prompter->setFileNames({file});
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().endsWith("\r\nA-B,B-A,A-C,C-A,B-C,C-B\r\n" + 
        QStringList(saved.transits.begin() + 6, saved.transits.end()).join(u',').toLatin1() + "\r\nRun:,B-C\r\n"));

    WaveformTables changed = saved;
    for (int i : {5, 6, 7, 9, 10, 11})
        changed.presets[std::size_t(i)] = QStringLiteral("1");
    c->model().waveform().setTables(changed, QStringLiteral("A-C"));
    prompter->setFileNames({file});
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(c->model().waveform().tables().presets, saved.presets, 5000);
    QCOMPARE(c->model().waveform().tables().transits, saved.transits);
    QCOMPARE(c->model().waveform().sequence(), QStringLiteral("B-C"));
    QVERIFY(prompter->texts(QStringLiteral("notice")).isEmpty());
}

QTEST_MAIN(TestFilesConsole)
#include "test_files_console.moc"
