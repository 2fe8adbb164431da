// How the POSIX host turns a failure into its DOS error number (the table
// in docs/formats.md), for every part of the host.
#pragma once

#include <string>
#include <system_error>

namespace dos::posix {

// The failure in errno.
std::error_code LastError();

// A path holding a NUL cannot be named to the host (the name would be cut
// short and denote another file), so it is refused as not found (76).
void CheckName(const std::string& path, const char* operation);

bool IsDirectoryPath(const std::string& path);

// Throws the DOS error for the failure `ec` of `operation` on `path`: 53
// or 76 for a missing name by whether its folder exists.
[[noreturn]] void ThrowFor(std::error_code ec, const char* operation,
                           const std::string& path);

}  // namespace dos::posix
