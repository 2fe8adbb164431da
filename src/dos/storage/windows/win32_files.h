// The Windows storage host's boundary to Win32: host paths (UTF-8, forward
// slashes) as the UTF-16 paths the system takes, the names Windows gives a
// meaning of their own, and Win32 error numbers as DOS ones.
#pragma once

#include <string>
#include <string_view>

namespace dos::win32 {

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
