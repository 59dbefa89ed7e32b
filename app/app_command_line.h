#pragma once
#include "common/command_line.h"

// krn-control's options: the table its --help, its man page and its
// argument check come from.
CommandLine KrnControlCommandLine();
