#include "single/steps/step_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/bench_events.h"
#include "single/steps/output_marker_pictures.h"
#include "single/steps/step_table_store.h"
#include "store/shared_state.h"
#include "store/store.h"

namespace {

constexpr int TwipsPerPixel = 15;

// The step exchanges over the console's session.
class SessionStepLink : public StepLink {
public:
    explicit SessionStepLink(SessionPtr session) : session_(std::move(session)) {}
    QCoro::Task<QString> Exchange(QString command, QString parameter, ExchangeTiming timing) override
    {
        return session_->Exchange(command, parameter, timing);
    }
    QCoro::Task<void> WaitSeconds(float seconds) override { return session_->WaitSeconds(seconds); }

private:
    SessionPtr session_;
};

QCoro::Task<void> NoStep()
{
    co_return;
}

// Selects the whole text once the focus change has settled.
void SelectAllLater(QLineEdit* box)
{
    QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
}

} // namespace

// The pending step's exchanges, holding the session; the tab hears of the
// result only while it still exists.
QCoro::Task<void> RunPendingStep(SessionPtr session, StepCommand command, int step,
                                 std::shared_ptr<StepRunToken> token, QPointer<StepTab> tab)
{
    const StepResult result = co_await ApplyStep(std::make_shared<SessionStepLink>(session), command, token);
    SupplyIdentity& id = session->identity();
    const int preset = command.presetIndex.toInt();
    if (result.setpointsTaken && preset >= 0 && preset <= 2) {
        id.presetTable[preset][0] = command.volts;
        id.presetTable[preset][1] = command.amps;
    }
    if (result.outputSwitched)
        id.outputOn = command.outputOn;
    if (tab)
        tab->stepFinished(step, command, result);
}

// The preset recall at the start of a program; the steps' clock starts
// once it is done, so step 1 gets its whole time.
QCoro::Task<void> RecallBeforeFirstStep(SessionPtr session, int preset, std::shared_ptr<StepRunToken> token,
                                        QPointer<StepTab> tab)
{
    co_await session->RecallPreset(preset);
    if (tab && !token->stopped)
        tab->beginSchedule();
}

StepTab::StepTab(SessionPtr session, Store& store, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), store_(store)
{
    setObjectName(QStringLiteral("StepTab"));
    clock_.start();
    TimerE.setSingleShot(true);
    TimerE.setTimerType(Qt::PreciseTimer);
    buildControls();
    wireControls();
    session_->addParticipant(this, this);
    refreshControls();
}

StepTab::~StepTab()
{
    // A step under way sends nothing more once the tab has gone.
    if (token_)
        token_->stopped = true;
}

void StepTab::buildControls()
{
    auto* column = new QVBoxLayout(this);
    FGridE = new QTableWidget(0, StepColumnCount, this);
    FGridE->setObjectName(QStringLiteral("FGridE"));
    FGridE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGridE->setSelectionMode(QAbstractItemView::SingleSelection);
    FGridE->verticalHeader()->hide();
    QStringList titles;
    for (int c = 0; c < StepColumnCount; ++c) {
        titles << StepColumnTitle(c);
        FGridE->setColumnWidth(c, StepColumnTwips(c) / TwipsPerPixel);
    }
    FGridE->setHorizontalHeaderLabels(titles);
    FGridE->setItemDelegateForColumn(OutputColumn, new OutputMarkerDelegate(FGridE));
    column->addWidget(FGridE, 1);

    TextE = new QLineEdit(FGridE->viewport());
    TextE->setObjectName(QStringLiteral("TextE"));
    TextE->setAlignment(Qt::AlignCenter);
    TextE->setFrame(false);
    TextE->hide();

    auto* buttons = new QHBoxLayout;
    CmdCT = new QPushButton(QStringLiteral("Clear Table"), this);
    CmdCT->setObjectName(QStringLiteral("CmdCT"));
    CmdRS = new QPushButton(QStringLiteral("Read Fro PS"), this);
    CmdRS->setObjectName(QStringLiteral("CmdRS"));
    CmdSS = new QPushButton(QStringLiteral("Save To PS"), this);
    CmdSS->setObjectName(QStringLiteral("CmdSS"));
    buttons->addWidget(CmdCT);
    buttons->addWidget(CmdRS);
    buttons->addWidget(CmdSS);
    buttons->addStretch(1);
    LabelCycle = new QLabel(QStringLiteral("Running Cycle :"), this);
    LabelCycle->setObjectName(QStringLiteral("LabelCycle"));
    TextCycle = new QLineEdit(QStringLiteral("1"), this);
    TextCycle->setObjectName(QStringLiteral("TextCycle"));
    TextCycle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TextCycle->setMaximumWidth(60);
    CmdRunStop = new QPushButton(QStringLiteral("Run"), this);
    CmdRunStop->setObjectName(QStringLiteral("CmdRunStop"));
    buttons->addWidget(LabelCycle);
    buttons->addWidget(TextCycle);
    buttons->addWidget(CmdRunStop);
    column->addLayout(buttons);
}

void StepTab::wireControls()
{
    connect(FGridE, &QTableWidget::cellClicked, this, &StepTab::FGridE_Click);
    connect(CmdRunStop, &QPushButton::clicked, this, &StepTab::CmdRunStop_Click);
    connect(CmdCT, &QPushButton::clicked, this, &StepTab::CmdCT_Click);
    connect(CmdSS, &QPushButton::clicked, this, &StepTab::CmdSS_Click);
    connect(CmdRS, &QPushButton::clicked, this, &StepTab::CmdRS_Click);
    connect(&TimerE, &QTimer::timeout, this, &StepTab::TimerE_Timer);
    TextE->installEventFilter(this);
    TextCycle->installEventFilter(this);
    connect(session_.get(), &SupplySession::identified, this, [this] {
        CheckStepTable();
        refreshControls();
    });
    connect(session_.get(), &SupplySession::limitsApplied, this, &StepTab::CheckStepTable);
    connect(&session_->locks(), &ProgramLocks::changed, this, &StepTab::refreshControls);
}

bool StepTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TextE) {
        if (event->type() == QEvent::KeyRelease)
            TextE_KeyUp(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::FocusOut)
            TextE->hide();
    } else if (watched == TextCycle) {
        if (event->type() == QEvent::FocusIn)
            SelectAllLater(TextCycle);
        else if (event->type() == QEvent::FocusOut)
            TextCycle_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void StepTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshControls();
}

// ------------------------------------------------------------- persistence

bool StepTab::loadSteps()
{
    const std::optional<StepRows> rows = LoadStepTable(store_.db());
    loaded_ = rows.has_value();
    rows_ = loaded_ ? *rows : StepRows();
    showRows();
    CheckStepTable();
    refreshControls();
    return loaded_;
}

StoreResult StepTab::saveSteps()
{
    if (!loaded_)
        return {};
    return SaveStepTable(store_.db(), rows_);
}

QString StepTab::runStopCaption() const
{
    return CmdRunStop->text();
}

QString StepTab::cycleText() const
{
    return TextCycle->text();
}

bool StepTab::replaceSteps(const StepRows& rows, const QString& cycles)
{
    if (running_)
        return false;
    TextE->hide();
    rows_ = rows.mid(0, StepRowCount);
    for (int r = 0; r < rows_.size(); ++r)
        rows_[r][StepNumberColumn] = QString::number(r + 1);
    loaded_ = true;
    TextCycle->setText(CycleText(cycles));
    showRows();
    CheckStepTable();
    refreshControls();
    return true;
}

// ------------------------------------------------------------------- grid

void StepTab::showRows()
{
    FGridE->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r)
        showRow(r);
}

void StepTab::showRow(int row)
{
    for (int c = 0; c < StepColumnCount; ++c) {
        QTableWidgetItem* item = FGridE->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignCenter);
            FGridE->setItem(row, c, item);
        }
        item->setText(rows_[row][c]);
    }
}

void StepTab::CheckStepTable()
{
    const SupplyIdentity& id = session_->identity();
    const QList<StepRowCheck> checks = ::CheckStepTable(rows_, id.upperVoltageLimit, id.upperCurrentLimit);
    // Rows below the program's end are no steps of it: their colours go.
    for (int r = 0; r < FGridE->rowCount(); ++r)
        for (int c = VoltageColumn; c <= OutputColumn; ++c)
            if (QTableWidgetItem* item = FGridE->item(r, c))
                item->setForeground(r < checks.size() ? QBrush(checks[r].colour(c)) : QBrush());
}

void StepTab::FGridE_Click(int row, int column)
{
    if (running_ || row < 0 || row >= rows_.size())
        return;
    if (column == OutputColumn) {
        ToggleOutputMarker(rows_[row]);
        showRow(row);
        CheckStepTable();
        refreshControls();
    } else if (column >= VoltageColumn && column <= SecondColumn) {
        OpenStepEditor();
    }
}

void StepTab::OpenStepEditor()
{
    const int row = FGridE->currentRow();
    const int column = FGridE->currentColumn();
    if (running_ || !isVisible() || row < 0 || row >= rows_.size() || column < VoltageColumn || column > SecondColumn)
        return;
    QTableWidgetItem* item = FGridE->item(row, column);
    FGridE->scrollToItem(item);
    editRow_ = row;
    editColumn_ = column;
    TextE->setGeometry(FGridE->visualItemRect(item));
    TextE->setText(rows_[row][column]);
    TextE->selectAll();
    TextE->show();
    TextE->setFocus();
}

void StepTab::TextE_KeyUp(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || running_ || editRow_ < 0 || editRow_ >= rows_.size())
        return;
    const StepEdit edit = LiveEditStep(editColumn_, TextE->text());
    if (edit.editorReplaced) {
        TextE->setText(edit.editorText);
        TextE->setCursorPosition(int(edit.editorText.size()));
    }
    rows_[editRow_][editColumn_] = edit.cellText;
    showRow(editRow_);

    int row = editRow_;
    int column = editColumn_;
    if (MoveStepCell(key, int(rows_.size()), &row, &column)) {
        FGridE->setCurrentCell(row, column);
        OpenStepEditor();
    }
    EnsureOutputMarker(rows_[editRow_]);
    showRow(editRow_);
    CheckStepTable();
    refreshControls();
}

void StepTab::CmdCT_Click()
{
    if (running_)
        return;
    TextE->hide();
    for (StepRow& row : rows_)
        ClearStepRow(row);
    showRows();
    refreshControls();
}

void StepTab::CmdSS_Click()
{
    // Nothing is transferred to the supply.
    if (running_)
        return;
    CmdRunStop->setEnabled(false);
    CmdRS->setEnabled(false);
    CmdSS->setEnabled(false);
    CmdCT->setEnabled(false);
}

void StepTab::CmdRS_Click()
{
    // Nothing is read from the supply.
}

void StepTab::TextCycle_LostFocus()
{
    TextCycle->setText(CycleText(TextCycle->text()));
}

// ----------------------------------------------------------------- runner

bool StepTab::mayStart() const
{
    return runDisabledReason().isEmpty();
}

QString StepTab::runDisabledReason() const
{
    if (!session_->Connected())
        return QStringLiteral("No supply is connected");
    const QString locked = session_->locks().reason(LockedControl::StepRunStop);
    if (!locked.isEmpty())
        return locked;
    if (rows_.isEmpty() || StepDurationMs(rows_.first()) <= 0)
        return QStringLiteral("Step 1 has no time (minutes and seconds are 0)");
    return QString();
}

void StepTab::refreshControls()
{
    const bool connected = session_->Connected();
    CmdRunStop->setText(running_ ? QStringLiteral("Stop") : QStringLiteral("Run"));
    const QString why = running_ ? QString() : runDisabledReason();
    CmdRunStop->setEnabled(why.isEmpty());
    CmdRunStop->setToolTip(why);
    CmdRS->setEnabled(connected && !running_);
    CmdSS->setEnabled(connected && !running_);
    CmdCT->setEnabled(!running_);
    TextCycle->setEnabled(!running_);
    LabelCycle->setEnabled(!running_);
    const bool tableOpen = !running_ && !session_->locks().locked(LockedControl::StepTable);
    FGridE->setEnabled(tableOpen);
    if (!tableOpen)
        TextE->hide();
}

void StepTab::CmdRunStop_Click()
{
    if (running_)
        stopRun();
    else
        startRun();
}

void StepTab::startRun()
{
    if (!mayStart())
        return;
    TextCycle_LostFocus();
    runRows_ = rows_;
    runCycles_ = CycleCount(TextCycle->text());
    token_ = std::make_shared<StepRunToken>();
    running_ = true;
    TextE->hide();
    session_->locks().hold(LockHolder::StepProgram, true);
    refreshControls();
    emit runningChanged(true);
    const int preset = selectedPreset ? selectedPreset() : session_->PresetIndex.toInt();
    session_->launch(RecallBeforeFirstStep(session_, preset, token_, QPointer<StepTab>(this)));
}

void StepTab::beginSchedule()
{
    if (!running_)
        return;
    if (!schedule_.start(runRows_, runCycles_, clock_.elapsed())) {
        stopRun();
        return;
    }
    TimerE.start(1);
}

void StepTab::stopRun()
{
    if (!running_)
        return;
    // Nothing is sent: the supply keeps its last setpoints and output.
    running_ = false;
    schedule_.stop();
    token_->stopped = true;
    TimerE.stop();
    TextE->hide();
    showCurrentStep(0);
    session_->locks().hold(LockHolder::StepProgram, false);
    refreshControls();
    emit runningChanged(false);
}

void StepTab::TimerE_Timer()
{
    if (!running_)
        return;
    const StepSchedule::Outcome out = schedule_.timerFired(clock_.elapsed());
    if (out.finished) {
        stopRun();
        if (FGridE->rowCount() > 0)
            FGridE->setCurrentCell(0, std::max(0, FGridE->currentColumn()));
        return;
    }
    if (out.boundary)
        emit boundaryReached(schedule_.nextStep() - 1, out.lateMs);
    if (out.intervalMs > 0)
        TimerE.start(int(out.intervalMs));
}

QCoro::Task<void> StepTab::applyPendingStep()
{
    if (!running_ || !schedule_.stepPending())
        return NoStep();
    const PendingStep pending = *schedule_.takePendingStep(clock_.elapsed());
    if (pending.resumeIntervalMs > 0)
        TimerE.start(int(pending.resumeIntervalMs));
    reportStep(pending);
    showCurrentStep(pending.step);
    if (pending.step == 1)
        emit panelText(3, QStringLiteral("Description: (Running Cycles:%1)").arg(pending.pass));
    const SupplyIdentity& id = session_->identity();
    StepCommand command;
    command.presetIndex = session_->PresetIndex;
    command.volts = ClampStepValue(pending.volts, id.upperVoltageLimit);
    command.amps = ClampStepValue(pending.amps, id.upperCurrentLimit);
    command.outputOn = pending.outputOn;
    command.outputShownOn = outputShownOn ? outputShownOn() : id.outputOn;
    return RunPendingStep(session_, command, pending.step, token_, QPointer<StepTab>(this));
}

void StepTab::reportStep(const PendingStep& step)
{
    BenchEvents* events = session_->shared().events;
    if (!events)
        return;
    events->reportEvent(SingleSupplyName(), QStringLiteral("step"),
                        QStringLiteral("step=%1 cycle=%2").arg(step.step).arg(step.pass));
    if (step.lateMs > StepLateToleranceMs(session_->TimerGETD().interval()))
        events->reportEvent(SingleSupplyName(), QStringLiteral("step_late"),
                            QStringLiteral("step=%1 late_ms=%2").arg(step.step).arg(step.lateMs));
}

void StepTab::showCurrentStep(int step)
{
    if (shownStep_ == step)
        return;
    for (int row : {shownStep_ - 1, step - 1}) {
        if (row < 0 || row >= FGridE->rowCount())
            continue;
        const QBrush background = row == step - 1 ? QBrush(CurrentStepBackground) : QBrush();
        for (int c = 0; c < StepColumnCount; ++c)
            if (QTableWidgetItem* item = FGridE->item(row, c))
                item->setBackground(background);
    }
    shownStep_ = step;
    if (step > 0) {
        FGridE->scrollToItem(FGridE->item(step - 1, 0));
        emit stepShown(QStringLiteral("Step: %1/%2").arg(step).arg(schedule_.stepCount()));
    } else {
        emit stepShown(QString());
    }
}

void StepTab::stepFinished(int step, const StepCommand& command, const StepResult& result)
{
    if (result.outputSwitched)
        emit outputSwitched(command.outputOn);
    emit stepApplied(step);
}
