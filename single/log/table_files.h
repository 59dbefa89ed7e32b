#pragma once
#include "common/log_buffer.h"
#include "single/log/table_file_names.h"
#include "single/session/step_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The three comma-separated table files of the console, without widgets.
//
// Every file starts with the same four lines (Type, IP, Location,
// Description), ends every line with CR LF, is written as UTF-8 without a
// byte-order mark, and writes voltages and currents in millivolts and
// milliamperes in the shortest decimal form (at most seven significant
// digits, never an exponent).
//
// The readers are defensive: a file whose type tag is not the expected one,
// or that is too short for its type, is refused (nullopt) before anything is
// taken from it; counts and values are bounded and rows cut short by the end
// of the file dropped. A file of the right type that is refused is damaged:
// the reader says where (TableFileDamage).

// Lines 2 to 4: the address text (written, never used on reading), the
// location box and the description box.
struct TableFileHeader {
    QString ip;
    QString location;
    QString description;
};

// The waveform tables as their grids show them.
struct WaveformFileTables {
    // FGrid1(0) row 1: the caption "Voltage(V)", then the volts of A, B, C.
    std::array<QString, 4> voltageRow{QStringLiteral("Voltage(V)")};
    // FGrid1(0) row 2: the caption "Time(S)", then the dwell seconds of A, B, C.
    std::array<QString, 4> timeRow{QStringLiteral("Time(S)")};
    // FGrid1(1) row 0: the pair names "A-B", "B-A", "A-C", "C-A", "B-C", "C-B".
    std::array<QString, 6> transitNames{QStringLiteral("A-B"), QStringLiteral("B-A"), QStringLiteral("A-C"),
                                        QStringLiteral("C-A"), QStringLiteral("B-C"), QStringLiteral("C-B")};
    // FGrid1(1) row 1: the transit seconds of each pair.
    std::array<QString, 6> transitTimes{};
    // The text of the pair selector CmbSW.
    QString run;

    bool operator==(const WaveformFileTables&) const = default;
};

// The items of CmbSW, in list order.
const std::array<QString, 6>& WaveformRunItems();
// The cell editor's ranges: any cell of FGrid1(0) 0..600, of FGrid1(1) 0..20.
inline constexpr float MaxPresetCell = 600.0f;
inline constexpr float MaxTransitCell = 20.0f;

// One row of the step grid FGridE: the cell texts of Step, Voltage ("0.0"
// volts), Current ("0.00" amperes), Minute, Second and the Output marker
// (" " on, a tab off, empty for a row that is not a step).
using StepFileRow = std::array<QString, 6>;
// Voltages and currents of a step file are bounded as typed cells are
// (MaxStepCellValue, with the step table's rules).
inline constexpr int MaxStepFileMinutes = 9999;
inline constexpr int MaxStepFileSeconds = 59;
inline const QString StepFileOnMarker = QStringLiteral(" ");
inline const QString StepFileOffMarker = QStringLiteral("\t");
inline constexpr int StepFileRows = 20;
inline constexpr int MaxStepFileCycles = 999;

struct StepTableContent {
    QString cycle;            // the text of TextCycle
    QList<StepFileRow> rows;  // grid rows 1 to the last

    bool operator==(const StepTableContent&) const = default;
};

// A log as the files hold it.
struct LogFileContent {
    LogBuffer log;         // the samples read; (-2, -2) after the last one
    float interval = 0.0f; // seconds
};

// ---- writing: the whole file's bytes ----
QByteArray WriteWaveformFile(const TableFileHeader& header, const WaveformFileTables& tables);
QByteArray WriteStepFile(const TableFileHeader& header, const StepTableContent& steps);
// `log` null: no view selected, only the six header lines.
QByteArray WriteLogFile(const TableFileHeader& header, const LogBuffer* log, float interval);

// ---- reading ----
template <class Content>
struct TableFile {
    TableFileHeader header;
    Content content;
};

// Why a file that carries the right type tag was refused: the line (from 1)
// and what is wrong there. A reader leaves it untouched (line 0) when the
// file is of another type.
struct TableFileDamage {
    int line = 0;
    QString what;
    bool found() const { return line > 0; }
};

// The tag of line 1, or empty when the text has none. Lets a caller tell a
// file of another tab from a broken one.
QString TableFileTag(const QByteArray& bytes);

// The tables read into a copy of `current`: the row titles and pair names
// stay; values go through the editor's clamps; a "Run:" text that is not a
// CmbSW item leaves `current.run`.
std::optional<TableFile<WaveformFileTables>> ReadWaveformFile(const QByteArray& bytes, const WaveformFileTables& current,
                                                              TableFileDamage* damage = nullptr);
// Always exactly 20 rows numbered 1 to 20; the cycle count 1 to 999, or 0
// (endless) only for a plain 0;
// voltages and currents bounded as typed cells are (MaxStepCellValue). Every
// row that is a step (a voltage, current, minute or second above 0) gets its
// output marker: off for "Off", on otherwise.
std::optional<TableFile<StepTableContent>> ReadStepFile(const QByteArray& bytes, TableFileDamage* damage = nullptr);
// The longest sampling interval a log file may give, in seconds.
inline constexpr float MaxLogFileInterval = 86400.0f;
// At most 1801 samples, each in the place its row holds: a row that lacks
// its voltage or current is a sample without a reading (-1), so the rows
// after it keep their ages; only a last row cut short by the end of the file
// is dropped.
std::optional<TableFile<LogFileContent>> ReadLogFile(const QByteArray& bytes, TableFileDamage* damage = nullptr);

// A number as the files write it (shortest decimal form, seven significant
// digits at most).
QString FileNumber(float value);
