// The tables behind the code-page conversion (charsets.h): what code pages
// 437 and 850 hold at bytes 128-255, and how a character a code page lacks
// is spelled in ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dos::charset_tables {

// The Unicode character at byte 128 + i.
extern const std::array<std::uint16_t, 128> kCp437High;
extern const std::array<std::uint16_t, 128> kCp850High;

// A character and its ASCII spelling ("é" "e", "ß" "ss", "“" "\""), sorted
// by character.
struct Spelling {
  std::uint32_t code;
  std::string_view ascii;
};
extern const std::array<Spelling, 604> kAsciiSpellings;

// Characters that show nothing (a soft hyphen, zero-width spaces and joiners,
// a byte-order mark): written as nothing.
extern const std::array<std::uint16_t, 8> kInvisible;

}  // namespace dos::charset_tables
