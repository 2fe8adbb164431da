/*
 * Turns host error codes into DOS error numbers, and sorts those numbers for messages and for
 * telling host trouble from missing files. ErrorNumberFor falls back to 57, which IsHostFailure
 * accepts, so an unrecognised host error still counts as the host's. The two switches are
 * separate: a number added to one needs its own case in the other.
 */
#include "dos/dos_error.h"

#include <cerrno>

namespace dos {

int ErrorNumberFor(std::error_code ec, bool parent_exists) {
  // Comparing with std::errc goes through the error categories, so system codes match as well as
  // generic ones.
  if (ec == std::errc::no_such_file_or_directory) {
    return parent_exists ? kFileNotFound : kPathNotFound;
  }
  if (ec == std::errc::not_a_directory) return kPathNotFound;
  if (ec == std::errc::is_a_directory) return kPathFileAccessError;
  if (ec == std::errc::permission_denied ||
      ec == std::errc::operation_not_permitted ||
      ec == std::errc::read_only_file_system) {
    return kPermissionDenied;
  }
  if (ec == std::errc::no_space_on_device) return kDiskFull;
#ifdef EDQUOT
  // No portable std::errc name exists for an exceeded quota.
  if (ec.category() == std::generic_category() ||
      ec.category() == std::system_category()) {
    // The raw value is an errno only in these two categories.
    if (ec.value() == EDQUOT) return kDiskFull;
  }
#endif
  if (ec == std::errc::too_many_files_open ||
      ec == std::errc::too_many_files_open_in_system) {
    return kTooManyFiles;
  }
  if (ec == std::errc::not_enough_memory) return kOutOfMemory;
  // A code that holds no error ends here too.
  return kDeviceIoError;
}

std::string_view ErrorMeaning(int number) {
  switch (number) {
    case kOutOfMemory:
      return "out of memory";
    case kFileNotFound:
      return "file not found";
    case kFileAlreadyOpen:
      return "file already open";
    case kDeviceIoError:
      return "input/output error";
    case kDiskFull:
      return "disk full";
    case kInputPastEnd:
      return "input past end of file";
    case kTooManyFiles:
      return "too many open files";
    case kPermissionDenied:
      return "permission denied";
    case kPathFileAccessError:
      return "not a regular file";
    case kPathNotFound:
      return "path not found";
    default:
      return "unknown error";
  }
}

bool IsHostFailure(int number) {
  switch (number) {
    case kOutOfMemory:
    case kDeviceIoError:
    case kDiskFull:
    case kTooManyFiles:
    case kPermissionDenied:
      return true;
    // 53, 55, 62, 75, 76 and unknown numbers land here.
    default:
      return false;
  }
}

}  // namespace dos
