/*
 * Runs flushes in the order they were asked for, one at a time. Start puts the work in a request
 * shared by the queue and the returned handle; Run takes it from the front, carries it out and
 * marks it done, which wakes the waiters. A failure travels back in the request.
 */
#include "dos/storage/flush_queue.h"

namespace dos {

class FlushQueue::Pending : public PendingFlush {
 public:
  Pending(std::shared_ptr<FlushQueue> queue, std::shared_ptr<Request> request)
      : queue_(std::move(queue)), request_(std::move(request)) {}
  // Waits without throwing: a failure not asked for through the handle's own Wait is dropped here.
  ~Pending() override { queue_->Wait(*request_); }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  bool Done() override { return queue_->Done(*request_); }

  void Wait() override {
    queue_->Wait(*request_);
    // Needs no lock: the worker stored the failure before it set done under the mutex.
    if (request_->failure) std::rethrow_exception(request_->failure);
  }

 private:
  std::shared_ptr<FlushQueue> queue_;
  std::shared_ptr<Request> request_;
};

FlushQueue::~FlushQueue() { Finish(); }

void FlushQueue::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Outside the lock, since Run needs the mutex to see stopping_ and return. A second Finish finds
  // no worker left to join.
  worker_.reset();  // joins once the queue is empty
}

std::unique_ptr<PendingFlush> FlushQueue::Start(Work work) {
  auto request = std::make_shared<Request>();
  request->work = std::move(work);
  bool finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished = stopping_;
  }
  if (!worker_ && !no_thread_ && !finished) {
    worker_ = Worker::Start([this] { Run(); });
    no_thread_ = worker_ == nullptr;
  }
  if (no_thread_ || finished) {
    // The plain twin: the flush made now, on this thread.
    Carry(*request);
    // Set without the mutex, as no other thread has this request yet.
    request->done = true;
  } else {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(request);
    }
    wake_.notify_all();
  }
  return std::make_unique<Pending>(shared_from_this(), std::move(request));
}

void FlushQueue::Carry(Request& request) {
  request.failure = request.work();
  request.work = nullptr;  // what it holds goes now
}

bool FlushQueue::Done(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  return request.done;
}

void FlushQueue::Wait(const Request& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&request] { return request.done; });
}

void FlushQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Every request is carried out, also when the run is ending: a
    // removal may be waiting for it.
    if (queue_.empty()) return;
    std::shared_ptr<Request> request = std::move(queue_.front());
    queue_.pop_front();
    // Released while the work runs, so Start and Done need not wait for the disk.
    lock.unlock();
    Carry(*request);
    lock.lock();
    request->done = true;
    finished_.notify_all();
  }
}

}  // namespace dos
