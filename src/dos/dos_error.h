// The one exception type of the platform layer. Every failing DOS-level
// operation (opening, reading, writing, resolving a path) throws DosError with
// the error number a DOS program would see; only the run's error trap decides
// what a number means for the run. Expected outcomes (end of file, whether a
// file exists) are queries, never exceptions.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace dos {

// Error numbers that the host can produce (docs/formats.md gives the table
// of their host causes).
inline constexpr int kOutOfMemory = 7;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

class DosError : public std::runtime_error {
 public:
  // `context` names the operation and the path, for messages and tests only;
  // the run's behaviour depends on `number` alone.
  DosError(int number, std::string context)
      : std::runtime_error(std::to_string(number) + ": " + context),
        number_(number),
        context_(std::move(context)) {}

  int number() const { return number_; }
  const std::string& context() const { return context_; }

 private:
  int number_;
  std::string context_;
};

// Maps a host failure to a DOS error number. `parent_exists` tells a missing
// file in an existing folder (53) from a missing folder (76) when the host
// says only "no such file".
int ErrorNumberFor(std::error_code ec, bool parent_exists);

}  // namespace dos
