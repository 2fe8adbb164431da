#include <csignal>
#include <cstdlib>

#include "dos/test_hooks.h"

namespace dos {

void KillThisProcess() {
  std::raise(SIGKILL);
  std::abort();  // not reached: SIGKILL cannot be caught
}

}  // namespace dos
