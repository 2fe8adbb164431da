/*
 * Keeps an exclusive, non-blocking flock on a folder's descriptor from a successful TryAcquire
 * until the object is destroyed or takes another lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "dos/process_lock.h"

namespace dos {

HostProcessLock::~HostProcessLock() {
  if (fd_ >= 0) close(fd_);
}

bool HostProcessLock::TryAcquire(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // the run itself will report the folder
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close(), which may overwrite errno.
    bool busy = errno == EWOULDBLOCK;
    close(fd);
    return !busy;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return true;
}

}  // namespace dos
