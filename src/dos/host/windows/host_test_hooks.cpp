#include <windows.h>

#include <cstdlib>

#include "dos/test_hooks.h"

namespace dos {

void KillThisProcess() {
  TerminateProcess(GetCurrentProcess(), 128 + 9);
  std::abort();  // not reached: the process ends within the call
}

}  // namespace dos
