#include "single/session/step_table.h"

#include <Qt>
#include <algorithm>
#include <cmath>

#include "common/number_format.h"
#include "common/parse_unit_value.h"

namespace {

int wholeInRange(float value, int max)
{
    if (!(value > 0))
        return 0;
    if (value >= float(max))
        return max;
    return int(std::lround(value));
}

} // namespace

QString StepColumnTitle(int column)
{
    static const char* titles[StepColumnCount] = {"Step", "Voltage", "Current", "Minute", "Second", "Output"};
    return column >= 0 && column < StepColumnCount ? QLatin1String(titles[column]) : QString();
}

int StepColumnTwips(int column)
{
    static const int twips[StepColumnCount] = {800, 1200, 1200, 1000, 1000, 1000};
    return column >= 0 && column < StepColumnCount ? twips[column] : 0;
}

bool StepRow::operator==(const StepRow& other) const
{
    return std::equal(std::begin(cells), std::end(cells), std::begin(other.cells));
}

float StepCellValue(const StepRow& row, int column)
{
    return ParseCellValue(row[column]);
}

bool IsStep(const StepRow& row)
{
    for (int c = VoltageColumn; c <= SecondColumn; ++c)
        if (StepCellValue(row, c) > 0)
            return true;
    return false;
}

bool HasAllStepCells(const StepRow& row)
{
    for (int c = VoltageColumn; c <= SecondColumn; ++c)
        if (row[c].isEmpty())
            return false;
    return true;
}

int StepMinutes(const StepRow& row)
{
    return wholeInRange(StepCellValue(row, MinuteColumn), MaxStepMinutes);
}

int StepSeconds(const StepRow& row)
{
    return wholeInRange(StepCellValue(row, SecondColumn), MaxStepSeconds);
}

qint64 StepDurationMs(const StepRow& row)
{
    return qint64(StepMinutes(row)) * 60000 + qint64(StepSeconds(row)) * 1000;
}

int StepCount(const StepRows& rows)
{
    int n = 0;
    while (n < rows.size() && StepDurationMs(rows[n]) > 0)
        ++n;
    return n;
}

QString FormatStepCell(int column, float value)
{
    switch (column) {
    // A step never applies a negative value: the cell shows the 0 it sends.
    case VoltageColumn:
        return FormatNumber(std::clamp(value, 0.0f, MaxStepCellValue), QStringLiteral("0.0"));
    case CurrentColumn:
        return FormatNumber(std::clamp(value, 0.0f, MaxStepCellValue), QStringLiteral("0.00"));
    case MinuteColumn:
        return QString::number(wholeInRange(value, MaxStepMinutes));
    case SecondColumn:
        return QString::number(wholeInRange(value, MaxStepSeconds));
    default:
        return QString();
    }
}

bool StepWantsOutputOn(const QString& marker)
{
    return marker == OutputOnMarker || marker == QLatin1String("On");
}

StepEdit LiveEditStep(int column, const QString& editorText)
{
    StepEdit edit{QString(), editorText, false};
    const float v = ParseCellValue(editorText);
    if ((column == VoltageColumn || column == CurrentColumn) && v < 0) {
        // As in the waveform cells: a negative setpoint is 0, in the editor too.
        edit.editorText = QStringLiteral("0");
        edit.editorReplaced = true;
    } else if (column == MinuteColumn || column == SecondColumn) {
        const int max = column == MinuteColumn ? MaxStepMinutes : MaxStepSeconds;
        // A step time is never negative nor above its maximum.
        if (v > float(max)) {
            edit.editorText = QString::number(max);
            edit.editorReplaced = true;
        } else if (v < 0) {
            edit.editorText = QStringLiteral("0");
            edit.editorReplaced = true;
        }
    }
    edit.cellText = FormatStepCell(column, v);
    return edit;
}

void EnsureOutputMarker(StepRow& row)
{
    if (IsStep(row)) {
        if (row[OutputColumn].isEmpty())
            row[OutputColumn] = OutputOnMarker;
    } else {
        row[OutputColumn].clear();
    }
}

void ToggleOutputMarker(StepRow& row)
{
    if (!HasAllStepCells(row)) {
        row[OutputColumn].clear();
        return;
    }
    row[OutputColumn] = row[OutputColumn] == OutputOffMarker ? OutputOnMarker : OutputOffMarker;
}

void ClearStepRow(StepRow& row)
{
    for (int c = VoltageColumn; c <= OutputColumn; ++c)
        row[c].clear();
}

QList<StepRowCheck> CheckStepTable(const StepRows& rows, float upperVoltageLimit, float upperCurrentLimit)
{
    QList<StepRowCheck> checks;
    const int n = StepCount(rows);
    for (int r = 0; r < n; ++r) {
        const float v = StepCellValue(rows[r], VoltageColumn);
        const float c = StepCellValue(rows[r], CurrentColumn);
        checks.append({v >= 0 && v <= upperVoltageLimit, c > 0 && c <= upperCurrentLimit});
    }
    return checks;
}

bool MoveStepCell(int key, int rowCount, int* row, int* column)
{
    switch (key) {
    case Qt::Key_Left:
        *column = std::max(int(VoltageColumn), *column - 1);
        return true;
    case Qt::Key_Right:
        *column = std::min(int(SecondColumn), *column + 1);
        return true;
    case Qt::Key_Up:
        *row = std::max(0, *row - 1);
        return true;
    case Qt::Key_Down:
        *row = std::min(rowCount - 1, *row + 1);
        return true;
    default:
        return false;
    }
}

int CycleCount(const QString& text)
{
    // Endless only for a typed 0: a negative count, a fraction below one
    // and text that is no number all run the table once.
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool isNumber = false;
    const float typed = number.toFloat(&isNumber);
    if (isNumber && typed == 0)
        return 0;
    return std::max(1, wholeInRange(ParseCellValue(text), MaxCycles));
}

QString CycleText(const QString& text)
{
    return QString::number(CycleCount(text));
}

float ClampStepValue(float value, float limit)
{
    if (!(value > 0) || !(limit > 0))
        return 0;
    return std::min(value, limit);
}
