// Hands closed large files to the disk (sync_file_range,
// SYNC_FILE_RANGE_WRITE) on a thread of its own: starting the writing of a
// large file costs the caller the allocation of its blocks and the
// submission of its pages, which the run need not wait for. Only a hint:
// what is durable is what a flush said. Where no thread can be started the
// hint is given on the calling thread.
//
// Threads: Hand is called from one thread at a time (the one closing
// files); the worker touches only the queue, under the mutex.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "dos/storage/worker.h"

namespace dos::posix {

class Writeback {
 public:
  Writeback() = default;
  // Hands on what is queued, then stops the thread.
  ~Writeback();
  Writeback(const Writeback&) = delete;
  Writeback& operator=(const Writeback&) = delete;

  // Takes `fd` (a duplicate the caller gives up), and closes it once handed
  // on. The thread starts with the first: a run of small mail never
  // starts it.
  void Hand(int fd);

 private:
  void Run();
  static void HandOn(int fd);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<int> queue_;
  bool stopping_ = false;
  bool no_thread_ = false;  // the worker could not be started
  std::unique_ptr<Worker> worker_;
};

}  // namespace dos::posix
