// The error trap: the one place where every failure of a run lands. It
// counts the failure, tells the user and the log what went wrong, and
// decides how the run goes on: a missing control file or a missing encoded
// attachment concerns one entry only, and the run finishes that entry
// through Delivery; every other failure ends the run through ErrorExit.
#pragma once

#include <string>

#include "dos/dos_error.h"
#include "run/run_state.h"

namespace run {

enum class TrapResult {
  kDelivery,   // the entry's recovery is written; go on with Delivery
  kErrorExit,  // the trap's lines are written; go on with ErrorExit
};

// Handles failure number `number`. `in_entry` tells whether the run is in
// the per-entry loop (only there can the trap resume at Delivery). A
// failure while the trap itself is at work takes the unrecoverable branch.
// `path` (the host file the failure concerns) and `detail` (the host's
// words) go into the line on standard error when the run ends.
TrapResult ErrorTrap(RunState& state, int number, bool in_entry,
                     const std::string& path = {},
                     const std::string& detail = {});

// The failure an exception stands for, handed to ErrorTrap.
TrapResult ErrorTrap(RunState& state, const dos::DosError& error,
                     bool in_entry);

}  // namespace run
