// Text at the boundary to Win32, whose names and variables are UTF-16: the
// program's strings are bytes, read as UTF-8. A byte that is not part of a
// UTF-8 sequence (a name in a DOS code page, half a character cut by the
// 8.3 rule) stays itself across the boundary as a lone surrogate U+DC80 to
// U+DCFF, as Python's surrogateescape does, so two different byte strings
// never name one file and every name read back gives its bytes again.
#pragma once

#include <string>
#include <string_view>

namespace dos::win32 {

// UTF-8 bytes as UTF-16, stray bytes as U+DC80 + byte.
std::wstring Widen(std::string_view bytes);

// UTF-16 as UTF-8; U+DC80 to U+DCFF alone as the byte it stands for, any
// other lone surrogate as the three bytes UTF-8 would give it.
std::string Narrow(std::wstring_view text);

// The system's words for a Win32 error number, without the line end.
std::string ErrorText(unsigned long error);

}  // namespace dos::win32
