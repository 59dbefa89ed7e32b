// The operator's controls that change what the supply does: the setpoint
// boxes and their mode, the output switch, the upper limits, the range and the
// preset recall. Setpoints, output and limits become session requests that
// carry the typed values; the poll tick serves them so that one exchange is in
// flight at a time. Range change and preset recall run their own session
// sequence with the poll timer stopped.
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
        connect(ui.setpointModeButtons[i], &QRadioButton::clicked, this, [this, i] { chooseSetpointMode(i); });
        ui.setpointBoxes[i]->installEventFilter(this);
    }
    connect(ui.setVoltageAction, &QAction::triggered, this, &MainFrm::setVoltageClicked);
    connect(ui.setCurrentAction, &QAction::triggered, this, &MainFrm::setCurrentClicked);
    connect(outputSwitch, &OutputSwitch::clicked, this, &MainFrm::outputSwitchClicked);
    outputSwitch->label()->installEventFilter(this);
    ui.voltageLimitBox->installEventFilter(this);
    ui.currentLimitBox->installEventFilter(this);
    connect(ui.applyLimitsButton, &QPushButton::clicked, this, &MainFrm::applyLimitsClicked);
    connect(ui.applyRangeButton, &QPushButton::clicked, this, &MainFrm::applyRangeClicked);
    connect(ui.recallPresetButton, &QPushButton::clicked, this, &MainFrm::recallPresetClicked);
    enableSetpointControls();
}

bool MainFrm::requestControlEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    for (int i = 0; i < 2; ++i) {
        if (watched != ui.setpointBoxes[i])
            continue;
        if (type == QEvent::FocusIn)
            setpointBoxFocused(i);
        else if (type == QEvent::FocusOut)
            setpointBoxLeft(i);
        else if (type == QEvent::KeyRelease)
            setpointBoxKeyReleased(i, static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    if (watched == ui.voltageLimitBox || watched == ui.currentLimitBox) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (type == QEvent::FocusIn)
            selectAllLater(box);
        else if (type == QEvent::FocusOut)
            watched == ui.voltageLimitBox ? voltageLimitBoxLeft() : currentLimitBoxLeft();
        return false;
    }
    if (watched == outputSwitch->label() && type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && outputSwitch->label()->rect().contains(mouse->position().toPoint()))
            outputSwitchClicked();
    }
    return false;
}

// ---------------------------------------------------------------- mode frame

void MainFrm::chooseSetpointMode(int index)
{
    ui.setpointModeButtons[index]->setChecked(true);
    enableSetpointControls();
}

void MainFrm::enableSetpointControls()
{
    const int mode = dialMode();
    const SupplyIdentity& id = identity();
    const ModeControls controls = ModeControlsFor(mode, id.connected);
    const bool boxEnabled[2] = {controls.voltageBoxEnabled && id.upperVoltageLimit != 0,
                                controls.currentBoxEnabled && id.upperCurrentLimit != 0};
    for (int i = 0; i < 2; ++i) {
        ui.setpointBoxes[i]->setEnabled(boxEnabled[i]);
        // The box of the other mode takes the window's background colour.
        QPalette palette = QApplication::palette(ui.setpointBoxes[i]);
        if (i != mode)
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        ui.setpointBoxes[i]->setPalette(palette);
    }
    ui.setVoltageAction->setEnabled(controls.setVoltEnabled);
    ui.setCurrentAction->setEnabled(controls.setCurrEnabled);
    setpointDial->setEnabled(boxEnabled[mode]);
}

void MainFrm::setpointBoxFocused(int index)
{
    selectAllLater(ui.setpointBoxes[index]);
}

void MainFrm::setpointBoxKeyReleased(int index, int keyCode)
{
    if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    if (index == VoltageSetpoint)
        setVoltageClicked();
    else
        setCurrentClicked();
}

void MainFrm::setpointBoxLeft(int index)
{
    QLineEdit* box = ui.setpointBoxes[index];
    box->setText(ValidateSetpointText(index, box->text(), supplyLimits()));
}

void MainFrm::setVoltageClicked()
{
    // The session shows the text in the box (setpointTextShown).
    session_->requestSetpoint(VoltageSetpoint, SetSetpointText(VoltageSetpoint, ui.setpointBoxes[0]->text()));
}

void MainFrm::setCurrentClicked()
{
    session_->requestSetpoint(CurrentSetpoint, SetSetpointText(CurrentSetpoint, ui.setpointBoxes[1]->text()));
}

// ------------------------------------------------------------- output switch

void MainFrm::outputSwitchClicked()
{
    session_->requestOutputToggle();
}

// --------------------------------------------------------------- upper limits

void MainFrm::voltageLimitBoxLeft()
{
    ui.voltageLimitBox->setText(ValidateUvlText(ui.voltageLimitBox->text(), identity().ratedV));
}

void MainFrm::currentLimitBoxLeft()
{
    ui.currentLimitBox->setText(ValidateUclText(ui.currentLimitBox->text(), identity().ratedC));
}

void MainFrm::applyLimitsClicked()
{
    session_->requestLimits(ui.voltageLimitBox->text(), ui.currentLimitBox->text());
}

void MainFrm::showAppliedLimits()
{
    const SupplyIdentity& id = identity();
    SetPanel(ui, 7, AppliedLimitsPanelText(id.upperVoltageLimit, id.upperCurrentLimit));
    enableSetpointControls();
}

// ------------------------------------------------------------- range, presets

void MainFrm::applyRangeClicked()
{
    int range = identity().rangeIndex.toInt();
    for (int i = 0; i < 3; ++i)
        if (ui.rangeButtons[i]->isChecked())
            range = i;
    if (unloading_ || session_->locks().locked(LockedControl::RangeApply))
        return;
    session_->launch(session_->ChangeRange(range));
}

void MainFrm::recallPresetClicked()
{
    int selected = session_->presetIndex().toInt();
    for (int i = 0; i < 3; ++i)
        if (ui.presetButtons[i]->isChecked())
            selected = i;
    if (unloading_ || session_->locks().locked(LockedControl::PresetRecall))
        return;
    session_->launch(session_->RecallPreset(selected, LockedControl::PresetRecall));
}
