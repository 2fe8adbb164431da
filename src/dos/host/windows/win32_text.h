// Text at the boundary to Win32, whose names and variables are UTF-16: the
// program's strings are bytes, read as UTF-8. A byte that is not part of a
// UTF-8 sequence (a name in a DOS code page, half a character cut by the
// 8.3 rule) stays itself across the boundary as a character of its own in
// the private use area, U+F780 to U+F7FF for the bytes 0x80 to 0xFF, so two
// different byte strings never name one file and every name read back
// gives its bytes again. (A lone surrogate, which NTFS would take, is
// refused by wine.) Those 128 characters are kept for the stray bytes: one
// spelled in UTF-8 is taken as its three bytes.
#pragma once

#include <string>
#include <string_view>

namespace dos::win32 {

// UTF-8 bytes as UTF-16, stray bytes as U+F700 + byte.
std::wstring Widen(std::string_view bytes);

// UTF-16 as UTF-8; U+F780 to U+F7FF as the byte each stands for, a lone
// surrogate (made by another program) as the three bytes UTF-8 would give
// it.
std::string Narrow(std::wstring_view text);

// The system's words for a Win32 error number, without the line end.
std::string ErrorText(unsigned long error);

}  // namespace dos::win32
