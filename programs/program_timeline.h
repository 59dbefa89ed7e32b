#pragma once
#include <QList>

#include "programs/program_file.h"

// The setpoints a program gives over one cycle, for its preview: a point at
// every change, ramps as straight lines. A wait counts as its time-out (or
// nothing when it has none); values before the first step sets them are 0.
struct ProgramTimePoint {
    double atS = 0;
    double volts = 0;
    double amps = 0;
    bool output = false;
};
QList<ProgramTimePoint> ProgramTimeline(const Program& program);
