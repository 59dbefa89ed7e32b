#pragma once
#include <QList>
#include <QString>

// The step table of the external timed program, as plain data and rules: the
// cell texts of FGridE's step rows, the live formatting of the editor, the
// output markers, the limit check and the step times. No widget here.

inline constexpr int StepRowCount = 20;  // step rows after load
inline constexpr int StepColumnCount = 6;
enum StepColumn { StepNumberColumn = 0, VoltageColumn, CurrentColumn, MinuteColumn, SecondColumn, OutputColumn };

inline constexpr int MaxStepMinutes = 9999;
inline constexpr int MaxStepSeconds = 59;
inline constexpr int MaxCycles = 999;
// The largest voltage (V) or current (A) a step cell holds, either sign, as
// typed or read from a file: far beyond every rating, so a value cut to it
// is still shown out of range, and short enough to show and print ("999.9").
inline constexpr float MaxStepCellValue = 999.9f;

// Output markers: the text of the Output cell. Empty: the row is not a step.
inline const QString OutputOnMarker = QStringLiteral(" ");
inline const QString OutputOffMarker = QStringLiteral("\t");

// Column titles and widths at load (twips, 15 per pixel at 96 dpi).
QString StepColumnTitle(int column);
int StepColumnTwips(int column);

// One step row as the grid shows it: cells[column] is the cell text.
struct StepRow {
    QString cells[StepColumnCount];

    QString& operator[](int column) { return cells[column]; }
    const QString& operator[](int column) const { return cells[column]; }
    bool operator==(const StepRow& other) const;
};
using StepRows = QList<StepRow>; // index 0 is step 1

// ParseCellValue of a cell: a comma reads as the decimal point, as in the
// waveform tables (text that does not parse counts as 0).
float StepCellValue(const StepRow& row, int column);
// A row is a step when any of its voltage, current, minute or second is above 0.
bool IsStep(const StepRow& row);
// The voltage, current, minute and second cells all hold text.
bool HasAllStepCells(const StepRow& row);

// Whole minutes 0..9999 and seconds 0..59 of a row, never negative.
int StepMinutes(const StepRow& row);
int StepSeconds(const StepRow& row);
// minutes x 60000 + seconds x 1000.
qint64 StepDurationMs(const StepRow& row);
// Rows before the first whose time is 0: the program's steps.
int StepCount(const StepRows& rows);

// The cell text of a value: "0.0" voltage, "0.00" current (these within
// +-MaxStepCellValue, the bound the step files are read with), "0" minute and second (clamped to 0..9999 and 0..59).
QString FormatStepCell(int column, float value);

// The step program wants the output on: the marker " " (or "On").
bool StepWantsOutputOn(const QString& marker);

// Live formatting while typing in the editor (any key but Enter).
struct StepEdit {
    QString cellText;
    QString editorText;   // the editor's text after the edit
    bool editorReplaced;  // the editor text was clamped: caret to its end
};
StepEdit LiveEditStep(int column, const QString& editorText);

// A step without a marker gets the on marker; a non-step loses its marker.
void EnsureOutputMarker(StepRow& row);
// Click in the Output column: on <-> off when the four cells hold text,
// otherwise the marker is emptied.
void ToggleOutputMarker(StepRow& row);
// "Clear Table": columns 1 to 5 emptied.
void ClearStepRow(StepRow& row);

// CheckStepTable: whether each checked cell is valid, for the rows from step
// 1 down to (not including) the first row whose time is 0. Minute, second
// and output are always valid.
struct StepRowCheck {
    bool voltageValid = false; // 0 <= V <= UVL
    bool currentValid = false; // 0 < C <= UCL
};
QList<StepRowCheck> CheckStepTable(const StepRows& rows, float upperVoltageLimit, float upperCurrentLimit);

// The arrow keys move the editor within the step cells (columns 1..4, rows
// 0..rowCount-1); key is Qt::Key_Left/Up/Right/Down. Returns false for any
// other key.
bool MoveStepCell(int key, int rowCount, int* row, int* column);

// TextCycle after editing: its value as a whole number 1..999, or 0
// (endless) when the operator typed 0; a count below 1 is one pass.
int CycleCount(const QString& text);
QString CycleText(const QString& text);

// The value sent for a step, kept inside 0..limit so that no "SETD" field
// overflows or carries a minus sign.
float ClampStepValue(float value, float limit);
