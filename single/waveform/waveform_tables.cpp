#include "single/waveform/waveform_tables.h"

#include "common/number_format.h"
#include "common/parse_unit_value.h"

#include <Qt>

#include <algorithm>
#include <cmath>

namespace {

const char* const PresetTitles[PresetGridColumns * PresetGridRows] = {
    "", "A", "B", "C", "Voltage(V)", "", "", "", "Time(S)", "", "", ""};
const char* const TransitNames[TransitGridColumns] = {"A-B", "B-A", "A-C", "C-A", "B-C", "C-B"};

bool isVoltageRow(int grid, int row) { return grid == PresetGrid && row == 1; }

// A decimal number still being typed: digits with at most one separator,
// possibly ending in it.
bool isDecimalInProgress(const QString& text)
{
    const QString t = text.trimmed();
    int separators = 0;
    int digits = 0;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == u'.' || c == u',')
            ++separators;
        else
            return false;
    }
    return separators <= 1 && (digits > 0 || separators > 0);
}

float clampCell(float value, float maximum)
{
    if (value < 0)
        return 0;
    return value > maximum ? maximum : value;
}

} // namespace

int GridColumns(int grid) { return grid == PresetGrid ? PresetGridColumns : TransitGridColumns; }
int GridRows(int grid) { return grid == PresetGrid ? PresetGridRows : TransitGridRows; }

float CellValue(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return ParseUnitValue(t);
}

int RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Far beyond any cell's range; keeps the conversion defined.
    value = std::clamp(value, -1e9, 1e9);
    return static_cast<int>(std::nearbyint(value)); // default mode: to nearest, halves to even
}

WaveformTables WaveformTables::withTitles()
{
    WaveformTables t;
    for (int i = 0; i < int(t.presets.size()); ++i)
        t.presets[i] = QLatin1String(PresetTitles[i]);
    for (int k = 0; k < TransitGridColumns; ++k)
        t.transits[TransitNameCell(k)] = QLatin1String(TransitNames[k]);
    return t;
}

void WaveformTables::fill(const float presetVolts[3], const int dwellTimes[3], const int transitTimes[6])
{
    for (int i = 0; i < 3; ++i) {
        presets[PresetVoltageCell(i)] = ShortestText(presetVolts[i]);
        presets[PresetDwellCell(i)] = QString::number(dwellTimes[i]);
    }
    for (int k = 0; k < 6; ++k)
        transits[TransitTimeCell(k)] = QString::number(transitTimes[k]);
}

void WaveformTables::clearValues()
{
    for (int i = 0; i < 3; ++i) {
        presets[PresetVoltageCell(i)].clear();
        presets[PresetDwellCell(i)].clear();
    }
    for (int k = 0; k < 6; ++k)
        transits[TransitTimeCell(k)].clear();
}

int TransitIndex(const WaveformTables& tables, const QString& first, const QString& second)
{
    const QString name = first + QLatin1Char('-') + second;
    for (int k = 0; k < TransitGridColumns; ++k)
        if (tables.transits[TransitNameCell(k)] == name)
            return k;
    return -1;
}

bool CellEditable(int grid, int row, int column)
{
    if (row < 1 || row >= GridRows(grid) || column < 0 || column >= GridColumns(grid))
        return false;
    return grid != PresetGrid || column >= 1;
}

float CellMaximum(int grid, int row, float ratedV)
{
    if (grid != PresetGrid)
        return TransitCellMaximum;
    if (isVoltageRow(grid, row) && ratedV > 0 && ratedV < PresetCellMaximum)
        return ratedV;
    return PresetCellMaximum;
}

QString EditCellText(int grid, int row, const QString& text, float ratedV)
{
    if (text.isEmpty())
        return text;
    const float value = CellValue(text);
    const float maximum = CellMaximum(grid, row, ratedV);
    if (value < 0 || value > maximum)
        return ShortestText(clampCell(value, maximum));
    if (isVoltageRow(grid, row) && isDecimalInProgress(text))
        return text;
    return ShortestText(value);
}

QString FinishCellText(int grid, int row, const QString& text, float ratedV)
{
    if (text.trimmed().isEmpty())
        return QString();
    const float value = clampCell(CellValue(text), CellMaximum(grid, row, ratedV));
    if (isVoltageRow(grid, row))
        return ShortestText(value);
    return QString::number(RoundHalfEven(value));
}

std::optional<CellPosition> MoveCell(int grid, CellPosition from, int key)
{
    const int lastColumn = GridColumns(grid) - 1;
    switch (key) {
    case Qt::Key_Up:
        if (grid == PresetGrid && from.row == 2)
            return CellPosition{1, from.column};
        return std::nullopt;
    case Qt::Key_Down:
        if (grid == PresetGrid && from.row == 1)
            return CellPosition{2, from.column};
        return std::nullopt;
    case Qt::Key_Right:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (from.column < lastColumn)
            return CellPosition{from.row, from.column + 1};
        if (grid == PresetGrid && from.row == 1)
            return CellPosition{2, 1};
        return std::nullopt;
    case Qt::Key_Left: {
        const int firstColumn = grid == PresetGrid ? 1 : 0;
        if (from.column > firstColumn)
            return CellPosition{from.row, from.column - 1};
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
