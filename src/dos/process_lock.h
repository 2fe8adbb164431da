// Keeps two runs from working on one spool at once: a scheduled run that
// overlaps a slow one must touch nothing, not even the log of the same
// minute, and two runs started from different folders whose configurations
// name the same spool or backup folder must not take the same sequence
// codes and delete each other's originals. A lock is an advisory lock on a
// host folder itself (the current folder, the spool, the backup folder), so
// taking it creates no file, it holds however the folder is named (another
// drive letter, a link, another case), and the system drops it when the
// process dies: a killed run never blocks the next. (Windows cannot lock a
// folder: there it is a named mutex, named after the folder's identity.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos {

class ProcessLock {
 public:
  virtual ~ProcessLock() = default;
  // Takes the lock on the host folder `dir` for the life of the process (or
  // of this object), beside the ones already taken; a folder already locked
  // by this object, under any name, is not locked twice. False when another
  // process holds it; true also when the host cannot lock (then nothing is
  // protected, but nothing is refused either).
  virtual bool TryAcquire(const std::string& dir) = 0;
};

class HostProcessLock : public ProcessLock {
 public:
  HostProcessLock() = default;
  ~HostProcessLock() override;
  HostProcessLock(const HostProcessLock&) = delete;
  HostProcessLock& operator=(const HostProcessLock&) = delete;
  bool TryAcquire(const std::string& dir) override;

 private:
  // One host handle per lock held: an open folder's descriptor (POSIX), a
  // mutex named after the folder (Windows).
  std::vector<std::intptr_t> held_;
};

}  // namespace dos
