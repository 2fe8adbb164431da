// The flushes of a host (FileSystem::StartFlush) carried out one after
// another on a thread of the run's own, so the run goes on with the next
// messages while the disk takes what it was given: one thread for every
// flush of the run. Where no thread can be started, each flush is made at
// once, on the calling thread. A flush under way is waited for when it is
// dropped, since a removal may be waiting on it. Each host says what one
// flush does (storage/posix/flusher.h: syncfs on each file system;
// storage/windows/flusher.h: every file made since the last one).
//
// Threads: Start is called by one thread (the run's); a PendingFlush may be
// asked and waited for from that thread. The worker runs the flushes' work
// and touches the queue and the requests only under the mutex.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "dos/storage/file_system.h"
#include "dos/storage/worker.h"

namespace dos {

class FlushQueue : public std::enable_shared_from_this<FlushQueue> {
 public:
  // One flush's work: nullptr when everything it was given is durable,
  // else the failure (a DosError) that its Wait throws. It runs on the
  // worker, or on the caller's thread where no worker could be started;
  // what it captures is let go once it has run. It must not hold the host
  // that owns the queue (the host calls Finish as it goes).
  using Work = std::function<std::exception_ptr()>;

  FlushQueue() = default;
  // Finish.
  ~FlushQueue();
  FlushQueue(const FlushQueue&) = delete;
  FlushQueue& operator=(const FlushQueue&) = delete;

  // A flush begun now, after every one begun before it (after Finish, one
  // made at once).
  std::unique_ptr<PendingFlush> Start(Work work);

  // Carries out every flush asked for, then stops the thread: a host calls
  // it before what its flushes' work uses goes. Pending flushes may outlive
  // it.
  void Finish();

 private:
  struct Request {
    Work work;
    bool done = false;  // under mutex_
    std::exception_ptr failure;
  };
  class Pending;

  static void Carry(Request& request);
  void Run();
  bool Done(const Request& request);
  void Wait(const Request& request);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Request>> queue_;
  bool stopping_ = false;
  bool no_thread_ = false;          // the worker could not be started
  std::unique_ptr<Worker> worker_;  // started with the first flush
};

}  // namespace dos
