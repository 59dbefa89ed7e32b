#include "programs/program_timeline.h"

QList<ProgramTimePoint> ProgramTimeline(const Program& program)
{
    QList<ProgramTimePoint> points;
    ProgramTimePoint now;
    points << now;
    for (const ProgramStep& step : program.steps) {
        if (step.output)
            now.output = *step.output;
        ProgramTimePoint target = now;
        if (step.voltage)
            target.volts = *step.voltage;
        if (step.current)
            target.amps = *step.current;
        if (step.rampS > 0) {
            points << now;
            target.atS = now.atS + step.rampS;
        }
        now = target;
        points << now;
        now.atS += step.holdS + (step.until && step.timeoutS ? *step.timeoutS : 0);
        points << now;
    }
    return points;
}
