#include "single/session/waveform_tables.h"

#include "common/number_format.h"
#include "common/parse_unit_value.h"

#include <QRegularExpression>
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

bool hasSeparator(const QString& text)
{
    return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','));
}

// A number typed key by key: its value so far, and whether the text is a
// number still being typed that does not stand for its value yet (a lone
// sign or separator, an exponent without digits, a minus before zeros).
struct TypedNumber {
    float value = 0;
    bool inProgress = false;
};

TypedNumber ReadTyped(const QString& text)
{
    static const QRegularExpression prefix(QStringLiteral("^([+-]?)(\\d*(?:[.,]\\d*)?)([eE][+-]?\\d*)?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = prefix.match(t);
    if (!m.hasMatch())
        return {CellValue(text), false};
    const bool mantissaDigits = m.captured(2).contains(QRegularExpression(QStringLiteral("\\d")));
    const QString exponent = m.captured(3);
    const bool openExponent = !exponent.isEmpty() && !exponent.back().isDigit();
    // What stands so far: the text without an exponent that has no digits.
    const QString standing = openExponent ? t.left(t.size() - exponent.size()) : t;
    float value = mantissaDigits ? CellValue(standing) : 0.0f;
    if (value == 0)
        value = 0; // no "-0"
    const bool minusBeforeZero = m.captured(1) == QLatin1String("-") && value == 0;
    return {value, !mantissaDigits || openExponent || minusBeforeZero};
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
    return ParseCellValue(text);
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

CellEdit EditCell(int grid, int row, const QString& text, float ratedV)
{
    if (text.isEmpty())
        return {text, text, false};
    const TypedNumber typed = ReadTyped(text);
    const float maximum = CellMaximum(grid, row, ratedV);
    if (typed.value < 0 || typed.value > maximum) {
        const QString clamped = ShortestText(clampCell(typed.value, maximum));
        return {clamped, clamped, false};
    }
    if (isVoltageRow(grid, row)) {
        if (typed.inProgress)
            return {text, ShortestText(typed.value), false};
        if (isDecimalInProgress(text))
            return {text, text, false};
        const QString shown = ShortestText(typed.value);
        return {shown, shown, false};
    }
    // Time cells take whole seconds. A fraction typed there stays in the
    // editor as typed, so its digits never run into the whole part ("12.7"
    // is not 127), and the cell takes the nearest whole second.
    const int whole = RoundHalfEven(typed.value);
    const QString cell = QString::number(whole);
    const bool keepTyped = typed.inProgress || (isDecimalInProgress(text) && hasSeparator(text));
    return {keepTyped ? text : ShortestText(typed.value), cell, !typed.inProgress && float(whole) != typed.value};
}

QString RoundedTimeNote(const QString& typed, const QString& taken)
{
    return QStringLiteral("Whole seconds: %1 is taken as %2 s").arg(typed.trimmed(), taken);
}

QString FinishCellText(int grid, int row, const QString& text, float ratedV)
{
    if (text.trimmed().isEmpty())
        return QString();
    const float value = clampCell(ReadTyped(text).value, CellMaximum(grid, row, ratedV));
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
