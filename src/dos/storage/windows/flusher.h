// The Windows host's flushes (FileSystem::StartFlush). Windows has no
// syncfs, and flushing a volume needs an administrator, so a flush writes
// every file made since the last one began (FlushFileBuffers, each through
// a handle of its own) and then the folders it is given, where the file
// system lets a folder be flushed. A file is found by its name when the
// flush gets to it, so the run's renames and removals meanwhile are
// followed: one renamed is flushed under its new name, one removed needs
// nothing. The flushes are carried out on the run's flushing thread, as on
// Linux (flush_queue.h).
//
// Threads: Made, Renamed, Removed and Start are called by the run's thread;
// the flushes' work reads the files' names under the mutex.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/flush_queue.h"

namespace dos::windows {

class Flusher {
 public:
  Flusher() = default;
  // Carries out every flush asked for.
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  // The run made (or emptied, or appends to) the file `path`.
  void Made(const std::string& path);
  // The file `from` is now `to`; a file that was `to` is gone.
  void Renamed(const std::string& from, const std::string& to);
  // The file `path` is gone.
  void Removed(const std::string& path);

  // A flush of every file made since the last one, and of the folders
  // `dirs`, begun now.
  std::unique_ptr<PendingFlush> Start(const std::vector<std::string>& dirs);

 private:
  // A file to flush, under the name it has now.
  struct File {
    std::string path;
    bool gone = false;  // under mutex_
  };
  using Files = std::vector<std::shared_ptr<File>>;

  // Marks the file at `path` gone; under mutex_.
  void Drop(const std::string& path);
  // Where the file is now; nullopt once it is gone.
  std::optional<std::string> Where(const File& file);
  // Writes one file; false with the reason in `error` when the system
  // could not.
  bool FlushFile(const File& file, unsigned long& error, std::string& failed);
  // One flush's work: the files, then the folders.
  std::exception_ptr Carry(const Files& files,
                           const std::vector<std::string>& folders);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<File>> made_;  // since the last flush
  std::vector<std::weak_ptr<File>> flushing_;          // of flushes under way
  std::shared_ptr<FlushQueue> queue_ = std::make_shared<FlushQueue>();
};

}  // namespace dos::windows
