// The POSIX host's flushes (FileSystem::StartFlush): syncfs on each
// distinct file system, on a thread of the run's own, so the run goes on
// with the next messages while the disk takes what it was given. One
// thread for every flush of the run, and the folders opened once: a thread
// and three calls per flush were a fifth of a run's system calls. Where no
// thread can be started, each flush is made at once, on the calling thread.
//
// Threads: FileSystemsOf and Start are called by one thread (the run's); a
// PendingFlush may be asked and waited for from that thread. The worker
// touches only the queue and the requests, under the mutex.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/worker.h"

namespace dos::posix {

class Flusher : public std::enable_shared_from_this<Flusher> {
 public:
  Flusher() = default;
  // Carries out every flush asked for, then stops its thread.
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  // The folders' file systems, each once (descriptors of the flusher's
  // own); throws 76 for a missing folder.
  std::vector<int> FileSystemsOf(const std::vector<std::string>& dirs);

  // A flush of the file systems `fds` (from FileSystemsOf), begun now.
  std::unique_ptr<PendingFlush> Start(std::vector<int> fds);

 private:
  struct Request {
    std::vector<int> fds;
    bool done = false;  // under mutex_
    int error = 0;
  };
  class Pending;
  struct Folder {
    int fd;
    dev_t device;
  };

  void Run();
  static int SyncAll(const std::vector<int>& fds);
  bool Done(const Request& request);
  void Wait(const Request& request);

  std::map<std::string, Folder> folders_;  // the caller's thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Request>> queue_;
  bool stopping_ = false;
  bool no_thread_ = false;          // the worker could not be started
  std::unique_ptr<Worker> worker_;  // started with the first flush
};

}  // namespace dos::posix
