// A hook for the interruption tests: with ATTXFER_TEST_KILL_AFTER=N in the
// environment, the process kills itself (as a power cut would end it) right
// after its N-th command line. Counting commands instead of timing makes
// every interruption point reachable and repeatable.
#pragma once

#include "dos/commands/interpreter.h"
#include "dos/environment.h"

namespace dos {

void ArmKillSwitch(Interpreter& interpreter, Environment& env);

// Ends the process at once, as a power cut would, with nothing flushed or
// closed: SIGKILL on a POSIX host; on Windows TerminateProcess with the
// status a shell reports for a SIGKILL (128 + 9), so the tests read a kill
// the same way on either host.
[[noreturn]] void KillThisProcess();

}  // namespace dos
