/*
 * Answers questions about variables and the working folder through the C library, turning failures
 * into nullopt, "." or false with an error text.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dos/host_platform.h"

namespace dos {

std::optional<std::string> HostEnvironment::Get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // A variable set to nothing yields an empty string, not nullopt.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string HostEnvironment::WorkingFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    // ERANGE means the buffer was too small, so it doubles from 4096, up to 2 MiB; any other error
    // ends the search.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

bool HostEnvironment::ChangeWorkingFolder(const std::string& path,
                                          std::string& error) {
  if (path.find('\0') == std::string::npos && ::chdir(path.c_str()) == 0) {
    return true;
  }
  error = std::strerror(errno);
  return false;
}

std::optional<std::string> HostEnvironment::NativeDrive(char letter) {
  (void)letter;
  return std::nullopt;  // a DOS drive is a folder here
}

}  // namespace dos
