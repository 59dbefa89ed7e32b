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

// The "Wave Form Generator" tab, a view over a WaveformProgram: tableGrids[0]
// "Setting Func. A,B,C" and tableGrids[1] "Setting Transit Time" with their
// editors cellEditors[i] and "Apply" buttons uploadButtons[i]; the pair
// selector pairBox and waveformRunStopButton ("Run"/"Stop") in frame "Run";
// the preview.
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
    void tableClicked(int index);
    void cellEditorChanged(int index);
    void cellEditorKeyReleased(int index, int key);
    void cellEditorLeft(int index);
    void pairChosen();
    void uploadClicked(int index);
    void waveformRunStopClicked();
    void previewPointerMoved(double x, double y);
    void previewReleased(Qt::MouseButton button, double x, double y);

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
    QTableWidget* tableGrids[2] = {};
    QLineEdit* cellEditors[2] = {};
    QPushButton* uploadButtons[2] = {};
    QComboBox* pairBox = nullptr;
    QPushButton* waveformRunStopButton = nullptr;
    PreviewWidget* preview = nullptr;
};
