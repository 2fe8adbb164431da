// Small fakes of the platform interfaces for unit tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/environment.h"

namespace testing_support {

class FixedClock : public dos::Clock {
 public:
  explicit FixedClock(dos::LocalTime time = {9, 28, 14, 5}) : time_(time) {}
  dos::LocalTime Now() override { return time_; }

 private:
  dos::LocalTime time_;
};

// Records screen lines (a clear is recorded as the line "<clear>"), command
// messages and the program's own lines, each apart.
class CapturingConsole : public dos::Console {
 public:
  void WriteLine(std::string_view text) override;
  void Clear() override;
  void CommandMessage(std::string_view text) override;
  void ErrorLine(std::string_view text) override;

  std::vector<std::string> screen;
  // The built-in commands' messages, which the host shows as screen lines.
  std::vector<std::string> messages;
  // The program's own lines for standard error.
  std::vector<std::string> errors;
};

// Forgets everything (fuzz inputs and benchmarks write many lines).
class NullConsole : public dos::Console {
 public:
  void WriteLine(std::string_view) override {}
  void Clear() override {}
  void ErrorLine(std::string_view) override {}
};

class MapEnvironment : public dos::Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override;
  std::map<std::string, std::string> values;
};

}  // namespace testing_support
