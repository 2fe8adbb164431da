/*
 * Opens each folder once, keeps its descriptor and device number, and flushes whole file systems
 * through a queue. FileSystemsOf picks the descriptors on the caller's thread, so a folder that
 * cannot be opened throws there; Start only queues the syncfs calls. The destructor finishes the
 * queue before closing, as queued work still uses the descriptors.
 */
#include "dos/storage/posix/flusher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_error.h"
#include "dos/storage/posix/host_errors.h"

namespace dos::posix {

Flusher::~Flusher() {
  queue_->Finish();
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
      // Folders A and B on one device and C on another give two descriptors, those of A and C.
      devices.push_back(it->second.device);
      fds.push_back(it->second.fd);
    }
  }
  return fds;
}

std::unique_ptr<PendingFlush> Flusher::Start(std::vector<int> fds) {
  return queue_->Start([fds = std::move(fds)]() -> std::exception_ptr {
    int error = 0;
    for (const int fd : fds) {
      // A failure does not stop the loop: the other file systems are still flushed, and the first
      // error is reported.
      if (::syncfs(fd) != 0 && error == 0) error = errno;
    }
    if (error == 0) return nullptr;
    const std::error_code ec(error, std::generic_category());
    return std::make_exception_ptr(
        DosError(ErrorNumberFor(ec, true), "flush: " + ec.message()));
  });
}

}  // namespace dos::posix
