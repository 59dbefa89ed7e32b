// The "Wave Form Generator" tab in the console: the waveform program over
// the session, and its tab beside the "A B C Recalls" frame. What a run
// locks is the session's lock state (MainFrm::applyProgramLocks).
#include "single/mainfrm.h"

#include "single/session/single_console.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "single/session/waveform_program.h"
#include "single/tab_table_access.h"
#include "single/waveform/waveform_tab.h"

void MainFrm::wireWaveformTab()
{
    waveformProgram = &model_->waveform();
    waveform = new WaveformTab(*waveformProgram, ui.tabPage[0]);
    ui.waveformHost->addWidget(waveform);
    connect(waveformProgram, &WaveformProgram::activePresetVoltageShown, ui.setpointBoxes[0], &QLineEdit::setText);
    // The waveform file ("KRN_WFG") and printout on Toolbar2.
    ConnectWaveformTable(fileActions, waveform, [this] { return session_->identity().ratedV; });
}
