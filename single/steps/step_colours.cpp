#include "single/steps/step_colours.h"

QColor StepCheckColour(const StepRowCheck& check, int column)
{
    if (column == VoltageColumn)
        return check.voltageValid ? StepValidColour : StepInvalidColour;
    if (column == CurrentColumn)
        return check.currentValid ? StepValidColour : StepInvalidColour;
    return StepValidColour;
}
