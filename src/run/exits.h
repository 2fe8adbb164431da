// The two ways a run ends. NormalExit follows the last entry: the counts,
// the summary rows, the closing line. ErrorExit follows a failure the run
// cannot go on from: the lines that ask the user to send the log in. Both
// close the run log and return the process's exit status.
#pragma once

#include <string>

#include "context/run_context.h"
#include "run/run_state.h"

namespace run {

// The normal exit's counts, summary rows and closing line; closes the log.
// Returns the exit status (0). Throws the log's errors.
int NormalExit(RunState& state);

// The error exit's lines; closes the log. Returns the exit status (1).
// Never throws: a log that cannot be written any more loses its lines, the
// screen still shows them.
int ErrorExit(RunState& state);

// Writes a log line unless the log is closed or cannot take it (the disk
// that failed may be the log's); a failing line must not start another
// round of the trap.
void LogQuietly(context::RunContext& context, const std::string& line);

}  // namespace run
