/*
 * Converts between the program's byte strings and the UTF-16 of Win32. Widen takes one sequence at
 * a time from Sequence, or one stray byte, and emits it through PutUnit; Narrow joins surrogate
 * pairs, turns stray characters back into bytes and passes the rest to PutUtf8. ErrorText uses
 * Narrow on the system's messages.
 */
#include "dos/host/windows/win32_text.h"

#include <windows.h>

#include "dos/utf8.h"

namespace dos::win32 {
namespace {

void PutUnit(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
    return;
  }
  // U+1F600 leaves 0xF600 here: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
  // 0xDE00.
  c -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (c >> 10));
  out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters that stand for the stray bytes 0x80 to 0xFF.
constexpr char32_t kStrayFirst = 0xF780;
constexpr char32_t kStrayLast = 0xF7FF;
constexpr char32_t kStrayBase = 0xF700;

// The length of the well-formed UTF-8 sequence at the start of `s` (its
// value in `c`), or 0 when there is none; the characters of stray bytes
// are taken as bytes.
std::size_t Sequence(std::string_view s, char32_t& c) {
  const std::size_t length = Utf8Sequence(s, c);
  // U+F780 spelled in UTF-8 (EF 9E 80) yields 0, so Widen makes U+F7EF, U+F79E and U+F780 of it;
  // as one character, Narrow would shrink it to the single byte 0x80.
  return c >= kStrayFirst && c <= kStrayLast ? 0 : length;
}

}  // namespace

std::wstring Widen(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t c = 0;
    std::size_t length = Sequence(bytes, c);
    if (length == 0) {
      c = kStrayBase + static_cast<unsigned char>(bytes[0]);
      length = 1;
    }
    PutUnit(out, c);
    bytes.remove_prefix(length);
  }
  return out;
}

std::string Narrow(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    // A high surrogate without a low one after it falls through to PutUtf8 and consumes no second
    // unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        PutUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (c >= kStrayFirst && c <= kStrayLast) {
      out += static_cast<char>(c - kStrayBase);
      continue;
    }
    PutUtf8(out, c);
  }
  return out;
}

std::string ErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  // No arguments are passed for placeholders such as %1, so inserts are ignored. The system
  // allocates the buffer, which LocalFree releases once the text is copied.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = Narrow(std::wstring_view(buffer, length));
    LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // Reached when the system has no message for the number, so the result is never empty.
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

}  // namespace dos::win32
