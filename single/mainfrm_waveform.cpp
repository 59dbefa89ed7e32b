// The "Wave Form Generator" tab in the console: the waveform tab over the
// session beside the "A B C Recalls" frame, the locks while the supply runs
// a waveform, and the step program's lock on the tab's buttons.
#include "single/mainfrm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "single/log/tab_table_access.h"
#include "single/steps/step_tab.h"
#include "single/waveform/waveform_tab.h"

void MainFrm::wireWaveformTab()
{
    waveform = new WaveformTab(session_, ui.tabPage[0]);
    ui.waveformHost->addWidget(waveform);
    connect(waveform, &WaveformTab::activePresetVoltageShown, ui.TextSetVC[0], &QLineEdit::setText);
    connect(waveform, &WaveformTab::waveformRunningChanged, this, &MainFrm::lockForWaveform);
    connect(this, &MainFrm::stepProgramRunning, waveform, &WaveformTab::setLockedByStepRunner);
    // The waveform file ("KRN_WFG") and printout on Toolbar2.
    ConnectWaveformTable(fileActions, waveform, [this] { return session_->identity().ratedV; });
}

void MainFrm::lockForWaveform(bool running)
{
    // The preset recall, the range, the link and the limits, and the step
    // program, stay as they are while the supply runs the waveform.
    ui.Command3->setEnabled(!running);
    ui.Command1->setEnabled(!running);
    ui.CmdSetPS_IP->setEnabled(!running);
    ui.CmdSetUL->setEnabled(!running);
    for (QRadioButton* option : ui.OptionABC)
        option->setEnabled(!running);
    stepTab->setWaveformRunning(running);
}
