// Tests that the Windows build cannot run as the Linux one does are skipped
// there, each with its reason: what it checks has no counterpart on Windows
// (a FIFO, a tmpfs for a full disk, a pseudo-terminal, root's rights), or it
// needs a Linux program that a Windows program cannot run (strace). Tests
// that only decode with sharutils' uudecode or Python check in process on
// Windows instead (support/uu_oracle.h).
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define ATTXFER_SKIP_ON_WINDOWS(reason) \
  GTEST_SKIP() << "not on Windows: " << (reason)
#else
#define ATTXFER_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
