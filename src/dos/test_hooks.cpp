/*
 * Chains a counter onto the interpreter's after_command hook, keeping any hook already set there.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "dos/test_hooks.h"

namespace dos {

void ArmKillSwitch(Interpreter& interpreter, Environment& env) {
  std::optional<std::string> value = env.Get("ATTXFER_TEST_KILL_AFTER");
  if (!value) return;
  long limit = std::strtol(value->c_str(), nullptr, 10);
  // Text without a leading number parses as 0 and arms nothing.
  if (limit <= 0) return;
  // Shared, so copies of the std::function advance one count.
  auto count = std::make_shared<long>(0);
  auto previous = interpreter.after_command;
  interpreter.after_command = [count, limit, previous](std::string_view line) {
    if (previous) previous(line);
    if (++*count >= limit) KillThisProcess();
  };
}

}  // namespace dos
