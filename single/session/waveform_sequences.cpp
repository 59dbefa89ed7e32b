#include "single/session/waveform_sequences.h"

#include "single/session/setpoint_rules.h"
#include "single/session/waveform_program.h"
#include "single/session/waveform_upload.h"

#include <memory>

namespace {

void remember(SupplyIdentity& id, const PlannedExchange& e)
{
    switch (e.item) {
    case UploadItem::TransitTime:
        id.transitTimes[e.index] = int(e.value);
        break;
    case UploadItem::PresetVoltage:
        id.presetTable[e.index][0] = e.value;
        break;
    case UploadItem::DwellTime:
        id.dwellTimes[e.index] = int(e.value);
        break;
    }
}

// "RUNP" / "STOP": one exchange with one resend; true on a 3-character reply.
QCoro::Task<bool> sendRunCommand(SessionPtr s, QString command, QString pair, ExchangeTiming timing)
{
    QString reply = co_await s->Exchange(command, pair, timing);
    if (!IsThreeLong(reply) && !s->closing())
        reply = co_await s->SendCommand(command, pair, timing.minLength, timing.timeout);
    co_return IsThreeLong(reply);
}

// The table's exchanges after the start pause; a good reply updates the
// remembered value. Returns what TextSetVC(0) shows after a preset upload.
QCoro::Task<QString> sendTable(SessionPtr s, int table, WaveformTables tables)
{
    for (const PlannedExchange& e : UploadPlan(table, tables)) {
        if (s->closing())
            co_return QString();
        QString reply = co_await s->Exchange(e.command, e.parameter, e.timing);
        if (!UploadAccepted(reply) && !s->closing())
            reply = co_await s->SendCommand(e.command, e.parameter, e.timing.minLength, e.timing.timeout);
        if (UploadAccepted(reply))
            remember(s->identity(), e);
    }
    if (table != PresetTable)
        co_return QString();
    const int active = std::clamp(s->presetIndex().toInt(), 0, 2);
    co_return VoltageBoxText(tables.presetVolts(active));
}

// The program is told when the exchanges begin and end (its window shows the
// busy pointer meanwhile) and what the upload showed.
QCoro::Task<void> uploadLocked(SessionPtr s, int table, WaveformTables tables, QPointer<WaveformProgram> program)
{
    co_await s->WaitSeconds(UploadStartPause);
    if (program)
        program->uploadStarted();
    const QString shown = co_await sendTable(s, table, tables);
    if (program)
        program->uploadFinished(table, shown);
}

QCoro::Task<void> runLocked(SessionPtr s, WaveformTables tables, QString pair, QPointer<WaveformProgram> program,
                            std::shared_ptr<bool> accepted)
{
    co_await s->WaitSeconds(RunStartPause);
    co_await uploadLocked(s, PresetTable, tables, program);
    co_await s->WaitSeconds(RunBetweenUploadsPause);
    co_await uploadLocked(s, TransitTable, tables, program);
    if (s->closing())
        co_return;
    // RUNP's own pause is the one after the transit upload.
    *accepted = co_await sendRunCommand(s, QStringLiteral("RUNP"), pair, RunpTiming);
    if (*accepted)
        s->reportEvent(QStringLiteral("waveform_run"), QStringLiteral("pair=%1").arg(pair));
}

QCoro::Task<void> stopLocked(SessionPtr s, QString pair, std::shared_ptr<bool> accepted)
{
    *accepted = co_await sendRunCommand(s, QStringLiteral("STOP"), pair, StopTiming);
    if (*accepted)
        s->reportEvent(QStringLiteral("waveform_stop"), QStringLiteral("pair=%1").arg(pair));
}

} // namespace

QCoro::Task<QString> UploadTableLocked(SessionPtr s, int table, WaveformTables tables)
{
    co_await s->WaitSeconds(UploadStartPause);
    co_return co_await sendTable(s, table, tables);
}

QCoro::Task<void> UploadWaveformTable(SessionPtr s, int table, WaveformTables tables, QPointer<WaveformProgram> program)
{
    // Each exclusive task is made in a statement of its own: a lambda owning
    // copies (shared pointers, tables) must not be a temporary of a co_await
    // expression, which this compiler may destroy twice.
    // An "Apply" queued behind the waveform's start finds the upload locked
    // and sends nothing into the running waveform.
    QCoro::Task<void> sequence =
        s->Exclusive([s, table, tables, program] { return uploadLocked(s, table, tables, program); },
                     LockedControl::WaveformUpload);
    co_await std::move(sequence);
}

QCoro::Task<void> UploadPresetsInTick(SessionPtr s, WaveformTables tables, QPointer<WaveformProgram> program)
{
    QTimer& poll = s->TimerGETD();
    const bool wasPolling = poll.isActive();
    poll.stop();
    co_await uploadLocked(s, PresetTable, tables, program);
    if (wasPolling && !s->closing())
        poll.start();
}

QCoro::Task<void> RunWaveform(SessionPtr s, WaveformTables tables, QString pair, QPointer<WaveformProgram> program)
{
    auto accepted = std::make_shared<bool>(false);
    QCoro::Task<void> sequence =
        s->Exclusive([s, tables, pair, program, accepted] { return runLocked(s, tables, pair, program, accepted); });
    co_await std::move(sequence);
    if (program)
        program->runFinished(*accepted, pair);
}

QCoro::Task<void> StopWaveform(SessionPtr s, QString pair, QPointer<WaveformProgram> program)
{
    auto accepted = std::make_shared<bool>(false);
    QCoro::Task<void> sequence = s->Exclusive([s, pair, accepted] { return stopLocked(s, pair, accepted); });
    co_await std::move(sequence);
    if (program)
        program->stopFinished(*accepted);
}
