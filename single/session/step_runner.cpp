#include "single/session/step_runner.h"

#include <algorithm>

#include "common/bench_events.h"
#include "single/session/step_table_store.h"
#include "store/shared_state.h"
#include "store/store.h"

namespace {

// The step exchanges over the runner's session.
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

} // namespace

// The pending step's exchanges, holding the session; the runner hears of
// the result only while it still exists.
QCoro::Task<void> RunPendingStep(SessionPtr session, StepCommand command, int step,
                                 std::shared_ptr<StepRunToken> token, QPointer<StepRunner> runner)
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
    if (runner)
        runner->stepFinished(step, command, result);
}

// The preset recall at the start of a program; the steps' clock starts
// once it is done, so step 1 gets its whole time.
QCoro::Task<void> RecallBeforeFirstStep(SessionPtr session, int preset, std::shared_ptr<StepRunToken> token,
                                        QPointer<StepRunner> runner)
{
    co_await session->RecallPreset(preset);
    if (runner && !token->stopped)
        runner->beginSchedule();
}

StepRunner::StepRunner(SessionPtr session, Store& store, QObject* parent)
    : QObject(parent), session_(std::move(session)), store_(store)
{
    clock_.start();
    stepTimer_.setSingleShot(true);
    stepTimer_.setTimerType(Qt::PreciseTimer);
    connect(&stepTimer_, &QTimer::timeout, this, &StepRunner::timerFired);
    connect(session_.get(), &SupplySession::identified, this, [this] {
        emit limitsChanged();
        emit availabilityChanged();
    });
    connect(session_.get(), &SupplySession::limitsApplied, this, &StepRunner::limitsChanged);
    connect(&session_->locks(), &ProgramLocks::changed, this, &StepRunner::availabilityChanged);
    session_->addParticipant(this, this);
}

StepRunner::~StepRunner()
{
    // A step under way sends nothing more once the runner has gone.
    if (token_)
        token_->stopped = true;
}

// ------------------------------------------------------------- persistence

bool StepRunner::load()
{
    const std::optional<StepRows> rows = LoadStepTable(store_.db());
    loaded_ = rows.has_value();
    rows_ = loaded_ ? *rows : StepRows();
    emit stepsChanged();
    return loaded_;
}

StoreResult StepRunner::save()
{
    if (!loaded_)
        return {};
    return SaveStepTable(store_.db(), rows_);
}

// ------------------------------------------------------------------ table

QList<StepRowCheck> StepRunner::checks() const
{
    const SupplyIdentity& id = session_->identity();
    return CheckStepTable(rows_, id.upperVoltageLimit, id.upperCurrentLimit);
}

bool StepRunner::replaceSteps(const StepRows& rows, const QString& cycles)
{
    if (running_)
        return false;
    rows_ = rows.mid(0, StepRowCount);
    for (int r = 0; r < rows_.size(); ++r)
        rows_[r][StepNumberColumn] = QString::number(r + 1);
    loaded_ = true;
    cycleText_ = CycleText(cycles);
    emit cycleTextChanged(cycleText_);
    emit stepsChanged();
    return true;
}

bool StepRunner::editable(int row) const
{
    return !running_ && row >= 0 && row < rows_.size();
}

std::optional<StepEdit> StepRunner::editCell(int row, int column, const QString& editorText)
{
    if (!editable(row) || column < VoltageColumn || column > SecondColumn)
        return std::nullopt;
    const StepEdit edit = LiveEditStep(column, editorText);
    rows_[row][column] = edit.cellText;
    emit stepsChanged();
    return edit;
}

void StepRunner::ensureOutputMarker(int row)
{
    if (!editable(row))
        return;
    EnsureOutputMarker(rows_[row]);
    emit stepsChanged();
}

void StepRunner::toggleOutput(int row)
{
    if (!editable(row))
        return;
    ToggleOutputMarker(rows_[row]);
    emit stepsChanged();
}

void StepRunner::clear()
{
    if (running_)
        return;
    for (StepRow& row : rows_)
        ClearStepRow(row);
    emit stepsChanged();
}

void StepRunner::setCycleText(const QString& text)
{
    if (running_ || text == cycleText_)
        return;
    cycleText_ = text;
    emit cycleTextChanged(cycleText_);
}

void StepRunner::finishCycleText()
{
    const QString finished = CycleText(cycleText_);
    if (finished == cycleText_)
        return;
    cycleText_ = finished;
    emit cycleTextChanged(cycleText_);
}

// ----------------------------------------------------------------- the run

QString StepRunner::runDisabledReason() const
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

bool StepRunner::start(int presetToRecall)
{
    if (running_ || !runDisabledReason().isEmpty())
        return false;
    finishCycleText();
    runRows_ = rows_;
    runCycles_ = cycles();
    token_ = std::make_shared<StepRunToken>();
    running_ = true;
    session_->locks().hold(LockHolder::StepProgram, true);
    emit runningChanged(true);
    const int preset = presetToRecall == ActivePreset ? session_->presetIndex().toInt() : presetToRecall;
    session_->launch(RecallBeforeFirstStep(session_, preset, token_, QPointer<StepRunner>(this)));
    return true;
}

void StepRunner::beginSchedule()
{
    if (!running_)
        return;
    if (!schedule_.start(runRows_, runCycles_, clock_.elapsed())) {
        stop();
        return;
    }
    stepTimer_.start(1);
}

void StepRunner::stop()
{
    if (!running_)
        return;
    running_ = false;
    schedule_.stop();
    token_->stopped = true;
    stepTimer_.stop();
    setCurrentStep(0);
    session_->locks().hold(LockHolder::StepProgram, false);
    emit runningChanged(false);
}

void StepRunner::timerFired()
{
    if (!running_)
        return;
    const StepSchedule::Outcome out = schedule_.timerFired(clock_.elapsed());
    if (out.finished) {
        stop();
        emit finished();
        return;
    }
    if (out.boundary)
        emit boundaryReached(schedule_.nextStep() - 1, out.lateMs);
    if (out.intervalMs > 0)
        stepTimer_.start(int(out.intervalMs));
}

QCoro::Task<void> StepRunner::applyPendingStep()
{
    if (!running_ || !schedule_.stepPending())
        return NoStep();
    const PendingStep pending = *schedule_.takePendingStep(clock_.elapsed());
    if (pending.resumeIntervalMs > 0)
        stepTimer_.start(int(pending.resumeIntervalMs));
    reportStep(pending);
    setCurrentStep(pending.step);
    if (pending.step == 1)
        emit panelText(3, QStringLiteral("Description: (Running Cycles:%1)").arg(pending.pass));
    const SupplyIdentity& id = session_->identity();
    StepCommand command;
    command.presetIndex = session_->presetIndex();
    command.volts = ClampStepValue(pending.volts, id.upperVoltageLimit);
    command.amps = ClampStepValue(pending.amps, id.upperCurrentLimit);
    command.outputOn = pending.outputOn;
    command.outputShownOn = id.outputOn;
    return RunPendingStep(session_, command, pending.step, token_, QPointer<StepRunner>(this));
}

void StepRunner::reportStep(const PendingStep& step)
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

void StepRunner::setCurrentStep(int step)
{
    if (currentStep_ == step)
        return;
    currentStep_ = step;
    emit currentStepChanged(step);
    emit stepShown(step > 0 ? QStringLiteral("Step: %1/%2").arg(step).arg(schedule_.stepCount()) : QString());
}

void StepRunner::stepFinished(int step, const StepCommand& command, const StepResult& result)
{
    if (result.outputSwitched)
        emit outputSwitched(command.outputOn);
    emit stepApplied(step);
}
