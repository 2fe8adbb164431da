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
  // the run's behaviour depends on `number` alone. `path` is the host file
  // the failure concerns, where one is known.
  DosError(int number, std::string context, std::string path = {})
      : std::runtime_error(std::to_string(number) + ": " + context),
        number_(number),
        context_(std::move(context)),
        path_(std::move(path)) {}

  int number() const { return number_; }
  const std::string& context() const { return context_; }
  const std::string& path() const { return path_; }

  // The same failure, said of `path`: a command names the file it was
  // making, not the temporary file the host failed on.
  DosError Concerning(std::string path) const {
    return DosError(number_, context_, std::move(path));
  }

 private:
  int number_;
  std::string context_;
  std::string path_;
};

// What an error number means, in a few words ("disk full"), for messages to
// a person.
std::string_view ErrorMeaning(int number);

// Whether a failure lies with the host (a full disk, a denied permission,
// an input/output error, too many open files, no memory) rather than with
// a file or folder that is not there: only such a failure is worth telling
// an administrator about, as nothing in the mail can cause it.
bool IsHostFailure(int number);

// Maps a host failure to a DOS error number. `parent_exists` tells a missing
// file in an existing folder (53) from a missing folder (76) when the host
// says only "no such file".
int ErrorNumberFor(std::error_code ec, bool parent_exists);

}  // namespace dos
