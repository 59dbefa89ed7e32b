#pragma once
#include <QWidget>

#include <functional>

#include "single/session/step_runner.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The "External Timed Program" tab, a view of a StepRunner: the step table
// FGridE with its editor TextE, "Clear Table", CmdRS, CmdSS, the cycle box
// TextCycle and the run button CmdRunStop. The runner owns the rows, the
// cycle text and the run; the tab shows them and forwards the operator's
// edits and clicks.
//
// CmdRunStop is enabled exactly when a program runs ("Stop"), or when the
// runner may start one ("Run"); a disabled "Run" says why in its tool tip.
// While a program runs the table is not editable. The step under way is
// marked in the grid.
class StepTab : public QWidget {
    Q_OBJECT
public:
    explicit StepTab(StepRunner& runner, QWidget* parent = nullptr);

    StepRunner& runner() const { return runner_; }

    // --- the runner as the tab's other users see it ---
    bool isRunning() const { return runner_.isRunning(); }
    QString runStopCaption() const;
    const StepRows& steps() const { return runner_.steps(); }
    QString cycleText() const { return runner_.cycleText(); }
    // Replaces the table and the cycle text (an opened step file); refused
    // (false) while a program runs.
    bool replaceSteps(const StepRows& rows, const QString& cycles);

    // The preset recalled when a program starts (the console's selected
    // OptionABC); the session's active preset when not set.
    std::function<int()> selectedPreset;

    // Controls, named as the operator's tests find them.
    QTableWidget* FGridE = nullptr;
    QLineEdit* TextE = nullptr;
    QPushButton* CmdCT = nullptr;
    QPushButton* CmdRS = nullptr;
    QPushButton* CmdSS = nullptr;
    QLineEdit* TextCycle = nullptr;
    QLabel* LabelCycle = nullptr;
    QPushButton* CmdRunStop = nullptr;

    // Handlers.
    void CmdRunStop_Click();
    void CmdCT_Click();
    void CmdSS_Click();
    void CmdRS_Click();
    void FGridE_Click(int row, int column);
    void OpenStepEditor();
    void TextE_KeyUp(int key);
    void TextCycle_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void wireControls();
    void showRows();
    // Colours the steps by the runner's check against the UVL and UCL.
    void showChecks();
    void refreshControls();
    void runningChanged(bool running);
    // Marks row `step` (1-based; 0 for none) as the step under way.
    void showCurrentStep(int step);

    StepRunner& runner_;
    int shownStep_ = 0; // the row marked as under way, 1-based
    int editRow_ = -1;
    int editColumn_ = -1;
};
