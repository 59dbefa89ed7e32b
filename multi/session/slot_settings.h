#pragma once
#include <QString>

// What the multi-supply console last set on a supply, or learnt from its
// identification: the output state and the setpoints. The supplies are not
// asked again, so a change made on a supply's own panel is not seen here.
struct SlotSettings {
    int output = -1;  // 1 on, 0 off, -1 not known
    float volts = -1; // -1 not known
    float amps = -1;
};

// From a "GALL" reply: the output digit and the active preset's setpoints;
// nothing known from a reply that is not good.
SlotSettings SettingsFromGall(const QString& reply);

// The value a "VOLT" or "CURR" parameter of this console stands for (both
// in hundredths); -1 for one that is not digits.
float SetpointFromParameter(const QString& parameter);
