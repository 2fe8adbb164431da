#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/process_lock.h"

namespace dos {

HostProcessLock::~HostProcessLock() {
  for (std::intptr_t fd : held_) close(static_cast<int>(fd));
}

bool HostProcessLock::TryAcquire(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // the run itself will report the folder
  // flock conflicts between two opens of one folder in one process too, so
  // a folder held already (the spool may be the current folder) is known
  // by its device and inode, not locked again.
  struct stat st;
  if (fstat(fd, &st) == 0) {
    for (std::intptr_t held : held_) {
      struct stat held_st;
      if (fstat(static_cast<int>(held), &held_st) == 0 &&
          held_st.st_dev == st.st_dev && held_st.st_ino == st.st_ino) {
        close(fd);
        return true;
      }
    }
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool busy = errno == EWOULDBLOCK;
    close(fd);
    return !busy;
  }
  held_.push_back(fd);
  return true;
}

}  // namespace dos
