// The two ways a run ends. NormalExit follows the last entry: the counts,
// the summary rows, the closing line. ErrorExit follows a failure the run
// cannot go on from: the lines that ask the user to send the log in. Both
// close the run log and return the process's exit status.
#pragma once

#include <string>

#include "context/run_context.h"
#include "run/run_state.h"

namespace run {

// The exit statuses: the normal exit, the error exit (also when no run
// could start: another run holds the folders, the log cannot be made), an
// argument that starts no run, and the normal exit after a command the host
// failed left some mail in the spool for a later run.
inline constexpr int kNormalStatus = 0;
inline constexpr int kErrorStatus = 1;
inline constexpr int kUsageStatus = 2;
inline constexpr int kPartialStatus = 3;
// (4 on Windows, dos::kFailedInsideStatus: the program failed inside
// itself.)

// The normal exit's counts, summary rows and closing line; closes the log.
// Returns the exit status: kNormalStatus, or kPartialStatus after a command
// the host failed (with one line on standard error that names it). Throws
// the log's errors.
int NormalExit(RunState& state);

// The error exit's lines; closes the log; one line on standard error says
// why (RunContext::ExitReason) and where the log is. Returns kErrorStatus.
// Never throws: a log that cannot be written any more loses its lines, the
// screen still shows them.
int ErrorExit(RunState& state);

// Writes a log line unless the log is closed or cannot take it (the disk
// that failed may be the log's); a failing line must not start another
// round of the trap.
void LogQuietly(context::RunContext& context, const std::string& line);

}  // namespace run
