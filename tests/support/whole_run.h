// Whole runs of the program in-process, as main() makes them: run::Main on
// the storage a run uses (dos/storage/run_storage.h), built over the file
// system a test gives (a MemoryFileSystem, a fault or crash layer over one,
// a host file system in a temporary folder), with drive C: mapped to the
// folder "c" and the clock standing on 28 September, 14:05 (the log is
// 09281405.log). The fault, power-cut, scratch and private-run tests all
// run through it.
#pragma once

#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/run_storage.h"
#include "support/fakes.h"

namespace testing_support {

// The status a run that throws out of run::Main stands for: the real
// program would end through std::terminate, an abort.
inline constexpr int kAbortStatus = 134;

class WholeRun {
 public:
  WholeRun();

  // One run with `args` (after the program's name) on `storage`; its exit
  // status. An exception out of run::Main is put on the screen as
  // "<terminate: what>" and gives kAbortStatus.
  int Run(dos::RunStorage& storage, const std::vector<std::string>& args = {});
  // The same on a storage built over `fs` for this run alone.
  int Run(dos::FileSystem& fs, dos::StorageOptions options = {},
          const std::vector<std::string>& args = {});

  CapturingConsole console;
  FixedClock clock;
  MapEnvironment env;
  std::string current_dir = ".";
};

}  // namespace testing_support
