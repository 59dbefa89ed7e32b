// The operator's controls that change what the supply does: the setpoint
// boxes and their mode, the output switch, the upper limits, the range and the
// preset recall. Setpoints, output and limits only raise request flags; the
// poll tick serves them (ServeRequests) so that one exchange is in flight at a
// time. Range change and preset recall run their own sequence with the poll
// timer stopped.
#include "single/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "ui/busy_cursor.h"
#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "link/command_set.h"
#include "single/output_switch.h"
#include "single/session/setpoint_rules.h"

namespace {

// Selects the whole text once the focus change has settled: a mouse press
// that gave the focus would otherwise place the cursor over the selection.
void selectAllLater(QLineEdit* box)
{
    QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
}

} // namespace

void MainFrm::wireRequestControls()
{
    for (int i = 0; i < 2; ++i) {
        connect(ui.OptModeVC[i], &QRadioButton::clicked, this, [this, i] { OptModeVC_Click(i); });
        ui.TextSetVC[i]->installEventFilter(this);
    }
    connect(ui.actSetVolt, &QAction::triggered, this, &MainFrm::ToolbarSetVolt_Click);
    connect(ui.actSetCurr, &QAction::triggered, this, &MainFrm::ToolbarSetCurr_Click);
    connect(outputSwitch, &OutputSwitch::clicked, this, &MainFrm::ImageOnOff_Click);
    outputSwitch->LcdOutput()->installEventFilter(this);
    ui.TextUVL->installEventFilter(this);
    ui.TextUCL->installEventFilter(this);
    connect(ui.CmdSetUL, &QPushButton::clicked, this, &MainFrm::CmdSetUL_Click);
    connect(ui.Command1, &QPushButton::clicked, this, &MainFrm::Command1_Click);
    connect(ui.Command3, &QPushButton::clicked, this, &MainFrm::Command3_Click);
    EnableSetpointControls();
}

bool MainFrm::requestControlEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    for (int i = 0; i < 2; ++i) {
        if (watched != ui.TextSetVC[i])
            continue;
        if (type == QEvent::FocusIn)
            TextSetVC_GotFocus(i);
        else if (type == QEvent::FocusOut)
            TextSetVC_LostFocus(i);
        else if (type == QEvent::KeyRelease)
            TextSetVC_KeyUp(i, static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    if (watched == ui.TextUVL || watched == ui.TextUCL) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (type == QEvent::FocusIn)
            selectAllLater(box);
        else if (type == QEvent::FocusOut)
            watched == ui.TextUVL ? TextUVL_LostFocus() : TextUCL_LostFocus();
        return false;
    }
    if (watched == outputSwitch->LcdOutput() && type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && outputSwitch->LcdOutput()->rect().contains(mouse->position().toPoint()))
            LcdOutput_Click();
    }
    return false;
}

// ---------------------------------------------------------------- mode frame

void MainFrm::OptModeVC_Click(int index)
{
    ui.OptModeVC[index]->setChecked(true);
    EnableSetpointControls();
}

void MainFrm::EnableSetpointControls()
{
    const int mode = dialMode();
    const SupplyIdentity& id = identity();
    const ModeControls controls = ModeControlsFor(mode, id.connected);
    const bool boxEnabled[2] = {controls.voltageBoxEnabled && id.upperVoltageLimit != 0,
                                controls.currentBoxEnabled && id.upperCurrentLimit != 0};
    for (int i = 0; i < 2; ++i) {
        ui.TextSetVC[i]->setEnabled(boxEnabled[i]);
        // The box of the other mode takes the window's background colour.
        QPalette palette = QApplication::palette(ui.TextSetVC[i]);
        if (i != mode)
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        ui.TextSetVC[i]->setPalette(palette);
    }
    ui.actSetVolt->setEnabled(controls.setVoltEnabled);
    ui.actSetCurr->setEnabled(controls.setCurrEnabled);
    PC->setEnabled(boxEnabled[mode]);
}

void MainFrm::TextSetVC_GotFocus(int index)
{
    selectAllLater(ui.TextSetVC[index]);
}

void MainFrm::TextSetVC_KeyUp(int index, int keyCode)
{
    if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    if (index == VoltageSetpoint)
        ToolbarSetVolt_Click();
    else
        ToolbarSetCurr_Click();
}

void MainFrm::TextSetVC_LostFocus(int index)
{
    QLineEdit* box = ui.TextSetVC[index];
    box->setText(ValidateSetpointText(index, box->text(), supplyLimits()));
}

void MainFrm::ToolbarSetVolt_Click()
{
    ui.TextSetVC[0]->setText(SetSetpointText(VoltageSetpoint, ui.TextSetVC[0]->text()));
    session_->requests.setpointPending[0] = true;
}

void MainFrm::ToolbarSetCurr_Click()
{
    ui.TextSetVC[1]->setText(SetSetpointText(CurrentSetpoint, ui.TextSetVC[1]->text()));
    session_->requests.setpointPending[1] = true;
}

// ------------------------------------------------------------- output switch

void MainFrm::ImageOnOff_Click()
{
    // While the step program runs it owns the output.
    if (OutputClickAccepted(runStopCaption()))
        session_->requests.outputToggleRequested = true;
}

void MainFrm::LcdOutput_Click()
{
    ImageOnOff_Click();
}

// --------------------------------------------------------------- upper limits

void MainFrm::TextUVL_LostFocus()
{
    ui.TextUVL->setText(ValidateUvlText(ui.TextUVL->text(), identity().ratedV));
}

void MainFrm::TextUCL_LostFocus()
{
    ui.TextUCL->setText(ValidateUclText(ui.TextUCL->text(), identity().ratedC));
}

void MainFrm::CmdSetUL_Click()
{
    if (session_->locks().locked(LockedControl::LimitsApply))
        return;
    session_->requests.limitsApplyRequested = true;
}

void MainFrm::showAppliedLimits()
{
    const SupplyIdentity& id = identity();
    SetPanel(ui, 7, AppliedLimitsPanelText(id.upperVoltageLimit, id.upperCurrentLimit));
    EnableSetpointControls();
}

// ------------------------------------------------------------- range, presets

void MainFrm::Command1_Click()
{
    int range = identity().rangeIndex.toInt();
    for (int i = 0; i < 3; ++i)
        if (ui.Optionrange[i]->isChecked())
            range = i;
    if (unloading_ || session_->locks().locked(LockedControl::RangeApply))
        return;
    session_->launch(session_->ChangeRange(range));
}

void MainFrm::Command3_Click()
{
    int selected = session_->PresetIndex.toInt();
    for (int i = 0; i < 3; ++i)
        if (ui.OptionABC[i]->isChecked())
            selected = i;
    if (unloading_ || session_->locks().locked(LockedControl::PresetRecall))
        return;
    session_->launch(session_->RecallPreset(selected, LockedControl::PresetRecall));
}
