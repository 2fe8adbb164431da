// Case rules of DOS names and mail markers: only the letters A to Z have a
// case; every other byte (accented letters in any code page included) is
// left as it is, so no locale can change a byte of mail or a name. Every
// case-blind comparison and every lower- or upper-cased copy in the program
// goes through these functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

inline char LowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` lower-cased into `lower`, whose room is reused: the scan lower-cases
// every line of every message this way without allocating per line.
inline void LowerAsciiCopy(std::string_view text, std::string& lower) {
  lower.assign(text);
  // Without a branch, so the compiler works on many bytes at once.
  char* bytes = lower.data();
  const std::size_t n = lower.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool upper = static_cast<unsigned char>(c - 'A') < 26;
    bytes[i] = static_cast<char>(c + (upper ? 32 : 0));
  }
}

inline std::string LowerAsciiCopy(std::string_view text) {
  std::string lower;
  LowerAsciiCopy(text, lower);
  return lower;
}

inline std::string UpperAsciiCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAsciiChar(c);
  return upper;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

inline bool StartsWithIgnoreCase(std::string_view text,
                                 std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace dos
