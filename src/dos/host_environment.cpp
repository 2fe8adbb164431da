/*
 * Reads environment variables, keeping an unset one (nullopt) apart from an empty one.
 */
#include <cstdlib>

#include "dos/host_platform.h"

namespace dos {

std::optional<std::string> HostEnvironment::Get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace dos
