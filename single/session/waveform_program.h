#pragma once
#include "single/session/supply_session.h"
#include "single/session/waveform_model.h"
#include "single/session/waveform_tables.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The waveform generator of one supply, without widgets: the remembered
// tables (presets A, B, C with their dwell times, the transit times), the
// chosen pair and the waveform derived from them, each table's upload, and
// the run ("RUNP") and stop ("STOP") of the supply's own waveform.
//
// The tables are filled when the session identifies the supply and cleared
// when that fails. The program takes part in the poll tick: after a voltage
// setpoint it writes the active preset's voltage cell and uploads the preset
// table. While a run starts it holds LockHolder::WaveformStarting, while the
// supply runs it LockHolder::WaveformRunning; those locks keep the tables,
// the pair and the upload as they are.
//
// A window shows it (the waveform tab) and forwards the operator's actions;
// the remote and a headless bench may drive it just the same.
class WaveformProgram : public QObject, public PollTickParticipant {
    Q_OBJECT
public:
    explicit WaveformProgram(SessionPtr session, QObject* parent = nullptr);

    const SessionPtr& session() const { return session_; }
    bool connected() const { return session_->Connected(); }
    float ratedV() const { return session_->identity().ratedV; }
    float upperVoltageLimit() const { return session_->identity().upperVoltageLimit; }

    // --- the tables ---
    const WaveformTables& tables() const { return tables_; }
    const WaveformModel& model() const { return model_; }
    // The chosen pair ("A-B" ... one of WaveSequenceNames()).
    const QString& sequence() const { return sequence_; }
    // Replaces the value cells (titles stay as they are) and chooses the pair
    // `sequence` when it is one; then the waveform is derived again.
    void setTables(const WaveformTables& tables, const QString& sequence);
    // Fills the value cells from the identification (ok), or clears them;
    // then the first pair is chosen.
    void fillFromIdentification(bool ok);

    // --- the operator's edits: refused while a run locks the tables ---
    bool tablesEditable() const { return !session_->locks().locked(LockedControl::WaveformTables); }
    // Chooses a pair by its name; false for a name that is no pair, or
    // while the tables are locked.
    bool selectSequence(const QString& sequence);
    // A value cell typed into, key by key: the cell takes what the cell
    // rules make of `typed`; the result says what the editor shows. Nothing
    // for a title cell or while the tables are locked.
    std::optional<CellEdit> editCell(int grid, int index, const QString& typed);
    // The editor on a value cell closes with `typed` in it.
    bool finishCell(int grid, int index, const QString& typed);
    // Cells rewritten at once (a drop on the preview), then the waveform is
    // derived again.
    bool writeCells(const QList<CellWrite>& writes);

    // --- uploads ---
    // Why the tables cannot be uploaded now, empty when they can.
    QString uploadBlockedReason() const { return session_->locks().reason(LockedControl::WaveformUpload); }
    // Uploads one table (PresetTable, TransitTable) as an exclusive
    // sequence; false while a program locks the upload.
    bool upload(int table);
    bool uploading() const { return uploading_ > 0; }

    // --- run and stop ---
    // The supply runs a waveform started here ("RUNP" accepted, no "STOP"
    // accepted since).
    bool running() const { return running_; }
    // A "RUNP" or "STOP" waits for the supply's answer.
    bool runStopBusy() const { return runStopBusy_; }
    // Why run/stop cannot be asked for now, empty when it can.
    QString runStopBlockedReason() const;
    // The waveform may be edited on its preview: no run, run/stop free, a
    // supply connected.
    bool previewEditable() const { return !running_ && runStopBlockedReason().isEmpty() && connected(); }
    // Starts the chosen pair: both tables go up, then "RUNP". False when
    // refused (running already, busy, locked, no pair).
    bool run();
    // "STOP" with the pair that was started. False when refused (not
    // running, busy, locked).
    bool stop();

    // --- poll tick ---
    QCoro::Task<void> afterVoltageSetpoint(QString presetCell) override;

    // --- results of the sequences (through a guarded pointer) ---
    void uploadStarted();
    void uploadFinished(int table, const QString& activePresetText);
    void runFinished(bool accepted, const QString& pair);
    void stopFinished(bool accepted);

signals:
    // One cell's text changed.
    void cellChanged(int grid, int index);
    // Every value cell was replaced (a file, the identification).
    void tablesReplaced();
    void sequenceChanged(const QString& sequence);
    // The waveform was derived again from the tables and the pair.
    void modelChanged();
    // What the operator may do changed: the locks, the run state.
    void availabilityChanged();
    // A table's exchanges began (true) or ended (false).
    void uploadingChanged(bool uploading);
    // After a preset upload: what TextSetVC(0) shows ("0.0V").
    void activePresetVoltageShown(const QString& text);
    // A "RUNP" or "STOP" was answered (accepted) or not.
    void runStopFinished(bool accepted);
    // A run started here was accepted (true) or stopped (false).
    void runningChanged(bool running);

private:
    void writeCell(int grid, int index, const QString& text);
    void recompute();
    void finishRunStop(bool accepted, bool nowRunning, const QString& pair);

    SessionPtr session_;
    WaveformTables tables_ = WaveformTables::withTitles();
    WaveformModel model_;
    QString sequence_;
    int uploading_ = 0;
    bool running_ = false;
    bool runStopBusy_ = false;
    QString runningPair_; // the "RUNP" digits of the run in progress
};
