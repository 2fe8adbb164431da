/*
 * Turns a thread that cannot be started into a null pointer and a counted refusal instead of an
 * exception.
 */
#include "dos/storage/worker.h"

#include <atomic>
#include <new>
#include <system_error>

namespace dos {

namespace {

std::atomic<bool> refused{false};
std::atomic<std::size_t> refusals{0};

}  // namespace

std::unique_ptr<Worker> Worker::Start(std::function<void()> work) {
  if (refused.load()) {
    ++refusals;
    return nullptr;
  }
  try {
    // The Worker is made before its thread: if std::thread throws, the unique_ptr destroys a
    // Worker whose thread_ is not joinable, so Join has nothing to wait for.
    std::unique_ptr<Worker> worker(new Worker);
    worker->thread_ = std::thread(std::move(work));
    return worker;
  } catch (const std::system_error&) {
    // EAGAIN: no task or no stack to be had.
  } catch (const std::bad_alloc&) {
  }
  ++refusals;
  return nullptr;
}

Worker::~Worker() { Join(); }

void Worker::Join() {
  if (thread_.joinable()) thread_.join();
}

void RefuseWorkersForTesting(bool refuse) { refused.store(refuse); }

std::size_t RefusedWorkersForTesting() { return refusals.load(); }

}  // namespace dos
