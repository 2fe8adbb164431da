// The host implementations of the platform interfaces. Only their .cpp files
// call the operating system. The host's file system is the storage's
// (storage/host_file_system.h, one folder per platform).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "dos/storage/host_file_system.h"

namespace dos {

// stdout for screen lines and command messages, stderr for the program's
// own "attxfer: ..." lines. Clears only when stdout is a terminal that can
// clear: TERM set and not "dumb" (read from `env` once).
class HostConsole : public Console {
 public:
  explicit HostConsole(Environment& env);
  void WriteLine(std::string_view text) override;
  void Clear() override;
  void ErrorLine(std::string_view text) override;
  void WriteBytes(std::string_view bytes) override;

 private:
  bool may_clear_;
};

class HostClock : public Clock {
 public:
  LocalTime Now() override;
};

class HostEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override;
  std::string WorkingFolder() override;
  bool ChangeWorkingFolder(const std::string& path,
                           std::string& error) override;
  std::optional<std::string> NativeDrive(char letter) override;
};

}  // namespace dos
