#pragma once
#include <QList>

// One setpoint of a ramp: when it goes out, counted from the ramp's start,
// and its value.
struct RampPoint {
    qint64 atMs = 0;
    double value = 0;
};

// The setpoints that move a value from `from` to `to` over `durationMs`: at
// most one every `spacingMs`, each a multiple of `resolution` and further
// than the one before in the ramp's direction, the last exactly `to` at the
// ramp's end. No point for a ramp that goes nowhere.
QList<RampPoint> RampPoints(double from, double to, qint64 durationMs, double resolution, qint64 spacingMs);
