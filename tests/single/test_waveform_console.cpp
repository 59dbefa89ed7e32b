// The waveform tab hosted in the single-supply console against the
// in-process simulated supply: a run started from the tab locks the preset
// recall, range, link and limit controls and the step program from the
// moment "Run" is pressed, and "Stop" gives them back; the step program and
// the waveform exclude each other, and each frees only what it locked.
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "console_fixture.h"
#include "tests/named_control.h"
#include "step_rows.h"
#include "wire_lines.h"
#include "sim/sim_udp_supply.h"
#include "single/steps/step_tab.h"
#include "single/waveform/waveform_tab.h"

class TestWaveformConsole : public QObject {
    Q_OBJECT
private slots:
    void runLocksTheConsole();
    void nothingEntersAStartingWaveform();
    void queuedTasksCheckTheLockAgain();
    void oneProgramEndingKeepsTheOthersLocks();
};

void TestWaveformConsole::runLocksTheConsole()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), 5000);
    MainFrm* c = f.console;
    auto* runStop = c->findChild<QPushButton*>(QStringLiteral("CmdRunStopSWT"));
    QVERIFY(runStop);
    QVERIFY(c->findChild<WaveformTab*>()->isVisibleTo(c));
    const QList<QWidget*> locked = {NamedControl<QPushButton>(c, QStringLiteral("Command3")), NamedControl<QPushButton>(c, QStringLiteral("Command1")), NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), NamedControl<QPushButton>(c, QStringLiteral("CmdSetUL")),
                                    NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(0)")), NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(2)")), NamedControl<QPushButton>(c, QStringLiteral("CmdRunStop"))};

    QTest::mouseClick(runStop, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(runStop->text(), QStringLiteral("Stop"), 6000);
    QVERIFY(supply.model().running());
    for (QWidget* w : locked)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

    QTest::mouseClick(runStop, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(runStop->text(), QStringLiteral("Run"), 5000);
    QVERIFY(!supply.model().running());
    QCOMPARE(supply.received().filter(QStringLiteral("STOP")), QStringList{QStringLiteral("STOP01")});
    for (QWidget* w : QList<QWidget*>{NamedControl<QPushButton>(c, QStringLiteral("Command3")), NamedControl<QPushButton>(c, QStringLiteral("Command1")), NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), NamedControl<QPushButton>(c, QStringLiteral("CmdSetUL")),
                                      NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(1)"))})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));

}

namespace {

// The console on its own supply, identified, with a one-step program of 30 s.
struct BothPrograms {
    SimUdpSupply supply;
    ConsoleFixture f;
    MainFrm* c = nullptr;
    QPushButton* waveRun = nullptr;
    QPushButton* stepRun = nullptr;

    bool open()
    {
        if (!supply.listen() || !f.openStore(supply.port()) || !f.startAndIdentify())
            return false;
        if (!QTest::qWaitFor([this] { return f.console->connected(); }, 5000))
            return false;
        c = f.console;
        waveRun = c->findChild<QPushButton*>(QStringLiteral("CmdRunStopSWT"));
        stepRun = c->findChild<QPushButton*>(QStringLiteral("CmdRunStop"));
        StepRows rows = c->findChild<StepTab*>()->steps();
        rows[0] = MakeStepRow(1, "4.0", "0.50", "0", "30", OutputOnMarker);
        return waveRun && stepRun && c->findChild<StepTab*>()->replaceSteps(rows, "1");
    }
    // The lines received after the first one equal to `line`.
    QStringList after(const QString& line) const
    {
        const QStringList all = supply.received();
        const int at = int(all.indexOf(line));
        return at < 0 ? QStringList() : all.mid(at + 1);
    }
    QList<QWidget*> sharedLocks() const
    {
        return {NamedControl<QPushButton>(c, QStringLiteral("Command3")), NamedControl<QPushButton>(c, QStringLiteral("Command1")), NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), NamedControl<QPushButton>(c, QStringLiteral("CmdSetUL"))};
    }
};

} // namespace

// From the moment "Run" is pressed the waveform's tables, its pair and the
// step program are locked: neither the step program nor a preset "Apply"
// pressed during the Run sequence reaches the running waveform.
void TestWaveformConsole::nothingEntersAStartingWaveform()
{
    BothPrograms b;
    QVERIFY(b.open());
    MainFrm* c = b.c;
    QVERIFY(b.stepRun->isEnabled());
    QTest::mouseClick(b.waveRun, Qt::LeftButton);
    const QString starting = ProgramLocks::Reason(LockHolder::WaveformStarting);
    for (const char* name : {"FGrid1(0)", "FGrid1(1)", "CmbSW", "CmdSDLT(0)", "CmdSDLT(1)", "CmdRunStop"})
        QVERIFY2(!c->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    QCOMPARE(b.stepRun->toolTip(), starting);
    for (QWidget* w : b.sharedLocks())
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // What the operator presses meanwhile: the step program's Run, the
    // preset Apply, the recall.
    QTest::mouseClick(b.stepRun, Qt::LeftButton);
    c->findChild<StepTab*>()->runStopClicked();
    QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("CmdSDLT(0)")), Qt::LeftButton);
    c->findChild<WaveformTab*>()->uploadClicked(0);
    c->recallPresetClicked();
    QVERIFY(!c->findChild<StepTab*>()->isRunning());

    QTRY_COMPARE_WITH_TIMEOUT(b.waveRun->text(), QStringLiteral("Stop"), 6000);
    QTest::qWait(1500);
    QCOMPARE(WithoutPolls(b.after(QStringLiteral("RUNP01"))), QStringList());
    QCOMPARE(b.stepRun->toolTip(), ProgramLocks::Reason(LockHolder::WaveformRunning));
    QVERIFY(!c->findChild<StepTab*>()->isRunning());
}

// A task queued behind the lock finds the program's lock once it gets the
// link, and sends nothing: the preset upload, the recall, the range change.
void TestWaveformConsole::queuedTasksCheckTheLockAgain()
{
    BothPrograms b;
    QVERIFY(b.open());
    MainFrm* c = b.c;
    ExchangeLock::Guard held = QCoro::waitFor(c->exchangeLock().guard());
    c->findChild<WaveformTab*>()->uploadClicked(0);
    c->recallPresetClicked();
    c->applyRangeClicked();
    c->session().locks().hold(LockHolder::WaveformRunning, true);
    const int from = int(b.supply.received().size());
    held.release();
    QTest::qWait(1500);
    QCOMPARE(WithoutPolls(b.supply.received().mid(from)), QStringList());
    c->session().locks().hold(LockHolder::WaveformRunning, false);
}

// One lock per holder: the end of one program never frees what the other
// still locks.
void TestWaveformConsole::oneProgramEndingKeepsTheOthersLocks()
{
    BothPrograms b;
    QVERIFY(b.open());
    MainFrm* c = b.c;
    ProgramLocks& locks = c->session().locks();
    QTest::mouseClick(b.stepRun, Qt::LeftButton);
    QVERIFY(c->findChild<StepTab*>()->isRunning());
    QVERIFY(!b.waveRun->isEnabled());
    QCOMPARE(b.waveRun->toolTip(), ProgramLocks::Reason(LockHolder::StepProgram));
    // A waveform lock taken and given back while the program runs (as a
    // run's end would) leaves the program's locks in place.
    locks.hold(LockHolder::WaveformRunning, true);
    QVERIFY(!NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(0)"))->isEnabled());
    locks.hold(LockHolder::WaveformRunning, false);
    // The step program still holds the preset it sends to.
    QVERIFY(!NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(0)"))->isEnabled());
    QCOMPARE(NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(0)"))->toolTip(), ProgramLocks::Reason(LockHolder::StepProgram));
    for (QWidget* w : b.sharedLocks())
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(!NamedControl<QGroupBox>(c, QStringLiteral("FrameMode"))->isEnabled());
    QCOMPARE(NamedControl<QPushButton>(c, QStringLiteral("CmdSetUL"))->toolTip(), ProgramLocks::Reason(LockHolder::StepProgram));

    QTest::mouseClick(b.stepRun, Qt::LeftButton);
    QVERIFY(!c->findChild<StepTab*>()->isRunning());
    for (QWidget* w : b.sharedLocks())
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(b.waveRun->isEnabled());
    QCOMPARE(b.waveRun->toolTip(), QString());
}

QTEST_MAIN(TestWaveformConsole)
#include "test_waveform_console.moc"
