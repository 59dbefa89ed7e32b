#pragma once
#include <QColor>

#include "single/session/step_table.h"

// How the step grid colours the step table's check and the step under way.
inline const QColor StepValidColour(0, 128, 0);
inline const QColor StepInvalidColour(192, 0, 0);
// The background of the step under way while a program runs.
inline const QColor CurrentStepBackground(255, 240, 160);

// The colour of `column` (1..5) of a checked row: voltage and current by
// their check, minute, second and output always valid.
QColor StepCheckColour(const StepRowCheck& check, int column);
