#include "dos/storage/posix/flusher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_error.h"
#include "dos/storage/posix/host_errors.h"

namespace dos::posix {

// A flush under way; waits for it when dropped, since a removal may be
// waiting on it.
class Flusher::Pending : public PendingFlush {
 public:
  Pending(std::shared_ptr<Flusher> flusher, std::shared_ptr<Request> request)
      : flusher_(std::move(flusher)), request_(std::move(request)) {}
  ~Pending() override { flusher_->Wait(*request_); }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  bool Done() override { return flusher_->Done(*request_); }

  void Wait() override {
    flusher_->Wait(*request_);
    if (request_->error != 0) {
      const std::error_code ec(request_->error, std::generic_category());
      throw DosError(ErrorNumberFor(ec, true), "flush: " + ec.message());
    }
  }

 private:
  std::shared_ptr<Flusher> flusher_;
  std::shared_ptr<Request> request_;
};

Flusher::~Flusher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.reset();  // joins
  for (const auto& [dir, folder] : folders_) ::close(folder.fd);
}

std::vector<int> Flusher::FileSystemsOf(const std::vector<std::string>& dirs) {
  std::vector<int> fds;
  std::vector<dev_t> devices;
  for (const std::string& dir : dirs) {
    auto it = folders_.find(dir);
    if (it == folders_.end()) {
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) ThrowFor(LastError(), "flush", dir);
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        const std::error_code ec = LastError();
        ::close(fd);
        ThrowFor(ec, "flush", dir);
      }
      it = folders_.emplace(dir, Folder{fd, st.st_dev}).first;
    }
    // One flush per file system covers every folder on it.
    if (std::find(devices.begin(), devices.end(), it->second.device) ==
        devices.end()) {
      devices.push_back(it->second.device);
      fds.push_back(it->second.fd);
    }
  }
  return fds;
}

std::unique_ptr<PendingFlush> Flusher::Start(std::vector<int> fds) {
  auto request = std::make_shared<Request>();
  request->fds = std::move(fds);
  if (!worker_ && !no_thread_) {
    worker_ = Worker::Start([this] { Run(); });
    no_thread_ = worker_ == nullptr;
  }
  if (no_thread_) {
    // The plain twin: the flush made now, on this thread.
    request->error = SyncAll(request->fds);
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

int Flusher::SyncAll(const std::vector<int>& fds) {
  int error = 0;
  for (const int fd : fds) {
    if (::syncfs(fd) != 0 && error == 0) error = errno;
  }
  return error;
}

bool Flusher::Done(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  return request.done;
}

void Flusher::Wait(const Request& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&request] { return request.done; });
}

void Flusher::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Every request is carried out, also when the run is ending: a
    // removal may be waiting for it.
    if (queue_.empty()) return;
    std::shared_ptr<Request> request = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const int error = SyncAll(request->fds);
    lock.lock();
    request->error = error;
    request->done = true;
    finished_.notify_all();
  }
}

}  // namespace dos::posix
