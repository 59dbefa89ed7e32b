#pragma once
#include <QString>
#include <QStringList>

#include "remote/scpi_errors.h"

class BenchPrograms;

// PROG:LOAD "path", PROG:RUN, PROG:PAUSE, PROG:RES, PROG:STOP and
// PROG:STAT? [(@S)] on the bench's programs.
enum class ScpiProgramCommand { Load, Run, Pause, Resume, Stop, Status };

struct ScpiProgramAnswer {
    ScpiFault fault; // code 0 when done
    QString answer;
};

// `programs` null: the bench runs no programs here (-200).
ScpiProgramAnswer RunScpiProgramCommand(BenchPrograms* programs, ScpiProgramCommand command,
                                        const QStringList& parameters);
