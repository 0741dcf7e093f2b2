// orvalis-console's program after its limits are fitted: the command line read, the
// search run and its outcome reported; a library function, so that a test's own
// console can run it after a set-up of its own.
#pragma once

#include "search/PassSources.h"

// Returns the process's exit status. sources: where every pass's workers take
// their finds from.
int RunConsoleProgram(int argc, char* argv[], PassSources sources = PassSources::Program());
