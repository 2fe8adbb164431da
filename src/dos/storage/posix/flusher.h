// The POSIX host's flushes (FileSystem::StartFlush): syncfs on each
// distinct file system, carried out on the run's flushing thread
// (flush_queue.h). The folders are opened once: a thread and three calls
// per flush were a fifth of a run's system calls.
//
// Threads: FileSystemsOf and Start are called by one thread (the run's);
// the flushes' work uses only the descriptors it was given, which stay open
// until the last flush is done.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/flush_queue.h"

namespace dos::posix {

class Flusher {
 public:
  Flusher() = default;
  // Carries out every flush asked for, then closes the folders.
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  // The folders' file systems, each once (descriptors of the flusher's
  // own); throws 76 for a missing folder.
  std::vector<int> FileSystemsOf(const std::vector<std::string>& dirs);

  // A flush of the file systems `fds` (from FileSystemsOf), begun now.
  std::unique_ptr<PendingFlush> Start(std::vector<int> fds);

 private:
  struct Folder {
    int fd;
    dev_t device;
  };

  std::map<std::string, Folder> folders_;  // the caller's thread only
  std::shared_ptr<FlushQueue> queue_ = std::make_shared<FlushQueue>();
};

}  // namespace dos::posix
