// The platform a run is given: the four host interfaces and the folder that
// stands for the current directory. main() builds it from the host
// implementations; tests build it from fakes.
#pragma once

#include <string>

#include "dos/charsets.h"
#include "dos/clock.h"
#include "dos/commands/interpreter.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "dos/process_lock.h"
#include "dos/storage/file_system.h"

namespace dos {

class OverlayFileSystem;

struct Platform {
  FileSystem& fs;
  Console& console;
  Clock& clock;
  Environment& env;
  std::string current_dir = ".";
  // Null: no locking (unit tests).
  ProcessLock* lock = nullptr;
  // The layer under `fs` that can hold the work folder's files; null: every
  // file is written to `fs` as the run goes.
  OverlayFileSystem* overlay = nullptr;
};

// Registers every command a run uses: copy, del, ren, dir, unix2dos.com,
// dos2unix.com, uudeview (the decoder, naming in `page` as the scan does)
// and uuenview (the encoder).
void RegisterStandardCommands(Interpreter& interpreter,
                              CodePage page = CodePage::kCp437);

}  // namespace dos
