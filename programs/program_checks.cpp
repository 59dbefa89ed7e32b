#include "programs/program_checks.h"

#include <algorithm>
#include <cmath>

#include "sessions/supply.h"

ProgramSupplyBounds BoundsOfSupply(const Supply& supply)
{
    ProgramSupplyBounds b;
    b.supply = supply.name();
    if (!supply.available())
        b.unavailable = QStringLiteral("its console is closed or does not poll it");
    else if (!supply.identification().identified)
        b.unavailable = QStringLiteral("it is not identified");
    b.voltsHigh = supply.clamp(Setpoint::Voltage).high;
    b.ampsHigh = supply.clamp(Setpoint::Current).high;
    if (b.unavailable.isEmpty() && !(b.voltsHigh > 0 && b.ampsHigh > 0))
        b.unavailable = QStringLiteral("its limits are not known");
    return b;
}

namespace {

QString Volts(double v) { return QString::number(v, 'g', 6); }

} // namespace

QString CheckProgramBounds(const Program& program, const QList<ProgramSupplyBounds>& bounds)
{
    const QStringList names = program.allSupplies ? QStringList() : program.supplies;
    QList<ProgramSupplyBounds> used;
    for (const QString& name : names) {
        auto it = std::find_if(bounds.begin(), bounds.end(), [&](const ProgramSupplyBounds& b) { return b.supply == name; });
        if (it == bounds.end())
            return QStringLiteral("%1: no such supply on this bench").arg(name);
        used << *it;
    }
    if (program.allSupplies)
        used = bounds;
    if (used.isEmpty())
        return QStringLiteral("no supply to run on");
    for (const ProgramSupplyBounds& b : used)
        if (!b.unavailable.isEmpty())
            return QStringLiteral("%1: cannot run a program: %2").arg(b.supply, b.unavailable);
    for (int k = 0; k < program.steps.size(); ++k) {
        const ProgramStep& step = program.steps[k];
        for (const ProgramSupplyBounds& b : used) {
            if (step.voltage && *step.voltage > b.voltsHigh + 1e-9)
                return QStringLiteral("step %1, %2: voltage %3 V is above the supply's limit of %4 V")
                    .arg(k + 1)
                    .arg(b.supply, Volts(*step.voltage), Volts(b.voltsHigh));
            if (step.current && *step.current > b.ampsHigh + 1e-9)
                return QStringLiteral("step %1, %2: current %3 A is above the supply's limit of %4 A")
                    .arg(k + 1)
                    .arg(b.supply, Volts(*step.current), Volts(b.ampsHigh));
        }
    }
    return {};
}
