// The "External Timed Program" tab in the console: the step runner over the
// session and its tab, the locks while a program runs, the output switch it
// drives, and the description and location write-through.
#include "single/mainfrm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "single/output_switch.h"
#include "single/tab_table_access.h"
#include "single/session/setpoint_rules.h"
#include "single/session/single_console.h"
#include "single/steps/description_write_through.h"
#include "single/steps/step_tab.h"

void MainFrm::wireStepTab()
{
    stepRunner = &model_->steps();
    stepTab = new StepTab(*stepRunner, ui.tabPage[2]);
    ui.stepsHost->addWidget(stepTab);
    // The run button lives in the tab; the console reads its caption.
    ui.runStopButton = stepTab->runStopButton();
    stepTab->setSelectedPreset([this] {
        for (int i = 0; i < 3; ++i)
            if (ui.presetButtons[i]->isChecked())
                return i;
        return session_->presetIndex().toInt();
    });
    connect(stepRunner, &StepRunner::panelText, this,
            [this](int panel, const QString& text) { SetPanel(ui, panel, text); });
    // Shown as the operator's toggle does, keeping the highlight.
    connect(stepRunner, &StepRunner::outputSwitched, outputSwitch, &OutputSwitch::showOutputSwitched);
    connect(stepRunner, &StepRunner::runningChanged, this, &MainFrm::stepProgramRunning);
    connect(stepRunner, &StepRunner::stepShown, this, [this](const QString& text) { SetPanel(ui, StepPanel, text); });
    connect(&session_->locks(), &ProgramLocks::changed, this, &MainFrm::applyProgramLocks);

    // The step file ("KRN_ETP") on Toolbar2; no file replaces a running program.
    ConnectStepTable(fileActions, stepTab);

    descriptions = new DescriptionWriteThrough(model_->descriptions(), ui.descriptionBox, ui.locationBox, this);
    descriptions->setRosterKey([this] { return rosterKey(); });
    descriptions->setCurrentTab([this] { return ui.tabs->currentIndex(); });
    connect(descriptions, &DescriptionWriteThrough::panelText, this,
            [this](int panel, const QString& text) { SetPanel(ui, panel, text); });
    connect(ui.tabs, &QTabWidget::currentChanged, this, &MainFrm::showKeptDescription);
}

void MainFrm::applyProgramLocks()
{
    // One place for the controls both programs lock: each is enabled only
    // while no holder locks it, so one program ending never frees what the
    // other still holds.
    const ProgramLocks& locks = session_->locks();
    auto apply = [&locks](QWidget* control, LockedControl role) {
        const QString why = locks.reason(role);
        control->setEnabled(why.isEmpty());
        control->setToolTip(why);
    };
    apply(ui.frameMode, LockedControl::Setpoints);
    apply(ui.recallPresetButton, LockedControl::PresetRecall);
    apply(ui.applyRangeButton, LockedControl::RangeApply);
    apply(ui.applyLinkButton, LockedControl::LinkApply);
    apply(ui.applyLimitsButton, LockedControl::LimitsApply);
    for (QRadioButton* option : ui.presetButtons)
        apply(option, LockedControl::PresetOptions);
}
