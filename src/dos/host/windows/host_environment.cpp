/*
 * Answers the same questions through the wide-character Win32 calls, widening names and paths on
 * the way in and narrowing results on the way out.
 */
#include <windows.h>

#include <algorithm>

#include "dos/host/windows/win32_text.h"
#include "dos/host_paths.h"
#include "dos/host_platform.h"

namespace dos {

std::optional<std::string> HostEnvironment::Get(const std::string& name) {
  const std::wstring wide_name = win32::Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A length of 0 means either an empty value or a failure. Clearing the last error first keeps
    // a stale "not found" from making an empty variable look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(
        wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return win32::Narrow(value);
    }
    value.resize(length);  // the size it needs, its NUL included
  }
}

std::string HostEnvironment::WorkingFolder() {
  // Asked with no buffer, the call returns the size including the NUL; the second call returns the
  // length without it, so a result not below the size means the folder's path grew in between.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return ".";
  std::wstring folder(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, folder.data());
  if (written == 0 || written >= length) return ".";
  folder.resize(written);
  // "C:\" keeps its slash; any other folder is named without one, as
  // getcwd names it.
  std::string path = HostPathFromUser(win32::Narrow(folder));
  if (path.size() > 3 && path.back() == '/') path.pop_back();
  return path;
}

bool HostEnvironment::ChangeWorkingFolder(const std::string& path,
                                          std::string& error) {
  if (path.find('\0') == std::string::npos &&
      SetCurrentDirectoryW(win32::Widen(path).c_str())) {
    return true;
  }
  error = win32::ErrorText(GetLastError());
  return false;
}

std::optional<std::string> HostEnvironment::NativeDrive(char letter) {
  // An empty string, not nullopt: this host has drive letters, just not this one.
  if (letter < 'A' || letter > 'Z') return std::string();
  // Bit 0 stands for A, so 'C' tests bit 2.
  if ((GetLogicalDrives() & (1u << (letter - 'A'))) == 0) return std::string();
  return std::string(1, letter) + ":/";
}

}  // namespace dos
