#pragma once
#include <QString>

#include <array>
#include <optional>

// The waveform program's two tables as cell texts, addressed by linear index
// (row times column count plus column):
//   FGrid1(0) "Setting Func. A,B,C", 4 x 3: row 0 the titles "", "A", "B",
//     "C"; row 1 "Voltage(V)" and the preset voltages; row 2 "Time(S)" and
//     the dwell times in whole seconds.
//   FGrid1(1) "Setting Transit Time", 6 x 2: row 0 the pair names "A-B",
//     "B-A", "A-C", "C-A", "B-C", "C-B"; row 1 their transit times.

enum WaveGrid { PresetGrid = 0, TransitGrid = 1 };

inline constexpr int PresetGridColumns = 4;
inline constexpr int PresetGridRows = 3;
inline constexpr int TransitGridColumns = 6;
inline constexpr int TransitGridRows = 2;
inline constexpr float PresetCellMaximum = 600; // volts and seconds
inline constexpr float TransitCellMaximum = 20; // seconds

int GridColumns(int grid);
int GridRows(int grid);
inline int CellIndex(int grid, int row, int column) { return row * GridColumns(grid) + column; }

inline int PresetLetterCell(int preset) { return preset + 1; }
inline int PresetVoltageCell(int preset) { return preset + 5; }
inline int PresetDwellCell(int preset) { return preset + 9; }
inline int TransitNameCell(int transit) { return transit; }
inline int TransitTimeCell(int transit) { return transit + 6; }

// A cell's number: ParseCellValue, a comma read as the decimal point, so
// "12," is 12 and "12,5" is 12.5. Text that does not parse is 0.
float CellValue(const QString& text);
// Whole number, exact halves to the even neighbour (12.5 -> 12, 13.5 -> 14).
int RoundHalfEven(double value);

struct WaveformTables {
    std::array<QString, PresetGridColumns * PresetGridRows> presets;
    std::array<QString, TransitGridColumns * TransitGridRows> transits;

    // Titles set, every value cell empty.
    static WaveformTables withTitles();

    QString& cell(int grid, int index) { return grid == PresetGrid ? presets[index] : transits[index]; }
    const QString& cell(int grid, int index) const { return grid == PresetGrid ? presets[index] : transits[index]; }
    float value(int grid, int index) const { return CellValue(cell(grid, index)); }
    int seconds(int grid, int index) const { return RoundHalfEven(value(grid, index)); }

    float presetVolts(int preset) const { return value(PresetGrid, PresetVoltageCell(preset)); }
    int dwellSeconds(int preset) const { return seconds(PresetGrid, PresetDwellCell(preset)); }
    int transitSeconds(int transit) const { return seconds(TransitGrid, TransitTimeCell(transit)); }

    // Fills the value cells from what the supply reported (voltages and
    // times in shortest decimal form).
    void fill(const float presetVolts[3], const int dwellTimes[3], const int transitTimes[6]);
    // Empties every value cell; the titles stay.
    void clearValues();
};

// A cell of a table to rewrite with a text (a drop on the preview).
struct CellWrite {
    int grid = PresetGrid;
    int index = 0;
    QString text;
    friend bool operator==(const CellWrite&, const CellWrite&) = default;
};

// Index 0..5 of the pair "first-second" among the transit names, -1 when
// there is none (same letters, or letters other than A, B, C).
int TransitIndex(const WaveformTables& tables, const QString& first, const QString& second);

// The in-place editor is offered on value cells only: never on the title
// row, nor on the row titles of column 0 of the preset table.
bool CellEditable(int grid, int row, int column);

// The largest value a cell takes: 600 in the preset table, 20 in the
// transit table; a voltage cell also no more than the supply's rating
// (ratedV; 0 when not known, then only 600 applies).
float CellMaximum(int grid, int row, float ratedV);

// The editor's and the cell's text after a change (TextS_Change).
//  - Values above CellMaximum become the maximum, negative values "0", in
//    both; empty text stays empty.
//  - A number still being typed stays in the editor as typed: a lone "-",
//    "-0.", "1e", "12." (so "-3" becomes "0" and "1e9" the maximum, never
//    "03" or "09").
//  - A voltage cell keeps a decimal number as typed ("12.0", "12,05");
//    other text there becomes its value in shortest decimal form.
//  - A time cell takes whole seconds: the cell gets the nearest whole
//    second (halves to even); a fraction stays in the editor as typed, and
//    `rounded` says the cell took a rounded value.
struct CellEdit {
    QString editorText;
    QString cellText;
    bool rounded = false;
};
CellEdit EditCell(int grid, int row, const QString& text, float ratedV);
// What the editor says when a time cell took a rounded value:
// "Whole seconds: 12.7 is taken as 13 s".
QString RoundedTimeNote(const QString& typed, const QString& taken);

// The cell's text when the editor closes: its clamped value in shortest
// decimal form, in whole seconds for the time cells; a number left half
// typed counts for what stands ("1e" is 1, "-" is 0). Empty stays empty.
QString FinishCellText(int grid, int row, const QString& text, float ratedV);

// Where the editor goes on a key (TextS_KeyUp), or nothing when it stays.
// Keys are Qt::Key values; Enter and Return act as Right.
struct CellPosition {
    int row = 0;
    int column = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};
std::optional<CellPosition> MoveCell(int grid, CellPosition from, int key);
