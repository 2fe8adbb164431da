/*
 * Passes descriptors through a mutex-guarded queue to a worker that starts their write-out and
 * closes them. A failed worker start is remembered, so later calls do the work inline without
 * retrying. Destruction lets the worker drain the queue before joining it.
 */
#include "dos/storage/posix/writeback.h"

#include <fcntl.h>
#include <unistd.h>

namespace dos::posix {

Writeback::~Writeback() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.reset();  // joins
  for (const int fd : queue_) ::close(fd);
}

void Writeback::Hand(int fd) {
  if (!worker_ && !no_thread_) {
    worker_ = Worker::Start([this] { Run(); });
    no_thread_ = worker_ == nullptr;
  }
  if (no_thread_) {
    HandOn(fd);  // the plain twin, on this thread
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(fd);
  }
  wake_.notify_all();
}

void Writeback::HandOn(int fd) {
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

void Writeback::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Stopping alone does not end the loop: three descriptors still queued are all handed on
    // first.
    if (queue_.empty()) return;
    const int fd = queue_.front();
    queue_.pop_front();
    lock.unlock();
    HandOn(fd);
    lock.lock();
  }
}

}  // namespace dos::posix
