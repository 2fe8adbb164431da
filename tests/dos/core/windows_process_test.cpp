// How the Windows build ends when it fails inside itself: with a status of
// its own (4) and one attxfer: line on standard error, never with 3 (a
// run that met a host error) as abort() would, nor with an exception's
// code and a crash dialog. Windows only: on Linux such a process ends by a
// signal.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

#include "dos/host_process.h"

namespace dos {
namespace {

void Prepare() {
  static char name[] = "attxfer";
  static char* args[] = {name, nullptr};
  int argc = 1;
  char** argv = args;
  PrepareProcess(argc, argv);
}

TEST(WindowsProcessDeathTest, AFailureInsideEndsWithItsOwnStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Prepare();
        std::terminate();
      },
      ::testing::ExitedWithCode(kFailedInsideStatus),
      "attxfer: the program failed inside itself \\(an error nobody caught\\)");
  EXPECT_EXIT(
      {
        Prepare();
        std::abort();
      },
      ::testing::ExitedWithCode(kFailedInsideStatus),
      "failed inside itself \\(abort\\)");
  EXPECT_EXIT(
      {
        Prepare();
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
      },
      ::testing::ExitedWithCode(kFailedInsideStatus),
      "failed inside itself \\(exception 0xc0000005\\)");
}

}  // namespace
}  // namespace dos

#endif  // _WIN32
