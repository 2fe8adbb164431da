// The main line of a run: start-up, the stages in their order, the per-entry
// loop and the two exits. Returns the process's exit status.
#pragma once

#include "dos/platform.h"

namespace run {

// Handles the command line (--help, --version, anything else refused) and
// performs one run. Exit status: 0 after the normal exit, 1 after the error
// exit or when the run log cannot be created, 2 for a bad argument.
int Main(dos::Platform& platform, int argc, char** argv);

}  // namespace run
