#pragma once
// Step rows for the step program tests.
#include <QMetaType>

#include "single/session/step_table.h"

Q_DECLARE_METATYPE(StepRow)

// A row from its cell texts.
inline StepRow MakeStepRow(int n, const QString& v, const QString& c, const QString& m, const QString& s,
                           const QString& out = QString())
{
    StepRow row;
    row[StepNumberColumn] = QString::number(n);
    row[VoltageColumn] = v;
    row[CurrentColumn] = c;
    row[MinuteColumn] = m;
    row[SecondColumn] = s;
    row[OutputColumn] = out;
    return row;
}

// `table` with its first rows replaced by `steps` and the others blank,
// numbered from 1.
inline StepRows WithSteps(StepRows table, const StepRows& steps)
{
    for (int i = 0; i < table.size(); ++i) {
        table[i] = i < steps.size() ? steps[i] : MakeStepRow(i + 1, "", "", "", "");
        table[i][StepNumberColumn] = QString::number(i + 1);
    }
    return table;
}

// A step from its values, formatted as the grid shows them.
inline StepRow MakeStep(float volts, float amps, int minutes, int seconds, bool on = true)
{
    return MakeStepRow(1, FormatStepCell(VoltageColumn, volts), FormatStepCell(CurrentColumn, amps),
                       QString::number(minutes), QString::number(seconds), on ? OutputOnMarker : OutputOffMarker);
}
