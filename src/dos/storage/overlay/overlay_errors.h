// The errors the overlay raises itself, for the files it holds, with the
// numbers the host would give (file_system.h).
#pragma once

#include <string>

#include "dos/dos_error.h"

namespace dos::overlay {

// A path holding a NUL names nothing (the host would see it cut short).
inline void CheckName(const std::string& path, const char* operation) {
  if (path.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, std::string(operation) + " " + path);
  }
}

[[noreturn]] inline void Missing(const std::string& path,
                                 const char* operation) {
  throw DosError(kFileNotFound,
                 std::string(operation) + " " + path + ": no such file");
}

[[noreturn]] inline void NoFolder(const std::string& path,
                                  const char* operation) {
  throw DosError(kPathNotFound,
                 std::string(operation) + " " + path + ": no such folder");
}

[[noreturn]] inline void AFolder(const std::string& path,
                                 const char* operation) {
  throw DosError(kPathFileAccessError,
                 std::string(operation) + " " + path + ": a folder");
}

}  // namespace dos::overlay
