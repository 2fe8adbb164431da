// What a host file system offers the layer above it beyond the seam
// (file_system.h): a file kept open for its bytes, and a copy begun ahead.
// The overlay asks the file system below it for these once, when it is
// made; a host without them (a test's memory file system) simply lacks the
// shortcut.
//
// Threads: called by the thread that uses the host file system; a copy
// begun ahead runs on a worker of the host's own (worker.h), or not at all
// where none can be started.
#pragma once

#include <memory>
#include <string>

#include "dos/storage/file_system.h"

namespace dos {

class HostExtras {
 public:
  virtual ~HostExtras() = default;

  // The file being read by `stream` (opened by this file system and not
  // read yet), kept open for a layer above, so that its bytes can be read
  // again later without a copy; `stream` is taken then. nullptr (and
  // `stream` left as it is) when the host cannot, or keeps enough files
  // open already. The kept bytes stay those of the file when opened: once
  // the file is changed in place, reading them fails (57); a file removed
  // or renamed over keeps its bytes.
  virtual std::unique_ptr<HeldBytes> Keep(
      std::unique_ptr<ReadStream>& stream) = 0;

  // A hint that the host file `source` will soon be copied into the folder
  // `dir` (a message's backup): the host may begin that copy now, beside
  // the run, under a hidden name, and end it when Copy is asked to copy a
  // stream of `source` from its start into a new file in `dir`. No file a
  // caller sees changes, and a failure changes nothing (the copy is then
  // made as if there had been no hint).
  virtual void PrepareCopy(const std::string& source,
                           const std::string& dir) = 0;
  // Whether every stream OpenRead gives tells ReadStream::OpenedInfo.
  virtual bool TellsInfoWhenOpened() const { return false; }
};

}  // namespace dos
