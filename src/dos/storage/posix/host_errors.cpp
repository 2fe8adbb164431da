/*
 * Turns errno values into DOS errors, looking at the parent folder only when a name was not found.
 */
#include "dos/storage/posix/host_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "dos/dos_error.h"
#include "dos/host_paths.h"

namespace dos::posix {

std::error_code LastError() { return {errno, std::generic_category()}; }

void CheckName(const std::string& path, const char* operation) {
  if (path.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, std::string(operation) + " " + path);
  }
}

// Follows links, so a link to a folder counts as one; a failed stat gives false.
bool IsDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void ThrowFor(std::error_code ec, const char* operation,
                           const std::string& path) {
  // The stat below may overwrite errno, which does no harm as the failure is already held in ec.
  bool parent_exists = false;
  if (ec == std::errc::no_such_file_or_directory) {
    parent_exists = IsDirectoryPath(HostParent(path));
  }
  throw DosError(ErrorNumberFor(ec, parent_exists),
                 std::string(operation) + " " + path + ": " + ec.message(),
                 path);
}

}  // namespace dos::posix
