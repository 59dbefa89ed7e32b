#pragma once
#include <QWidget>

#include <functional>
#include <utility>

#include "single/session/step_runner.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The "External Timed Program" tab, a view of a StepRunner: the step table
// stepGrid with its editor stepCellEditor, "Clear Table", "Read Fro PS"
// (readFromSupplyButton), "Save To PS" (saveToSupplyButton), the cycle box
// cycleBox and the run button runStopButton. The runner owns the rows, the
// cycle text and the run; the tab shows them and forwards the operator's
// edits and clicks.
//
// runStopButton is enabled exactly when a program runs ("Stop"), or when the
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
    void setSelectedPreset(std::function<int()> selected) { selectedPreset_ = std::move(selected); }
    // The run button CmdRunStop (the console shows its caption).
    QPushButton* runStopButton() const { return runStopButton_; }

    // Handlers.
    void runStopClicked();
    void clearTableClicked();
    void saveToSupplyClicked();
    void readFromSupplyClicked();
    void stepCellClicked(int row, int column);
    void openStepEditor();
    void stepEditorKeyReleased(int key);
    void cycleBoxLeft();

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
    QTableWidget* stepGrid = nullptr;
    QLineEdit* stepCellEditor = nullptr;
    QPushButton* clearTableButton = nullptr;
    QPushButton* readFromSupplyButton = nullptr;
    QPushButton* saveToSupplyButton = nullptr;
    QLineEdit* cycleBox = nullptr;
    QLabel* cycleLabel = nullptr;
    QPushButton* runStopButton_ = nullptr;
    std::function<int()> selectedPreset_;
};
