// The one way the program starts a thread of its own and waits for it to
// end. Every thread the storage uses (the flusher, the early writeback, the
// copies begun ahead, the producers of bytes made as they are read) is a
// Worker; nothing else creates a std::thread.
//
// A thread may fail to start: a task limit (a cron job under `ulimit -u`),
// too little address space for its stack (`ulimit -v`). Start then gives
// nothing, and every caller has a plain twin that does the work on the
// calling thread instead, so a run without threads does the same work, only
// slower; it never ends in an abort.
//
// Threads: a Worker is started, joined and destroyed by one thread (the one
// that owns it); `work` runs on the worker's own thread and must touch only
// what its owner's header says may be shared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace dos {

class Worker {
 public:
  // Runs `work` on a thread of its own; nullptr (and `work` not run) when
  // no thread can be started. Never throws.
  static std::unique_ptr<Worker> Start(std::function<void()> work);

  // Waits for the work to end (Join).
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Waits for the work to end; harmless when it was waited for already.
  void Join();

 private:
  Worker() = default;
  std::thread thread_;
};

// For tests: while refused, every Worker::Start fails as if the system had
// no thread to give. RefusedWorkersForTesting counts the starts refused so
// (by the test or by the system) since the process began.
void RefuseWorkersForTesting(bool refuse);
std::size_t RefusedWorkersForTesting();

}  // namespace dos
