#include <unistd.h>

#include "dos/host_platform.h"

namespace dos {

HostConsole::HostConsole(Environment& env) {
  // Nothing reaches a file or a pipe for a clear, so captured output holds
  // only the program's own lines; nor a terminal that cannot clear, where
  // the sequence would only show as junk.
  const std::optional<std::string> term = env.Get("TERM");
  may_clear_ =
      ::isatty(STDOUT_FILENO) == 1 && term && !term->empty() && *term != "dumb";
}

}  // namespace dos
