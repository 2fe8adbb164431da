// A hook for the interruption tests: with ATTXFER_TEST_KILL_AFTER=N in the
// environment, the process kills itself (SIGKILL, as a power cut would end
// it) right after its N-th command line. Counting commands instead of
// timing makes every interruption point reachable and repeatable.
#pragma once

#include "dos/commands/interpreter.h"
#include "dos/environment.h"

namespace dos {

void ArmKillSwitch(Interpreter& interpreter, Environment& env);

}  // namespace dos
