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

// A step from its values, formatted as the grid shows them.
inline StepRow MakeStep(float volts, float amps, int minutes, int seconds, bool on = true)
{
    return MakeStepRow(1, FormatStepCell(VoltageColumn, volts), FormatStepCell(CurrentColumn, amps),
                       QString::number(minutes), QString::number(seconds), on ? OutputOnMarker : OutputOffMarker);
}
