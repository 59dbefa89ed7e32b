#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include "single/session/apply_step.h"
#include "single/session/step_schedule.h"
#include "single/session/step_table.h"
#include "single/session/supply_session.h"
#include "store/sql.h"

class Store;

// The external timed program over a supply session, without widgets: the
// step rows and the cycle text, their load from and save to the store's
// table E_, the edits the step grid forwards, and the run itself.
//
// A run recalls the chosen preset, then marks step boundaries with the
// one-shot step timer (StepSchedule) and hands each step to the session's
// poll tick (applyPendingStep), after the requests and before "GETD". Late
// steps are still applied, in order, and reported to the bench events as
// "step" and "step_late". While it runs it holds LockHolder::StepProgram;
// nothing but stop() and the program's own end stops it, and the table is
// neither edited, cleared nor replaced.
//
// Usable without a window: load(), start(preset), stop(), isRunning() and
// the signals are all a headless runner needs.
class StepRunner : public QObject, public PollTickParticipant {
    Q_OBJECT
public:
    // Passed to start(): recall the session's active preset (PresetIndex).
    static constexpr int ActivePreset = -1;

    StepRunner(SessionPtr session, Store& store, QObject* parent = nullptr);
    ~StepRunner() override;

    SupplySession& session() const { return *session_; }

    // --- persistence ---
    // Loads E_ (20 records added when empty). When E_ cannot be read the
    // table is empty; false then.
    bool load();
    // Saves the rows into E_ in one transaction; on failure E_ keeps its
    // rows. Nothing is written when nothing was loaded.
    StoreResult save();

    // --- the table ---
    const StepRows& steps() const { return rows_; }
    // The cycle box's text as typed; finishCycleText() makes it a count.
    QString cycleText() const { return cycleText_; }
    // The cycle count a run would take from the text (0 = endless).
    int cycles() const { return CycleCount(cycleText_); }
    // The limit check of the steps against the session's UVL and UCL.
    QList<StepRowCheck> checks() const;
    // Replaces the table (at most 20 rows, renumbered) and the cycle text
    // (an opened step file); refused (false) while a program runs.
    bool replaceSteps(const StepRows& rows, const QString& cycles);

    // --- edits (all refused while a program runs) ---
    // The text typed into the editor of a voltage, current, minute or
    // second cell: the cell gets its live formatting; the returned edit says
    // how the editor's text must change. Nothing happens (nullopt) for a
    // cell out of range.
    std::optional<StepEdit> editCell(int row, int column, const QString& editorText);
    // Gives a step row its output marker, or takes a non-step's away.
    void ensureOutputMarker(int row);
    // A click in the Output column of `row`.
    void toggleOutput(int row);
    // "Clear Table": the cells of every row emptied.
    void clear();
    // The cycle box's text as typed (kept as is), then as it is left.
    void setCycleText(const QString& text);
    void finishCycleText();

    // --- the run ---
    bool isRunning() const { return running_; }
    // Why a run may not start now (empty when it may): no supply, a lock
    // held by another program, or step 1 without time.
    QString runDisabledReason() const;
    // Starts the program: `presetToRecall` (0..2, or ActivePreset) is
    // recalled first, then step 1 begins. False when it may not start.
    bool start(int presetToRecall);
    // Stops the program. Nothing is sent: the supply keeps its last
    // setpoints and output.
    void stop();
    // The step under way (1-based; 0 when none) and the program's steps.
    int currentStep() const { return currentStep_; }
    int stepCount() const { return schedule_.stepCount(); }

    // PollTickParticipant: applies the pending step, if any.
    QCoro::Task<void> applyPendingStep() override;

    // The one-shot timer marking step boundaries is running.
    bool stepTimerActive() const { return stepTimer_.isActive(); }

signals:
    // The rows changed (loaded, edited, cleared or replaced).
    void stepsChanged();
    // The cycle text changed (finished, replaced or taken by a run).
    void cycleTextChanged(const QString& text);
    // The session's limits may have changed: checks() may differ.
    void limitsChanged();
    // What runDisabledReason() depends on may have changed (identification,
    // the program locks).
    void availabilityChanged();
    // A program started (true) or ended (false).
    void runningChanged(bool running);
    // The program ran to its end (after runningChanged(false)).
    void finished();
    // Status bar panel text ("Description: (Running Cycles:n)" on panel 3).
    void panelText(int panel, const QString& text);
    // A step's "SOUT" was answered "OK": the output is now on (true) or off.
    void outputSwitched(bool on);
    // A step boundary came, lateMs after its deadline.
    void boundaryReached(int step, qint64 lateMs);
    // The step under way changed (1-based; 0 when the program ended).
    void currentStepChanged(int step);
    // The step under way, for the status bar ("Step: 3/5"); empty text when
    // no program runs.
    void stepShown(const QString& text);
    // A step's exchanges have finished.
    void stepApplied(int step);

private:
    friend QCoro::Task<void> RunPendingStep(SessionPtr session, StepCommand command, int step,
                                            std::shared_ptr<StepRunToken> token, QPointer<StepRunner> runner);
    friend QCoro::Task<void> RecallBeforeFirstStep(SessionPtr session, int preset,
                                                   std::shared_ptr<StepRunToken> token, QPointer<StepRunner> runner);
    bool editable(int row) const;
    void beginSchedule();
    void timerFired();
    void stepFinished(int step, const StepCommand& command, const StepResult& result);
    // Reports a step as it goes out (and its lateness) to the bench events.
    void reportStep(const PendingStep& step);
    void setCurrentStep(int step);

    SessionPtr session_;
    Store& store_;
    StepRows rows_;
    QString cycleText_ = QStringLiteral("1");
    bool loaded_ = false;
    bool running_ = false;
    int currentStep_ = 0;
    StepSchedule schedule_;
    QTimer stepTimer_; // one-shot, marks the step boundaries
    StepRows runRows_; // the table as it was when the program started
    int runCycles_ = 0;
    QElapsedTimer clock_;
    std::shared_ptr<StepRunToken> token_;
};
