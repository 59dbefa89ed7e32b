#pragma once
#include "single/session/supply_session.h"
#include "single/waveform/waveform_model.h"
#include "single/waveform/waveform_preview.h"
#include "single/waveform/waveform_tables.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class PreviewWidget;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The "Wave Form Generator" tables, preview, upload and run, over one
// supply's session: FGrid1(0) "Setting Func. A,B,C" and FGrid1(1) "Setting
// Transit Time" with their editors TextS(0), TextS(1) and "Apply" buttons
// CmdSDLT(0), CmdSDLT(1); the pair selector CmbSW and CmdRunStopSWT
// ("Run"/"Stop") in frame "Run"; the preview PSW.
//
// The tab fills its tables when the session identifies the supply (and
// clears them when that fails), and takes part in the poll tick: after a
// voltage setpoint it writes the active preset's cell and uploads the preset
// table. Its exchanges run as free sequences (waveform_sequences.h) that
// report back through a guarded pointer.
class WaveformTab : public QWidget, public PollTickParticipant {
    Q_OBJECT
public:
    WaveformTab(SessionPtr session, QWidget* parent = nullptr);
    ~WaveformTab() override;

    // --- handlers ---
    void FGrid1_Click(int index);
    void TextS_Change(int index);
    void TextS_KeyUp(int index, int key);
    void TextS_LostFocus(int index);
    void CmbSW_Click();
    void CmdSDLT_Click(int index);
    void CmdRunStopSWT_Click();
    void PSW_MouseMove(double x, double y);
    void PSW_MouseUp(Qt::MouseButton button, double x, double y);
    // Recomputes the model from the tables and the pair, updates the
    // preview's enable rule and redraws it.
    void RecomputeWaveform();

    // --- the tables (table files, printing) ---
    const WaveformTables& tables() const { return tables_; }
    // Replaces the value cells (titles stay as they are) and selects the pair
    // `sequence` when it is one of CmbSW's items; then recomputes.
    void setTables(const WaveformTables& tables, const QString& sequence);
    QString sequence() const; // CmbSW text
    const WaveformModel& model() const { return model_; }

    // --- run state ---
    // The supply runs a waveform started here (caption "Stop").
    bool running() const;
    QString runStopCaption() const;

    // --- identification ---
    // ConnectSupply's part: fill the tables from the identity, or clear them;
    // then the first pair is selected and the waveform recomputed.
    void showIdentification(bool ok);

    // --- poll tick ---
    QCoro::Task<void> afterVoltageSetpoint(QString presetCell) override;

    // --- results of the sequences (through a guarded pointer) ---
    void uploadFinished(int table, const QString& activePresetText);
    void runFinished(bool accepted, const QString& pair);
    void stopFinished(bool accepted);

signals:
    // A run started here was accepted (true) or stopped (false). The locks
    // themselves are the session's (LockHolder::WaveformStarting while the
    // Run sequence lasts, then WaveformRunning).
    void waveformRunningChanged(bool running);
    // After a preset upload: what TextSetVC(0) shows ("0.0V").
    void activePresetVoltageShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void writeCell(int grid, int index, const QString& text);
    void openEditor(int grid);
    void closeEditor(int grid);
    void updateEnables();
    void redrawPreview();
    void finishRunStop(bool accepted, bool nowRunning, const QString& pair);
    float ratedV() const;
    float uvl() const;
    bool connected() const;

    SessionPtr session_;
    WaveformTables tables_ = WaveformTables::withTitles();
    WaveformModel model_;
    std::optional<PreviewScale> scale_;
    PreviewEditor editor_;
    bool runStopBusy_ = false;
    QString runningPair_; // the "RUNP" digits of the run in progress
    bool editorOpen_[2] = {false, false};
    int editorIndex_[2] = {-1, -1};

    QGroupBox* framePresets_ = nullptr;
    QGroupBox* frameTransits_ = nullptr;
    QGroupBox* frameRun_ = nullptr;
    QTableWidget* FGrid1[2] = {};
    QLineEdit* TextS[2] = {};
    QPushButton* CmdSDLT[2] = {};
    QComboBox* CmbSW = nullptr;
    QPushButton* CmdRunStopSWT = nullptr;
    PreviewWidget* PSW = nullptr;
};
