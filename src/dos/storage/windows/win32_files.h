// The Windows storage host's boundary to Win32: host paths (UTF-8, forward
// slashes) as the UTF-16 paths the system takes, the names Windows gives a
// meaning of their own, and Win32 error numbers as DOS ones.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace dos::win32 {

// Every handle of the storage lets others read, write, rename and remove
// the file while it is open.
inline constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Calls `attempt` (true on success, else the reason in GetLastError) until
// it succeeds, for about a second while another program holds the file:
// virus scanners and indexers open new files for a moment. `denied_too`:
// "access denied" may mean that too (a rename over a file open elsewhere
// or a name whose removal is pending), unless `path` is read-only or a
// folder, which no waiting changes.
template <typename Attempt>
inline bool Retrying(Attempt attempt, bool denied_too = false,
                     const std::wstring& path = {}) {
  DWORD pause = 10;
  for (int tries = 0;; ++tries) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    bool held =
        error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (!held && denied_too && error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      held = attributes == INVALID_FILE_ATTRIBUTES ||
             (attributes &
              (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    }
    if (!held || tries >= 7) {
      SetLastError(error);
      return false;
    }
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 300);
  }
}

// The path for a Win32 call: UTF-16 (win32_text.h), backslashes, and, where
// it is too long for the classic limit of 260, made absolute and given the
// \\?\ prefix that lifts the limit.
std::wstring SystemPath(const std::string& host_path);

// Whether the last name of `host_path` is one Windows takes for a device in
// every folder (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, with any
// extension and trailing blanks or dots), or a name past the root holds a
// ':' (which Windows reads as an alternate stream of a file, or refuses).
// Such a path never names a file of a spool; it is refused with 75 where a
// file is opened or made.
bool IsDeviceOrStreamName(std::string_view host_path);

// The DOS error number of a Win32 error met on `host_path`. "Not found"
// (file or path) is 53 when the path's folder exists and 76 otherwise, as
// the host cannot be trusted to tell which part is missing; a name the
// system refuses is 75 in an existing folder.
int ErrorNumberForWin32(unsigned long error, const std::string& host_path);

// Throws the DosError for the Win32 `error` of `operation` on `host_path`.
[[noreturn]] void ThrowForWin32(unsigned long error, const char* operation,
                                const std::string& host_path);

// The same for the calling thread's last error.
[[noreturn]] void ThrowForLastError(const char* operation,
                                    const std::string& host_path);

// Whether `host_path` names an existing folder.
bool IsFolder(const std::string& host_path);

// Seconds since the Unix epoch of a FILETIME's 100-nanosecond count since
// 1601, and back.
long long UnixSeconds(unsigned long long file_time);
unsigned long long FileTimeOf(long long unix_seconds);

}  // namespace dos::win32
