// Keeps two runs from working on one spool at once: a scheduled run that
// overlaps a slow one must touch nothing, not even the log of the same
// minute. The lock is an advisory lock on the run's current folder itself,
// so taking it creates no file, and the system drops it when the process
// dies: a killed run never blocks the next.
#pragma once

#include <memory>
#include <string>

namespace dos {

class ProcessLock {
 public:
  virtual ~ProcessLock() = default;
  // Takes the lock on the host folder `dir` for the life of the process (or
  // of this object). False when another process holds it; true also when
  // the host cannot lock (then nothing is protected, but nothing is
  // refused either).
  virtual bool TryAcquire(const std::string& dir) = 0;
};

class HostProcessLock : public ProcessLock {
 public:
  HostProcessLock() = default;
  ~HostProcessLock() override;
  bool TryAcquire(const std::string& dir) override;

 private:
  int fd_ = -1;
};

}  // namespace dos
