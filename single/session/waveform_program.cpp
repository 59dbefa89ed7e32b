#include "single/session/waveform_program.h"

#include "link/command_set.h"
#include "single/session/waveform_sequences.h"
#include "single/session/waveform_upload.h"

#include <QPointer>

#include <algorithm>

WaveformProgram::WaveformProgram(SessionPtr session, QObject* parent)
    : QObject(parent), session_(std::move(session)), sequence_(WaveSequenceNames().first())
{
    connect(session_.get(), &SupplySession::identified, this, &WaveformProgram::fillFromIdentification);
    connect(&session_->locks(), &ProgramLocks::changed, this, &WaveformProgram::availabilityChanged);
    session_->addParticipant(this, this);
    if (connected())
        fillFromIdentification(true);
    else
        recompute();
}

void WaveformProgram::writeCell(int grid, int index, const QString& text)
{
    tables_.cell(grid, index) = text;
    emit cellChanged(grid, index);
}

void WaveformProgram::recompute()
{
    model_ = RecomputeWaveform(tables_, sequence_);
    emit modelChanged();
}

// ------------------------------------------------------------------ tables

void WaveformProgram::setTables(const WaveformTables& tables, const QString& sequence)
{
    for (int g = 0; g < 2; ++g)
        for (int r = 1; r < GridRows(g); ++r)
            for (int c = 0; c < GridColumns(g); ++c)
                if (CellEditable(g, r, c))
                    tables_.cell(g, CellIndex(g, r, c)) = tables.cell(g, CellIndex(g, r, c));
    emit tablesReplaced();
    if (sequence != sequence_ && WaveSequenceNames().contains(sequence)) {
        sequence_ = sequence;
        emit sequenceChanged(sequence_);
    }
    recompute();
}

void WaveformProgram::fillFromIdentification(bool ok)
{
    WaveformTables filled = tables_;
    if (ok) {
        const SupplyIdentity& id = session_->identity();
        const float volts[3] = {id.presetTable[0][0], id.presetTable[1][0], id.presetTable[2][0]};
        filled.fill(volts, id.dwellTimes, id.transitTimes);
    } else {
        filled.clearValues();
    }
    setTables(filled, WaveSequenceNames().first());
}

bool WaveformProgram::selectSequence(const QString& sequence)
{
    if (!tablesEditable() || !WaveSequenceNames().contains(sequence))
        return false;
    if (sequence != sequence_) {
        sequence_ = sequence;
        emit sequenceChanged(sequence_);
        recompute();
    }
    return true;
}

std::optional<CellEdit> WaveformProgram::editCell(int grid, int index, const QString& typed)
{
    const int row = index / GridColumns(grid);
    if (!tablesEditable() || !CellEditable(grid, row, index % GridColumns(grid)))
        return std::nullopt;
    const CellEdit edit = EditCell(grid, row, typed, ratedV());
    writeCell(grid, index, edit.cellText);
    recompute();
    return edit;
}

bool WaveformProgram::finishCell(int grid, int index, const QString& typed)
{
    const int row = index / GridColumns(grid);
    if (!tablesEditable() || !CellEditable(grid, row, index % GridColumns(grid)))
        return false;
    writeCell(grid, index, FinishCellText(grid, row, typed, ratedV()));
    recompute();
    return true;
}

bool WaveformProgram::writeCells(const QList<CellWrite>& writes)
{
    if (!tablesEditable())
        return false;
    for (const CellWrite& w : writes) {
        const int columns = GridColumns(w.grid);
        if (CellEditable(w.grid, w.index / columns, w.index % columns))
            writeCell(w.grid, w.index, w.text);
    }
    recompute();
    return true;
}

// ----------------------------------------------------------------- uploads

bool WaveformProgram::upload(int table)
{
    if (session_->locks().locked(LockedControl::WaveformUpload))
        return false;
    session_->launch(UploadWaveformTable(session_, table, tables_, QPointer<WaveformProgram>(this)));
    return true;
}

QCoro::Task<void> WaveformProgram::afterVoltageSetpoint(QString presetCell)
{
    const int preset = std::clamp(session_->presetIndex().toInt(), 0, 2);
    writeCell(PresetGrid, PresetVoltageCell(preset), presetCell);
    recompute();
    return UploadPresetsInTick(session_, tables_, QPointer<WaveformProgram>(this));
}

void WaveformProgram::uploadStarted()
{
    if (uploading_++ == 0)
        emit uploadingChanged(true);
}

void WaveformProgram::uploadFinished(int table, const QString& activePresetText)
{
    if (uploading_ > 0 && --uploading_ == 0)
        emit uploadingChanged(false);
    // Derived again: the preview follows the limits the supply has now.
    recompute();
    if (table == PresetTable && !activePresetText.isEmpty())
        emit activePresetVoltageShown(activePresetText);
}

// ------------------------------------------------------------ run and stop

QString WaveformProgram::runStopBlockedReason() const
{
    const QString locked = session_->locks().reason(LockedControl::WaveformRunStop);
    if (!locked.isEmpty())
        return locked;
    return runStopBusy_ ? QStringLiteral("Waiting for the supply to answer") : QString();
}

bool WaveformProgram::run()
{
    if (running_ || !runStopBlockedReason().isEmpty())
        return false;
    const QString pair = SequenceParameter(sequence_);
    if (pair.isEmpty())
        return false;
    runStopBusy_ = true;
    emit availabilityChanged();
    // From here on the tables, the pair and everything a run locks stay as
    // they are, and no other program can start.
    session_->locks().hold(LockHolder::WaveformStarting, true);
    session_->launch(RunWaveform(session_, tables_, pair, QPointer<WaveformProgram>(this)));
    return true;
}

bool WaveformProgram::stop()
{
    if (!running_ || !runStopBlockedReason().isEmpty())
        return false;
    runStopBusy_ = true;
    emit availabilityChanged();
    session_->launch(StopWaveform(session_, runningPair_, QPointer<WaveformProgram>(this)));
    return true;
}

void WaveformProgram::runFinished(bool accepted, const QString& pair)
{
    finishRunStop(accepted, true, pair);
}

void WaveformProgram::stopFinished(bool accepted)
{
    finishRunStop(accepted, false, QString());
}

// The run state changes only on an accepted "RUNP" / "STOP".
void WaveformProgram::finishRunStop(bool accepted, bool nowRunning, const QString& pair)
{
    runStopBusy_ = false;
    if (accepted) {
        runningPair_ = pair;
        running_ = nowRunning;
    }
    // The run lock is taken before the start lock goes, so nothing is free
    // in between.
    ProgramLocks& locks = session_->locks();
    if (accepted)
        locks.hold(LockHolder::WaveformRunning, nowRunning);
    locks.hold(LockHolder::WaveformStarting, false);
    emit availabilityChanged();
    recompute();
    emit runStopFinished(accepted);
    if (accepted)
        emit runningChanged(nowRunning);
}
