// The step tab over a real supply session against the in-process simulated
// supply on loopback UDP: the editor through its widgets, the run button's
// rules, and the runner on the wire (exact lines, order, cycles, Stop).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "common/bench_events.h"
#include "single/steps/step_colours.h"
#include "single/steps/step_tab.h"
#include "step_runner_fixture.h"
#include "wire_lines.h"

namespace {

struct TabFixture : StepRunnerOnSim {
    std::unique_ptr<QWidget> window;
    StepTab* tab = nullptr;
    QStringList panels;

    bool open(bool identify = true)
    {
        if (!openRunner(identify))
            return false;
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        tab = new StepTab(*runner, window.get());
        layout->addWidget(tab);
        QObject::connect(runner.get(), &StepRunner::panelText, tab, [this](int panel, const QString& text) {
            if (panel == 3)
                panels << text;
        });
        window->resize(600, 700);
        window->show();
        return true;
    }

    void setSteps(const StepRows& steps, const QString& cycles)
    {
        QVERIFY(tab->replaceSteps(WithSteps(tab->steps(), steps), cycles));
    }

    QTableWidgetItem* cell(int row, int column) { return tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->item(row, column); }

    void clickCell(int row, int column)
    {
        QTableWidget* grid = tab->findChild<QTableWidget*>(QStringLiteral("FGridE"));
        const QRect r = grid->visualItemRect(grid->item(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

class TestStepsTab : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTwentyBlankSteps()
    {
        TabFixture f;
        QVERIFY(f.open(false));
        QCOMPARE(f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->rowCount(), 20);
        QCOMPARE(f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->horizontalHeaderItem(3)->text(), QString("Minute"));
        QCOMPARE(f.cell(19, 0)->text(), QString("20"));
        QCOMPARE(f.cell(0, 1)->text(), QString("0.0"));
        QCOMPARE(f.cell(0, 5)->text(), QString());
        QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled()); // nothing identified
    }

    void editorFormatsClampsAndMoves()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.clickCell(0, SecondColumn);
        QVERIFY(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE"))->isVisible());
        QTest::keyClicks(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), "75");
        QCOMPARE(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE"))->text(), QString("59"));
        QCOMPARE(f.cell(0, SecondColumn)->text(), QString("59"));
        // The row became a step: it has the on marker, and can run.
        QCOMPARE(f.cell(0, OutputColumn)->text(), OutputOnMarker);
        QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());

        QTest::keyClick(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), Qt::Key_Left);
        QCOMPARE(f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->currentColumn(), int(MinuteColumn));
        QTest::keyClick(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), Qt::Key_Down);
        QCOMPARE(f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->currentRow(), 1);
        QVERIFY(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE"))->isVisible());

        // Voltage above the UVL is red, current 0 is red, the rest green.
        const float uvl = f.session->identity().upperVoltageLimit;
        f.clickCell(0, VoltageColumn);
        QTest::keyClicks(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), QString::number(uvl + 1));
        QCOMPARE(f.cell(0, VoltageColumn)->foreground().color(), StepInvalidColour);
        QCOMPARE(f.cell(0, CurrentColumn)->foreground().color(), StepInvalidColour);
        QCOMPARE(f.cell(0, SecondColumn)->foreground().color(), StepValidColour);

        // Output toggles on a complete row only.
        f.clickCell(0, OutputColumn);
        QCOMPARE(f.cell(0, OutputColumn)->text(), OutputOffMarker);
        f.clickCell(0, OutputColumn);
        QCOMPARE(f.cell(0, OutputColumn)->text(), OutputOnMarker);
        f.clickCell(5, OutputColumn);
        QCOMPARE(f.cell(5, OutputColumn)->text(), QString());

        // "12,5" reads as 12.5 V, as in the waveform cells.
        f.clickCell(1, VoltageColumn);
        QTest::keyClicks(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), "12,5");
        QCOMPARE(f.cell(1, VoltageColumn)->text(), QString("12.5"));

        // A negative setpoint shows the 0 the program applies.
        f.clickCell(2, VoltageColumn);
        QTest::keyClicks(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), "-3");
        QCOMPARE(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE"))->text(), QString("0"));
        QCOMPARE(f.cell(2, VoltageColumn)->text(), QString("0.0"));

        // A negative cycle count is one pass, never endless.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.tab->findChild<QLineEdit*>(QStringLiteral("TextCycle"))->setFocus();
        f.tab->findChild<QLineEdit*>(QStringLiteral("TextCycle"))->selectAll();
        QTest::keyClicks(f.tab->findChild<QLineEdit*>(QStringLiteral("TextCycle")), "-4");
        f.tab->findChild<QPushButton*>(QStringLiteral("CmdCT"))->setFocus();
        QCOMPARE(f.tab->findChild<QLineEdit*>(QStringLiteral("TextCycle"))->text(), QString("1"));
    }

    // Rows below the program's end are no steps: the colours of an earlier
    // check go.
    void rowsBelowTheEndLoseTheirColours()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.setSteps({MakeStep(5, 1, 0, 3), MakeStep(4, 0, 0, 3)}, "1");
        QCOMPARE(f.cell(1, CurrentColumn)->foreground().color(), StepInvalidColour);
        // Step 1 typed down to no time: the program now ends at row 1.
        f.clickCell(0, SecondColumn);
        QTest::keyClicks(f.tab->findChild<QLineEdit*>(QStringLiteral("TextE")), "0");
        for (int row : {0, 1})
            for (int c = VoltageColumn; c <= OutputColumn; ++c)
                QCOMPARE(f.cell(row, c)->foreground().style(), Qt::NoBrush);
    }

    void clearTableAndSaveToPsDisableRun()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.setSteps({MakeStep(5, 1, 0, 3)}, "1");
        QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdSS")), Qt::LeftButton);
        QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdCT"))->isEnabled());
        f.setSteps({MakeStep(5, 1, 0, 3)}, "1"); // an opened file re-evaluates
        QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdCT")), Qt::LeftButton);
        QCOMPARE(f.cell(0, VoltageColumn)->text(), QString());
        QCOMPARE(f.cell(0, OutputColumn)->text(), QString());
        QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QCOMPARE(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->toolTip(), QString("Step 1 has no time (minutes and seconds are 0)"));
        // A waveform's start and run lock the button and the table, saying
        // why; their end frees them.
        f.setSteps({MakeStep(5, 1, 0, 3)}, "1");
        QCOMPARE(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->toolTip(), QString());
        for (LockHolder holder : {LockHolder::WaveformStarting, LockHolder::WaveformRunning}) {
            f.session->locks().hold(holder, true);
            QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
            QVERIFY(!f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->isEnabled());
            QCOMPARE(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->toolTip(), ProgramLocks::Reason(holder));
            f.session->locks().hold(holder, false);
            QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
            QVERIFY(f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->isEnabled());
        }
        // Without a supply, Run says so.
        f.unanswered = {{"GALL", 3}};
        QVERIFY(!QCoro::waitFor(f.session->ConnectSupply()));
        QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QCOMPARE(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->toolTip(), QString("No supply is connected"));
    }

    // Two steps, two cycles: every step once per boundary, "SOUT" only when
    // the output changes, and the program ends by itself.
    void twoStepsTwoCyclesOnTheWire()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.supply.model().setOutputOn(true);
        QVERIFY(QCoro::waitFor(f.session->ConnectSupply()));
        f.supply.clearReceived();
        f.setSteps({MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}, "2");
        QSignalSpy running(f.runner.get(), &StepRunner::runningChanged);
        QStringList stepTexts;
        QObject::connect(f.runner.get(), &StepRunner::stepShown, f.tab, [&](const QString& text) { stepTexts << text; });
        // While a step goes out, its row and only its row is marked.
        QList<int> marked;
        QObject::connect(f.runner.get(), &StepRunner::stepApplied, f.tab, [&](int) {
            for (int r = 0; r < 3; ++r)
                if (f.cell(r, StepNumberColumn)->background().color() == CurrentStepBackground)
                    marked << r + 1;
        });
        f.startPolling();
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QCOMPARE(f.tab->runStopCaption(), QString("Stop"));
        QVERIFY(!f.tab->findChild<QPushButton*>(QStringLiteral("CmdCT"))->isEnabled());
        QVERIFY(!f.tab->findChild<QLineEdit*>(QStringLiteral("TextCycle"))->isEnabled());
        QVERIFY(!f.tab->findChild<QTableWidget*>(QStringLiteral("FGridE"))->isEnabled());
        QVERIFY(f.waitIdle(15000));
        QCOMPARE(f.tab->runStopCaption(), QString("Run"));
        QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QCOMPARE(running.count(), 2);

        const QStringList expected = {"SABC0", "GETS0", "GETS1", "GETS2",
                                      "SETD005001000", "SETD003000500", "SOUT0",
                                      "SETD005001000", "SOUT1", "SETD003000500", "SOUT0"};
        QCOMPARE(WithoutPolls(f.supply.received()), expected);
        // Each step goes out in its own tick: a poll between two steps.
        QVERIFY(PollBetweenSetpoints(f.supply.received()));
        QCOMPARE(f.panels, (QStringList{"Description: (Running Cycles:1)", "Description: (Running Cycles:2)"}));
        QCOMPARE(stepTexts, (QStringList{"Step: 1/2", "Step: 2/2", "Step: 1/2", "Step: 2/2", ""}));
        QCOMPARE(marked, (QList<int>{1, 2, 1, 2}));
        QCOMPARE(f.cell(1, StepNumberColumn)->background().style(), Qt::NoBrush);
        QVERIFY(!f.supply.model().outputOn());
        QCOMPARE(f.session->identity().presetTable[0][0], 3.0f);
        QCOMPARE(f.session->identity().presetTable[0][1], 0.5f);
    }

    // A supply that stops answering for 3 s: no step is skipped; each goes
    // out in order, late, and the lateness is reported.
    void lateStepsAreAppliedInOrder()
    {
        TabFixture f;
        QVERIFY(f.open());
        BenchEvents events;
        f.shared.events = &events;
        QStringList reported;
        QObject::connect(&events, &BenchEvents::eventHappened, &events, [&](const SupplyEvent& e) {
            QCOMPARE(e.supply, SingleSupplyName());
            reported << e.name + ' ' + e.detail;
        });
        StepRows steps;
        for (int v = 1; v <= 5; ++v)
            steps << MakeStep(float(v), 1, 0, 1, true);
        f.setSteps(steps, "1");
        bool outage = false;
        f.onLine = [&](const QString& line) {
            if (line.startsWith("SETD") && !outage && f.supply.received().filter("SETD").size() == 1) {
                outage = true;
                QTimer::singleShot(3000, f.tab, [&] { outage = false; });
            }
            if (outage)
                f.supply.faults().silent = true;
        };
        f.startPolling();
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QVERIFY(f.waitIdle(20000));

        // The first "SETD" of each step, resends aside: 1, 2, 3, 4, 5 V.
        QStringList firsts;
        for (const QString& line : f.supply.received().filter("SETD"))
            if (firsts.isEmpty() || firsts.last() != line)
                firsts << line;
        QStringList expected;
        for (int v = 1; v <= 5; ++v)
            expected << "SETD" + SetdParameter("0", float(v), 1);
        QCOMPARE(firsts, expected);

        const QStringList stepEvents = reported.filter(QRegularExpression("^step "));
        QCOMPARE(stepEvents, (QStringList{"step step=1 cycle=1", "step step=2 cycle=1", "step step=3 cycle=1",
                                          "step step=4 cycle=1", "step step=5 cycle=1"}));
        const QStringList late = reported.filter("step_late");
        QVERIFY2(!late.isEmpty(), qPrintable(reported.join(", ")));
        const qint64 tolerance = StepLateToleranceMs(f.session->TimerGETD().interval());
        for (const QString& e : late) {
            const QRegularExpressionMatch m = QRegularExpression("^step_late step=([2-5]) late_ms=(\\d+)$").match(e);
            QVERIFY2(m.hasMatch(), qPrintable(e));
            QVERIFY(m.captured(2).toLongLong() > tolerance);
        }
        f.shared.events = nullptr;
    }

    void stepValuesAreClampedToTheLimits()
    {
        TabFixture f;
        QVERIFY(f.open());
        const SupplyIdentity& id = f.session->identity();
        f.setSteps({MakeStep(id.upperVoltageLimit + 20, -1, 0, 1, true)}, "1");
        f.startPolling();
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QVERIFY(f.waitIdle(8000));
        const QString expected = "SETD" + SetdParameter("0", id.upperVoltageLimit, 0);
        QVERIFY2(WithoutPolls(f.supply.received()).contains(expected), qPrintable(f.supply.received().join(' ')));
    }

    // "Stop" after a boundary and before the tick that would send its step:
    // the step is never sent, nor anything else but the poll.
    void stopBetweenBoundaryAndTickSendsNothing()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.supply.model().setOutputOn(true);
        QVERIFY(QCoro::waitFor(f.session->ConnectSupply()));
        f.setSteps({MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}, "0");
        QObject::connect(f.runner.get(), &StepRunner::boundaryReached, f.tab, [&](int step, qint64) {
            if (step == 2)
                f.tab->runStopClicked();
        });
        f.startPolling();
        f.supply.clearReceived();
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);
        QVERIFY(f.waitIdle(8000));
        const int stoppedAt = int(f.supply.received().size());
        QTest::qWait(1500);
        QCOMPARE(WithoutPolls(f.supply.received()),
                 (QStringList{"SABC0", "GETS0", "GETS1", "GETS2", "SETD005001000"}));
        QVERIFY(WithoutPolls(f.supply.received().mid(stoppedAt)).isEmpty());
        QVERIFY(f.supply.model().outputOn());
        QVERIFY(!f.runner->stepTimerActive());
    }

    // "Stop" while a step's "SETD" is in flight: no resend, no fall-back,
    // no "SOUT"; and nothing else can end or disable the running program.
    void stopDuringAStepCompletesNothingMore()
    {
        TabFixture f;
        QVERIFY(f.open());
        f.supply.model().setOutputOn(true);
        QVERIFY(QCoro::waitFor(f.session->ConnectSupply()));
        f.setSteps({MakeStep(5, 1, 0, 30, false)}, "0");
        f.startPolling();
        QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop")), Qt::LeftButton);

        // While it runs: re-identification, "Clear Table", "Save To PS" and
        // an opened file leave it alone.
        QVERIFY(QCoro::waitFor(f.session->ConnectSupply()));
        QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        f.tab->clearTableClicked();
        f.tab->saveToSupplyClicked();
        QVERIFY(!f.tab->replaceSteps({}, "1"));
        QCOMPARE(f.cell(0, VoltageColumn)->text(), QString("5.0"));
        QVERIFY(f.tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->isEnabled());
        QCOMPARE(f.tab->runStopCaption(), QString("Stop"));

        f.unanswered = {{"SETD", 2}};
        f.onLine = [&](const QString& line) {
            if (line.startsWith("SETD"))
                QMetaObject::invokeMethod(f.tab, &StepTab::runStopClicked, Qt::QueuedConnection);
        };
        QVERIFY(QTest::qWaitFor([&] { return !f.tab->isRunning(); }, 8000));
        QTest::qWait(800);
        const QStringList lines = WithoutPolls(f.supply.received());
        QCOMPARE(lines.filter("SETD").size(), 1);
        QVERIFY(lines.filter("VOLT").isEmpty());
        QVERIFY(lines.filter("SOUT").isEmpty());
        QVERIFY(f.supply.model().outputOn());
    }

    void savedTableLoadsAgain()
    {
        TabFixture f;
        QVERIFY(f.open(false));
        f.setSteps({MakeStep(5, 1, 0, 3, false), MakeStepRow(2, "0.0", "0.00", "1", "0", OutputOffMarker)}, "1");
        const StepRows saved = f.tab->steps();
        QVERIFY(f.runner->save().ok());
        StepRunner again(f.session, *f.store);
        QVERIFY(again.load());
        QCOMPARE(again.steps().mid(0, 2), saved.mid(0, 2));
        QCOMPARE(again.steps().at(2), MakeStepRow(3, "0.0", "0.00", "", ""));
    }
};

QTEST_MAIN(TestStepsTab)
#include "test_steps_tab.moc"
