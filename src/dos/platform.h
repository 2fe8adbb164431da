// The platform a run is given: its storage (storage/run_storage.h), the
// console, the clock, the environment, and the folder that stands for the
// current directory. main() builds it from the host implementations; tests
// build it from fakes.
#pragma once

#include <string>
#include <vector>

#include "dos/charsets.h"
#include "dos/clock.h"
#include "dos/commands/interpreter.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "dos/permissions.h"
#include "dos/process_lock.h"
#include "dos/storage/run_storage.h"

namespace dos {

struct Platform {
  // The run reads and writes through storage.fs(); its work folder's files
  // are held by storage.work_folder_holder() where there is one.
  RunStorage& storage;
  Console& console;
  Clock& clock;
  Environment& env;
  std::string current_dir = ".";
  // Null: no locking (unit tests).
  ProcessLock* lock = nullptr;
  // What the host would refuse the real run, for a dry run to ask; null:
  // nothing is asked (unit tests).
  Permissions* permissions = nullptr;
};

// Registers every command a run uses: copy, del, ren, dir, unix2dos.com,
// dos2unix.com, uudeview (the decoder, naming in `page` as the scan does;
// each run of it leaves in `not_decoded`, when given, the short names it
// wrote undecoded) and uuenview (the encoder).
void RegisterStandardCommands(Interpreter& interpreter,
                              CodePage page = CodePage::kCp437,
                              std::vector<std::string>* not_decoded = nullptr);

}  // namespace dos
