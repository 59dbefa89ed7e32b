#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "single/steps/apply_step.h"
#include "single/steps/step_schedule.h"
#include "single/steps/step_table.h"
#include "single/session/supply_session.h"
#include "store/sql.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Store;

// The "External Timed Program" tab: the step table FGridE with its editor
// TextE, "Clear Table", CmdRS, CmdSS, the cycle box TextCycle and the run
// button CmdRunStop; and the runner, which marks step boundaries with the
// one-shot timer TimerE and hands each step to the session's poll tick
// (applyPendingStep), after the requests and before "GETD".
//
// CmdRunStop is enabled exactly when a program runs ("Stop"), or when a
// supply is identified, no waveform runs or is starting and step 1 has a
// time above 0 ("Run"); a disabled "Run" says why in its tool tip. While a
// program runs nothing but "Stop" and the program's own end can stop it,
// and the table is neither edited, cleared nor replaced. The step under way
// is marked in the grid and told by stepShown() ("Step: 3/5").
class StepTab : public QWidget, public PollTickParticipant {
    Q_OBJECT
public:
    StepTab(SessionPtr session, Store& store, QWidget* parent = nullptr);
    ~StepTab() override;

    // --- persistence (console load and unload) ---
    // Loads E_ into the grid (20 records added when empty). When E_ cannot
    // be read the grid keeps only its title row; false then.
    bool loadSteps();
    // Saves the grid into E_ in one transaction; on failure E_ keeps its
    // rows. Nothing is written when nothing was loaded.
    StoreResult saveSteps();

    // --- state ---
    bool isRunning() const { return running_; }
    QString runStopCaption() const;

    // --- the table, for the step file and printing ---
    const StepRows& steps() const { return rows_; }
    QString cycleText() const;
    // Replaces the table and the cycle text (an opened step file); refused
    // (false) while a program runs.
    bool replaceSteps(const StepRows& rows, const QString& cycles);

    // --- other tabs ---
    // A waveform's start and run lock the table and CmdRunStop through the
    // session's locks; the program holds LockHolder::StepProgram while it
    // runs. The preset recalled when a program starts (the selected OptionABC);
    // the session's PresetIndex when not set.
    std::function<int()> selectedPreset;
    // Whether the output switch shows "on"; the session's last known output
    // state when not set.
    std::function<bool()> outputShownOn;

    // Colours the steps against the session's UVL and UCL.
    void CheckStepTable();

    // PollTickParticipant: applies the pending step, if any.
    QCoro::Task<void> applyPendingStep() override;

    // Controls, named as the operator's tests find them.
    QTableWidget* FGridE = nullptr;
    QLineEdit* TextE = nullptr;
    QPushButton* CmdCT = nullptr;
    QPushButton* CmdRS = nullptr;
    QPushButton* CmdSS = nullptr;
    QLineEdit* TextCycle = nullptr;
    QLabel* LabelCycle = nullptr;
    QPushButton* CmdRunStop = nullptr;
    QTimer TimerE;

    // Handlers.
    void CmdRunStop_Click();
    void CmdCT_Click();
    void CmdSS_Click();
    void CmdRS_Click();
    void FGridE_Click(int row, int column);
    void OpenStepEditor();
    void TextE_KeyUp(int key);
    void TextCycle_LostFocus();
    void TimerE_Timer();

signals:
    // A program started (true) or ended (false): the console locks or
    // unlocks Frame6, CmdSDLT(0), CmdSDLT(1), CmdRunStopSWT, Command3,
    // Command1, CmdSetPS_IP and CmdSetUL.
    void runningChanged(bool running);
    // Status bar panel text ("Description: (Running Cycles:n)" on panel 3).
    void panelText(int panel, const QString& text);
    // A step's "SOUT" was answered "OK": show the new output state as the
    // operator's toggle does.
    void outputSwitched(bool on);
    // A step boundary came, lateMs after its deadline.
    void boundaryReached(int step, qint64 lateMs);
    // The step under way, for the status bar ("Step: 3/5"); empty text when
    // no program runs.
    void stepShown(const QString& text);
    // A step's exchanges have finished.
    void stepApplied(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend QCoro::Task<void> RunPendingStep(SessionPtr session, StepCommand command, int step,
                                            std::shared_ptr<StepRunToken> token, QPointer<StepTab> tab);
    friend QCoro::Task<void> RecallBeforeFirstStep(SessionPtr session, int preset,
                                                   std::shared_ptr<StepRunToken> token, QPointer<StepTab> tab);
    void buildControls();
    void wireControls();
    void showRows();
    void showRow(int row);
    void refreshControls();
    bool mayStart() const;
    void startRun();
    void beginSchedule();
    void stopRun();
    void stepFinished(int step, const StepCommand& command, const StepResult& result);
    // Reports a step as it goes out (and its lateness) to the bench events.
    void reportStep(const PendingStep& step);
    // Marks row `step` (1-based; 0 for none) as the step under way.
    void showCurrentStep(int step);
    QString runDisabledReason() const;

    SessionPtr session_;
    Store& store_;
    StepRows rows_;
    bool loaded_ = false;
    bool running_ = false;
    int shownStep_ = 0; // the row marked as under way, 1-based
    int editRow_ = -1;
    int editColumn_ = -1;
    StepSchedule schedule_;
    StepRows runRows_; // the table as it was when the program started
    int runCycles_ = 0;
    QElapsedTimer clock_;
    std::shared_ptr<StepRunToken> token_;
};
