#include "single/dial_geometry.h"

#include <cmath>

#include "common/parse_unit_value.h"

namespace {

double distanceFromCentre(double x, double y)
{
    return std::hypot(x - DialCentreX, y - DialCentreY);
}

} // namespace

int DialSectorAt(double x, double y)
{
    const long long dx = std::llround(x - DialCentreX);
    const long long dy = std::llround(y - DialCentreY);
    // |dy| < d/2  <=>  4 dy^2 < dx^2 + dy^2  <=>  3 dy^2 < dx^2: whole numbers,
    // so the comparison on a boundary is exact.
    const bool nearHorizontal = 3 * dy * dy < dx * dx;
    const bool nearVertical = 3 * dx * dx < dy * dy;
    // Columns: near the horizontal, neither, near the vertical.
    static constexpr int table[4][3] = {
        {0, 1, 2},   // upper left
        {5, 4, 3},   // upper right
        {6, 7, 8},   // lower right
        {11, 10, 9}, // lower left
    };
    int quadrant;
    if (dy < 0)
        quadrant = dx < 0 ? 0 : 1;
    else
        quadrant = dx < 0 ? 3 : 2;
    const int column = nearHorizontal ? 0 : (nearVertical ? 2 : 1);
    return table[quadrant][column];
}

int DialStepCount(int from, int to)
{
    const int k = to - from;
    if (k <= -6)
        return k + 12;
    if (k >= 7)
        return k - 12;
    return k;
}

QString DialTurnedText(int mode, const QString& boxText, int steps, const SupplyLimits& limits)
{
    const double v = static_cast<double>(ParseUnitValue(boxText)) + steps * DialStep;
    const bool voltage = mode == VoltageSetpoint;
    const double limit = voltage ? limits.upperVoltageLimit : limits.upperCurrentLimit;
    const double rated = voltage ? limits.ratedV : limits.ratedC;
    double shown = v;
    if (v < 0)
        shown = 0;
    else if (v > limit)
        shown = limit;
    else if (v > rated)
        shown = rated;
    return voltage ? VoltageBoxText(shown) : CurrentBoxText(shown);
}

QPointF KnobTowards(QPointF knob, double x, double y)
{
    const double d = distanceFromCentre(x, y);
    if (d == 0)
        return knob;
    return {DialCentreX + (x - DialCentreX) * KnobOrbit / d, DialCentreY + (y - DialCentreY) * KnobOrbit / d};
}

QList<DialPrimitive> DrawDialPrimitives(QPointF knob)
{
    const QPointF centre(DialCentreX, DialCentreY);
    const double f = KnobRadius / KnobOrbit;
    DialPrimitive rim{DialPrimitive::Circle, knob, KnobRadius, {}, {}, 1, QColor()};
    DialPrimitive pointer{DialPrimitive::Line, {}, 0, centre, knob - f * (knob - centre), 1, QColor()};
    return {
        {DialPrimitive::Circle, centre, DialRadius, {}, {}, 2, QColor(64, 64, 64)},
        {DialPrimitive::Circle, centre, DialRadius - 30, {}, {}, 2, QColor(128, 128, 128)},
        {DialPrimitive::Circle, centre, DialRadius - 60, {}, {}, 2, QColor(224, 224, 224)},
        {DialPrimitive::Circle, knob, KnobRadius - 10, {}, {}, 2, QColor(128, 128, 128)},
        rim,
        pointer,
    };
}

bool DialState::press(double x, double y)
{
    if (std::hypot(x - knob_.x(), y - knob_.y()) <= KnobRadius) {
        dragging_ = true;
        sector_ = DialSectorAt(x, y);
    }
    return dragging_;
}

DialState::Move DialState::move(double x, double y)
{
    Move result;
    if (!dragging_ || !(distanceFromCentre(x, y) < DialRadius))
        return result;
    result.inside = true;
    knob_ = KnobTowards(knob_, x, y);
    const int s = DialSectorAt(x, y);
    if (s != sector_) {
        result.steps = DialStepCount(sector_, s);
        sector_ = s;
    }
    return result;
}
