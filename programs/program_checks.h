#pragma once
#include <QList>
#include <QString>

#include "programs/program_file.h"

class Supply;

// What one supply accepts: its setpoints' upper bounds from its rating and
// its console's limits, or why it cannot run a program at all.
struct ProgramSupplyBounds {
    QString supply;
    QString unavailable; // empty when the supply can run a program
    double voltsHigh = 0;
    double ampsHigh = 0;
};

// The bounds of a supply as it stands now.
ProgramSupplyBounds BoundsOfSupply(const Supply& supply);

// Why `program` cannot run on these supplies ("step 2, slot-01: voltage
// 30 V is above the supply's limit of 27 V"), empty when it can. Every
// supply the program lists must be among `bounds`.
QString CheckProgramBounds(const Program& program, const QList<ProgramSupplyBounds>& bounds);
