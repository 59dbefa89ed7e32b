#pragma once
#include <QByteArray>

#include "programs/program_file.h"

// The program as a file the reader takes back unchanged: one key per line
// for the program, one step per line, values in their shortest exact form,
// defaults left out. Reading what this writes and writing it again gives the
// same bytes.
QByteArray WriteProgram(const Program& program);
