#pragma once
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include "single/session/setpoint_rules.h"

// The setpoint dial's geometry and rules, without a widget. Lengths are in
// the dial's own units: origin at the top left of a 1600 x 1600 picture, y
// growing downwards.

inline constexpr double DialCentreX = 800;
inline constexpr double DialCentreY = 800;
inline constexpr double DialRadius = 750;   // radius of the dial face
inline constexpr int KnobOrbit = 440;       // knob centre's distance from the dial centre
inline constexpr double KnobRadius = 100;
inline constexpr double DialPictureSize = 1600; // the square the geometry lives in
inline constexpr double DialStep = 0.1;     // volts or amperes per sector

// The knob's resting place: nine o'clock.
inline constexpr QPointF DialKnobHome{DialCentreX - KnobOrbit, DialCentreY};

// Sector 0..11 of the point (x, y), counted clockwise from nine o'clock in
// 30-degree sectors (0 is nine to ten o'clock, 3 twelve to one, 6 three to
// four, 9 six to seven). The offsets from the centre are rounded to whole
// units; a point is near the horizontal when |dy| < d/2 and near the
// vertical when |dx| < d/2, the horizontal tested first, so a point on a
// 30-degree boundary belongs to the sector nearer the diagonal. Points with
// dx = 0 count as right of the centre, dy = 0 as below it (nine o'clock
// itself is in sector 11, twelve o'clock in 3).
int DialSectorAt(double x, double y);

// Steps from sector `from` to sector `to` the shorter way around: 11 -> 0 is
// +1, 0 -> 11 is -1, a difference of six counts as +6.
int DialStepCount(int from, int to);

// The setpoint box text after `steps` steps of 0.1 from `boxText` (text that
// does not parse counts as 0). Voltage mode: "0.0V"; below 0 -> "0.0V",
// above the UVL -> the UVL, above RatedV -> RatedV. Current mode: the same
// with "0.00A", the UCL and RatedC.
QString DialTurnedText(int mode, const QString& boxText, int steps, const SupplyLimits& limits);

// The knob's centre for a pointer at (x, y): on its orbit in the pointer's
// direction. A pointer on the centre itself leaves the knob where it is.
QPointF KnobTowards(QPointF knob, double x, double y);

// One thing the dial draws, in the dial's units. Line widths are in pixels.
struct DialPrimitive {
    enum Kind { Circle, Line };
    Kind kind = Circle;
    QPointF centre;     // circle centre
    double radius = 0;  // circle radius
    QPointF from, to;   // line ends
    int lineWidth = 1;
    QColor colour;      // invalid: the picture's foreground colour
    friend bool operator==(const DialPrimitive&, const DialPrimitive&) = default;
};

// What the dial draws, in its order, with the knob at `knob`: the three face
// circles (750, 720, 690; width 2; greys 64, 128, 224), the knob's inner
// circle (90, grey 128), the knob's rim (100, width 1, foreground) and the
// pointer line from the dial centre to the knob's rim point nearest it.
QList<DialPrimitive> DrawDialPrimitives(QPointF knob);

// The dial's mouse state: pressKnob, dragKnob and releaseKnob on the
// dial's units, without drawing.
class DialState {
public:
    QPointF knob() const { return knob_; }
    bool dragging() const { return dragging_; }
    int sector() const { return sector_; }

    // A press within KnobRadius of the knob's centre grabs it and takes the
    // pointer's sector; a press elsewhere does nothing. Returns whether the
    // knob is held.
    bool press(double x, double y);

    struct Move {
        bool inside = false; // the pointer was strictly inside the face (redraw)
        int steps = 0;       // setpoint steps to apply (0: the sector did not change)
    };
    // A move while the knob is held and the pointer is strictly inside the
    // face puts the knob on its orbit towards the pointer and counts the
    // steps from the last sector seen inside. Moves outside the face, or
    // while the knob is not held, change nothing.
    Move move(double x, double y);

    void release() { dragging_ = false; }

private:
    QPointF knob_ = DialKnobHome;
    bool dragging_ = false;
    int sector_ = 0;
};
