// A whole platform in memory, for tests of a stage: a MemoryFileSystem with
// drive C: mapped to the folder "c", DosPaths, Channels, an Interpreter with
// every standard command, a CapturingConsole, and a RunContext whose run log
// is open on channel 9 as "test.log".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "context/run_context.h"
#include "dos/channels.h"
#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace testing_support {

class StageFixture {
 public:
  StageFixture();
  ~StageFixture();

  // Settings for C:\SPOOL, C:\WORK and C:\BACKUP (the folders exist).
  config::Settings DefaultSettings() const;

  // The run log so far, split into lines (CR LF removed).
  std::vector<std::string> LogLines();
  // The log lines after the first `from` ones.
  std::vector<std::string> LogLinesFrom(std::size_t from);

  MemoryFileSystem fs;
  CapturingConsole console;
  dos::DosPaths paths;
  dos::Channels channels;
  dos::Interpreter interpreter;
  context::RunContext context;
  // Command lines the interpreter ran, in order.
  std::vector<std::string> commands;
};

}  // namespace testing_support
