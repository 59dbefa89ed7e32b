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

#include "app/helpers/busy_cursor.h"
#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "link/command_set.h"
#include "single/output_switch.h"
#include "single/setpoint_rules.h"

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
    connect(ui.Command1, &QPushButton::clicked, this, [this] { launch(Command1_Click()); });
    connect(ui.Command3, &QPushButton::clicked, this, [this] { launch(Command3_Click()); });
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
    const ModeControls controls = ModeControlsFor(mode, Connected);
    const bool boxEnabled[2] = {controls.voltageBoxEnabled && UpperVoltageLimit != 0,
                                controls.currentBoxEnabled && UpperCurrentLimit != 0};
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
    SetpointPending[0] = true;
}

void MainFrm::ToolbarSetCurr_Click()
{
    ui.TextSetVC[1]->setText(SetSetpointText(CurrentSetpoint, ui.TextSetVC[1]->text()));
    SetpointPending[1] = true;
}

// ------------------------------------------------------------- output switch

void MainFrm::ImageOnOff_Click()
{
    // While the step program runs it owns the output.
    if (OutputClickAccepted(runStopCaption()))
        OutputToggleRequested = true;
}

void MainFrm::LcdOutput_Click()
{
    ImageOnOff_Click();
}

// --------------------------------------------------------------- upper limits

void MainFrm::TextUVL_LostFocus()
{
    ui.TextUVL->setText(ValidateUvlText(ui.TextUVL->text(), RatedV));
}

void MainFrm::TextUCL_LostFocus()
{
    ui.TextUCL->setText(ValidateUclText(ui.TextUCL->text(), RatedC));
}

void MainFrm::CmdSetUL_Click()
{
    LimitsApplyRequested = true;
}

QCoro::Task<float> MainFrm::readBackLimit(QString command, float divisor)
{
    co_await link_.WaitSeconds(GovpTiming.pause);
    QString reply = co_await link_.SendCommand(command, QString(), GovpTiming.minLength, GovpTiming.timeout);
    co_await link_.WaitSeconds(GovpTiming.pause);
    if (LimitReplyNeedsResend(reply))
        reply = co_await link_.SendCommand(command, QString(), GovpTiming.minLength, GovpTiming.timeout);
    float value = LimitFromReply(reply, divisor);
    co_await link_.WaitSeconds(GovpTiming.pause);
    if (value == 0) {
        reply = co_await link_.SendCommand(command, QString(), GovpTiming.minLength, GovpAfterZeroTimeout);
        value = LimitFromReply(reply, divisor);
    }
    co_return value;
}

QCoro::Task<void> MainFrm::ApplyUpperLimits()
{
    BusyCursor busy;

    co_await link_.WaitSeconds(SovpTiming.pause);
    const QString uvl = UvlParameter(ui.TextUVL->text());
    QString reply = co_await link_.SendCommand(QStringLiteral("SOVP"), uvl, SovpTiming.minLength, SovpTiming.timeout);
    if (!ReplyHasOk(reply))
        co_await link_.SendCommand(QStringLiteral("SOVP"), uvl, SovpTiming.minLength, SovpTiming.timeout);
    const float readUvl = co_await readBackLimit(QStringLiteral("GOVP"), 100.0f);
    UpperVoltageLimit = ClampReadBackLimit(readUvl, RatedV);

    co_await link_.WaitSeconds(SocpTiming.pause);
    const QString ucl = UclParameter(ui.TextUCL->text());
    reply = co_await link_.SendCommand(QStringLiteral("SOCP"), ucl, SocpTiming.minLength, SocpTiming.timeout);
    if (!ReplyHasOk(reply))
        co_await link_.SendCommand(QStringLiteral("SOCP"), ucl, SocpTiming.minLength, SocpTiming.timeout);
    const float readUcl = co_await readBackLimit(QStringLiteral("GOCP"), 1000.0f);
    UpperCurrentLimit = ClampReadBackLimit(readUcl, RatedC);

    // The boxes show what the supply took, as after identification.
    ui.TextUVL->setText(ShortestText(UpperVoltageLimit) + QLatin1Char('V'));
    ui.TextUCL->setText(ShortestText(UpperCurrentLimit) + QLatin1Char('A'));
    SetPanel(ui, 7, AppliedLimitsPanelText(UpperVoltageLimit, UpperCurrentLimit));
    EnableSetpointControls();
    CheckStepTable();
}

void MainFrm::CheckStepTable()
{
    // Checks the step table's voltages and currents against UpperVoltageLimit
    // and UpperCurrentLimit once the step table exists.
}

// ------------------------------------------------------------ request service

QCoro::Task<bool> MainFrm::ServeRequests()
{
    RequestFlags flags;
    flags.setpointPending[0] = SetpointPending[0];
    flags.setpointPending[1] = SetpointPending[1];
    flags.limitsApplyRequested = LimitsApplyRequested;
    flags.outputToggleRequested = OutputToggleRequested;

    switch (NextRequest(flags)) {
    case PendingRequest::Voltage:
        co_return co_await serveSetpoint(VoltageSetpoint);
    case PendingRequest::Current:
        co_return co_await serveSetpoint(CurrentSetpoint);
    case PendingRequest::Limits:
        // Cleared first: a press during the sequence applies the boxes again.
        LimitsApplyRequested = false;
        co_await ApplyUpperLimits();
        co_return true;
    case PendingRequest::OutputToggle:
        co_await serveOutputToggle();
        co_return false;
    case PendingRequest::None:
        break;
    }
    co_return false;
}

QCoro::Task<bool> MainFrm::serveSetpoint(int index)
{
    const bool voltage = index == VoltageSetpoint;
    const ExchangeTiming& timing = voltage ? VoltSingleTiming : CurrSingleTiming;
    co_await link_.WaitSeconds(timing.pause);
    // Cleared as the box is read: a press during the exchange is served on a
    // later tick with the text it left.
    SetpointPending[index] = false;
    const SetpointSend send = SetpointToSend(index, ui.TextSetVC[index]->text(), PresetIndex, supplyLimits());
    ui.TextSetVC[index]->setText(send.boxText);
    co_await link_.SendCommand(voltage ? QStringLiteral("VOLT") : QStringLiteral("CURR"), send.parameter,
                               timing.minLength, timing.timeout);
    if (voltage)
        co_await UploadPresetTableAfterSetpoint(send.presetCell);
    co_return true;
}

QCoro::Task<void> MainFrm::serveOutputToggle()
{
    SwitchPicture* picture = outputSwitch->ImageOnOff();
    const int image = picture->PictureIndex();
    const OutputToggle toggle = OutputToggleFor(image);
    if (!OutputIsOff(image))
        co_await link_.WaitSeconds(SoutTiming.pause);
    const QString reply =
        co_await link_.SendCommand(QStringLiteral("SOUT"), toggle.parameter, SoutTiming.minLength, SoutTiming.timeout);
    // Without "OK" the request stays and the next tick tries again.
    if (ReplyHasOk(reply)) {
        picture->SetPictureIndex(toggle.imageOnOk);
        picture->setToolTip(toggle.tooltip);
        OutputToggleRequested = false;
    }
    outputSwitch->LcdOutput()->setToolTip(picture->toolTip());
}

QCoro::Task<void> MainFrm::UploadPresetTableAfterSetpoint(QString presetCell)
{
    // Writes presetCell into the active preset's voltage cell of FGrid1(0)
    // (row 1, column PresetIndex + 1) and uploads the preset table
    // (CmdSDLT_Click(0)) once the waveform tables exist.
    Q_UNUSED(presetCell);
    co_return;
}

// ------------------------------------------------------------- range, presets

QCoro::Task<void> MainFrm::Command1_Click()
{
    for (int i = 0; i < 3; ++i)
        if (ui.Optionrange[i]->isChecked())
            RangeIndex = QString::number(i);
    auto guard = co_await link_.exchangeLock().guard();
    if (closing() || unloading_)
        co_return;
    TimerGETD.stop();
    co_await link_.WaitSeconds(SchaTiming.pause);
    const QString parameter = SchaParameter(RangeIndex.toInt());
    const QString reply =
        co_await link_.SendCommand(QStringLiteral("SCHA"), parameter, SchaTiming.minLength, SchaTiming.timeout);
    if (RangeReplyNeedsResend(reply))
        co_await link_.SendCommand(QStringLiteral("SCHA"), parameter, SchaTiming.minLength, SchaResendTimeout);
    // The new range has new ratings: identify the supply again.
    co_await ConnectSupply();
    if (!closing() && !unloading_)
        TimerGETD.start();
}

QCoro::Task<void> MainFrm::Command3_Click()
{
    auto guard = co_await link_.exchangeLock().guard();
    if (closing() || unloading_)
        co_return;
    TimerGETD.stop();
    co_await link_.WaitSeconds(0.2f);
    BusyCursor busy;
    int selected = PresetIndex.toInt();
    for (int i = 0; i < 3; ++i)
        if (ui.OptionABC[i]->isChecked())
            selected = i;
    PresetIndex = QString::number(selected);

    co_await link_.WaitSeconds(SabcTiming.pause);
    const QString parameter = SabcParameter(selected);
    QString reply =
        co_await link_.SendCommand(QStringLiteral("SABC"), parameter, SabcTiming.minLength, SabcTiming.timeout);
    co_await link_.WaitSeconds(SabcTiming.pause);
    if (reply.isEmpty())
        co_await link_.SendCommand(QStringLiteral("SABC"), parameter, SabcTiming.minLength, SabcTiming.timeout);

    for (int i = 0; i < 3; ++i) {
        co_await link_.WaitSeconds(GetsTiming.pause);
        reply = co_await link_.SendCommand(QStringLiteral("GETS"), GetsParameter(i), GetsTiming.minLength,
                                           GetsTiming.timeout);
        co_await link_.WaitSeconds(GetsTiming.pause);
        if (PresetReplyNeedsResend(reply))
            reply = co_await link_.SendCommand(QStringLiteral("GETS"), GetsParameter(i), GetsTiming.minLength,
                                               GetsTiming.timeout);
        const PresetReading preset = PresetFromReply(reply);
        PresetTable[i][0] = preset.voltage;
        PresetTable[i][1] = preset.current;
        if (i == selected) {
            ui.TextSetVC[0]->setText(VoltageBoxText(preset.voltage));
            ui.TextSetVC[1]->setText(CurrentBoxText(preset.current));
        }
    }
    if (!closing() && !unloading_)
        TimerGETD.start();
}
