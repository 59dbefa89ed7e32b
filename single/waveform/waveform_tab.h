#pragma once
#include "single/session/waveform_program.h"
#include "single/waveform/waveform_preview.h"
#include "ui/busy_cursor.h"

#include <QString>
#include <QWidget>

#include <optional>

class PreviewWidget;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The "Wave Form Generator" tab, a view over a WaveformProgram: FGrid1(0)
// "Setting Func. A,B,C" and FGrid1(1) "Setting Transit Time" with their
// editors TextS(0), TextS(1) and "Apply" buttons CmdSDLT(0), CmdSDLT(1); the
// pair selector CmbSW and CmdRunStopSWT ("Run"/"Stop") in frame "Run"; the
// preview PSW.
//
// The grids, the pair and the button show the program's state; the
// operator's edits, uploads and run/stop go to the program. What stays here
// is the editors' and the preview's own state (which cell is being edited,
// the scale, the point picked on the preview). The program outlives the tab.
class WaveformTab : public QWidget {
    Q_OBJECT
public:
    WaveformTab(WaveformProgram& program, QWidget* parent = nullptr);
    ~WaveformTab() override;

    WaveformProgram& program() const { return program_; }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void showCell(int grid, int index);
    void showTables();
    void showSequence();
    // The program derived its waveform again: enables, scale and preview.
    void showModel();
    void openEditor(int grid);
    void closeEditor(int grid);
    void dropEditors();
    void updateEnables();
    void redrawPreview();

    WaveformProgram& program_;
    std::optional<PreviewScale> scale_;
    PreviewEditor editor_;
    std::optional<BusyCursor> uploadBusy_;
    bool editorOpen_[2] = {false, false};
    int editorIndex_[2] = {-1, -1};
    // An edit of this tab is being handed to the program: its own editor
    // needs no update from the change it causes.
    bool forwarding_ = false;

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
