// The "External Timed Program" tab in the console: the step tab over the
// session, the locks while a program runs, the output switch it drives, and
// the description and location write-through.
#include "single/mainfrm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "single/log/tab_table_access.h"
#include "single/setpoint_rules.h"
#include "single/steps/description_write_through.h"
#include "single/steps/step_tab.h"

void MainFrm::wireStepTab()
{
    stepTab = new StepTab(session_, store_, ui.tabPage[2]);
    ui.stepsHost->addWidget(stepTab);
    // The run button lives in the tab; the console reads its caption.
    ui.CmdRunStop = stepTab->CmdRunStop;
    stepTab->selectedPreset = [this] {
        for (int i = 0; i < 3; ++i)
            if (ui.OptionABC[i]->isChecked())
                return i;
        return session_->PresetIndex.toInt();
    };
    stepTab->outputShownOn = [this] { return !OutputIsOff(outputPicture()); };
    connect(stepTab, &StepTab::panelText, this, [this](int panel, const QString& text) { SetPanel(ui, panel, text); });
    connect(stepTab, &StepTab::outputSwitched, this, [this](bool on) {
        // Shown as the operator's toggle does, keeping the highlight.
        if (OutputIsOff(outputPicture()) != on)
            return;
        const OutputToggle toggle = OutputToggleFor(outputPicture());
        setOutputPicture(toggle.imageOnOk, toggle.tooltip);
    });
    connect(stepTab, &StepTab::runningChanged, this, &MainFrm::lockForStepProgram);

    // The step file ("KRN_ETP") on Toolbar2; no file replaces a running program.
    ConnectStepTable(fileActions, stepTab);

    descriptions = new DescriptionWriteThrough(store_, ui.TextDescrption, ui.TextLocation, this);
    descriptions->address = [this] { return ui.CmbAddr->currentText(); };
    descriptions->currentTab = [this] { return ui.Tab1->currentIndex(); };
    connect(descriptions, &DescriptionWriteThrough::panelText, this,
            [this](int panel, const QString& text) { SetPanel(ui, panel, text); });
    connect(descriptions, &DescriptionWriteThrough::written, this, [this](const QString& field, const QString& text) {
        if (field == QLatin1String("DescriptionW"))
            DescriptionW = text;
        else if (field == QLatin1String("DescriptionE"))
            DescriptionE = text;
        else if (field == QLatin1String("DescriptionL"))
            DescriptionL = text;
    });
}

void MainFrm::lockForStepProgram(bool running)
{
    // Frame6 (the setpoints), the preset recall, the range, the link and the
    // limits stay as the program left them until it ends.
    ui.frameMode->setEnabled(!running);
    ui.Command3->setEnabled(!running);
    ui.Command1->setEnabled(!running);
    ui.CmdSetPS_IP->setEnabled(!running);
    ui.CmdSetUL->setEnabled(!running);
    // The waveform tab locks CmdSDLT(0), CmdSDLT(1) and CmdRunStopSWT on this.
    emit stepProgramRunning(running);
}
