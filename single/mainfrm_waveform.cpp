// The "Wave Form Generator" tab in the console: the waveform tab over the
// session beside the "A B C Recalls" frame. What a run locks is the
// session's lock state (MainFrm::applyProgramLocks).
#include "single/mainfrm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "single/tab_table_access.h"
#include "single/steps/step_tab.h"
#include "single/waveform/waveform_tab.h"

void MainFrm::wireWaveformTab()
{
    waveform = new WaveformTab(session_, ui.tabPage[0]);
    ui.waveformHost->addWidget(waveform);
    connect(waveform, &WaveformTab::activePresetVoltageShown, ui.TextSetVC[0], &QLineEdit::setText);
    // The waveform file ("KRN_WFG") and printout on Toolbar2.
    ConnectWaveformTable(fileActions, waveform, [this] { return session_->identity().ratedV; });
}
