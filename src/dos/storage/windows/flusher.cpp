#include "dos/storage/windows/flusher.h"

#include <windows.h>

#include "dos/dos_error.h"
#include "dos/storage/windows/win32_files.h"

namespace dos::windows {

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
      win32::ThrowForWin32(request_->error, "flush", request_->failed);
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
}

void Flusher::Made(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!made_.contains(path)) made_[path] = std::make_shared<File>(File{path});
}

void Flusher::Renamed(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  Drop(to);
  if (auto it = made_.find(from); it != made_.end()) {
    std::shared_ptr<File> file = std::move(it->second);
    made_.erase(it);
    file->path = to;
    made_[to] = std::move(file);
  }
  for (const std::weak_ptr<File>& weak : flushing_) {
    if (std::shared_ptr<File> file = weak.lock();
        file && !file->gone && file->path == from) {
      file->path = to;
    }
  }
}

void Flusher::Removed(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  Drop(path);
}

void Flusher::Drop(const std::string& path) {
  if (auto it = made_.find(path); it != made_.end()) {
    it->second->gone = true;
    made_.erase(it);
  }
  for (const std::weak_ptr<File>& weak : flushing_) {
    if (std::shared_ptr<File> file = weak.lock(); file && file->path == path) {
      file->gone = true;
    }
  }
}

std::optional<std::string> Flusher::Where(const File& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file.gone) return std::nullopt;
  return file.path;
}

std::unique_ptr<PendingFlush> Flusher::Start(
    const std::vector<std::string>& dirs) {
  auto request = std::make_shared<Request>();
  request->folders = dirs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(flushing_, [](const auto& weak) { return weak.expired(); });
    for (auto& [path, file] : made_) {
      request->files.push_back(file);
      flushing_.push_back(file);
    }
    made_.clear();
  }
  if (!worker_ && !no_thread_) {
    worker_ = Worker::Start([this] { Run(); });
    no_thread_ = worker_ == nullptr;
  }
  if (no_thread_) {
    // The plain twin: the flush made now, on this thread.
    Carry(*request);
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

bool Flusher::FlushFile(const File& file, unsigned long& error,
                        std::string& failed) {
  for (int tries = 0; tries < 4; ++tries) {
    const std::optional<std::string> path = Where(file);
    if (!path) return true;
    const std::wstring wide = win32::SystemPath(*path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    win32::Retrying([&] {
      handle = CreateFileW(wide.c_str(), GENERIC_WRITE, win32::kShareAll,
                           nullptr, OPEN_EXISTING, 0, nullptr);
      return handle != INVALID_HANDLE_VALUE;
    });
    if (handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        continue;  // renamed or removed just now: asked again
      }
      failed = *path;
      return false;
    }
    const bool flushed = FlushFileBuffers(handle) != 0;
    error = flushed ? 0 : GetLastError();
    CloseHandle(handle);
    if (!flushed) failed = *path;
    return flushed;
  }
  // Found under no name it had: removed by another program, or renamed
  // again and again; it is no file of the run's any more.
  error = 0;
  return true;
}

void Flusher::Carry(Request& request) {
  for (const auto& file : request.files) {
    unsigned long error = 0;
    std::string failed;
    if (!FlushFile(*file, error, failed) && request.error == 0) {
      request.error = error;
      request.failed = std::move(failed);
    }
  }
  // The folders' entries (the names made in them) too, where the file
  // system lets a folder be flushed; NTFS writes names through its
  // journal, which the files' flushes commit.
  for (const std::string& folder : request.folders) {
    const HANDLE handle = CreateFileW(
        win32::SystemPath(folder).c_str(), GENERIC_WRITE, win32::kShareAll,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      FlushFileBuffers(handle);
      CloseHandle(handle);
    }
  }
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
    Carry(*request);
    lock.lock();
    request->done = true;
    finished_.notify_all();
  }
}

}  // namespace dos::windows
