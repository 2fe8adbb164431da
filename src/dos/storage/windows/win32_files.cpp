#include "dos/storage/windows/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host/windows/win32_text.h"
#include "dos/host_paths.h"

namespace dos::win32 {
namespace {

// The classic path limit, less room for a name the system appends
// (CreateDirectoryW's own limit is 248).
constexpr std::size_t kShortEnough = 240;

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// Where the names of `path` begin, past a drive ("C:") and its slash.
std::size_t NamesStart(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  return 0;
}

}  // namespace

std::wstring SystemPath(const std::string& host_path) {
  std::wstring path = Widen(host_path);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (path.size() < kShortEnough || path.starts_with(L"\\\\?\\")) return path;
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length =
      GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsDeviceOrStreamName(std::string_view host_path) {
  if (host_path.substr(NamesStart(host_path)).find(':') !=
      std::string_view::npos) {
    return true;
  }
  std::string_view name = HostBaseName(host_path);
  // Windows reads "NUL.txt" and "nul  " as NUL: the device part ends at the
  // first dot, and trailing blanks and dots are dropped.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
    name.remove_suffix(1);
  }
  const std::string upper = UpperAsciiCopy(name);
  static constexpr std::array<std::string_view, 6> kDevices = {
      "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) {
    return true;
  }
  if (upper.starts_with("COM") || upper.starts_with("LPT")) {
    // A digit, or a superscript one (in UTF-8).
    const std::string_view number = std::string_view(upper).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
  }
  return false;
}

bool IsFolder(const std::string& host_path) {
  const DWORD attributes = GetFileAttributesW(SystemPath(host_path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int ErrorNumberForWin32(unsigned long error, const std::string& host_path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:  // a part of the path is a file
      return IsFolder(HostParent(host_path)) ? kFileNotFound : kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return IsFolder(HostParent(host_path)) ? kPathFileAccessError
                                             : kPathNotFound;
    case ERROR_ACCESS_DENIED:
      // What Windows says of a folder opened as a file, too.
      return IsFolder(host_path) ? kPathFileAccessError : kPermissionDenied;
    case ERROR_SHARING_VIOLATION:  // another program has it open
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    default:
      return kDeviceIoError;
  }
}

void ThrowForWin32(unsigned long error, const char* operation,
                   const std::string& host_path) {
  throw DosError(
      ErrorNumberForWin32(error, host_path),
      std::string(operation) + " " + host_path + ": " + ErrorText(error),
      host_path);
}

void ThrowForLastError(const char* operation, const std::string& host_path) {
  ThrowForWin32(GetLastError(), operation, host_path);
}

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr long long kEpochGap = 116444736000000000LL;

}  // namespace

long long UnixSeconds(unsigned long long file_time) {
  return (static_cast<long long>(file_time) - kEpochGap) / 10000000LL;
}

unsigned long long FileTimeOf(long long unix_seconds) {
  return static_cast<unsigned long long>(unix_seconds * 10000000LL + kEpochGap);
}

}  // namespace dos::win32
