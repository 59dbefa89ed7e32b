#pragma once
// The step tables the crash-safety helper saves, one per generation: every
// row of a generation carries its number, so a table read back after a crash
// shows whether it is one generation whole.
#include "single/steps/step_table.h"

inline StepRows CrashGeneration(int generation)
{
    StepRows rows;
    for (int n = 1; n <= StepRowCount; ++n) {
        StepRow row;
        row[StepNumberColumn] = QString::number(n);
        row[VoltageColumn] = FormatStepCell(VoltageColumn, float((generation * 7 + n) % 1500 + 1) / 100.0f);
        row[CurrentColumn] = FormatStepCell(CurrentColumn, float((generation + n) % 400 + 1) / 100.0f);
        row[MinuteColumn] = QString::number(generation % 60);
        row[SecondColumn] = QString::number((generation / 60 + n) % 60);
        row[OutputColumn] = (generation + n) % 2 ? OutputOnMarker : OutputOffMarker;
        rows << row;
    }
    return rows;
}
