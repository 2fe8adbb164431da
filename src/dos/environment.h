// Environment variables, read once at start-up into settings (drive map,
// support address); nothing else in the program calls getenv.
#pragma once

#include <optional>
#include <string>

namespace dos {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(const std::string& name) = 0;
};

}  // namespace dos
