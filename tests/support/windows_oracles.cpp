#include "support/windows_oracles.h"

#include <cstdio>

namespace testing_support {
namespace {

// The next line of `text` from `at` without its line end (LF, or CR LF).
std::string_view NextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  std::string_view line = text.substr(
      at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// A character of a UU line as its six bits (the backquote is zero too).
unsigned SixBits(char c) { return (static_cast<unsigned char>(c) - 32) & 63; }

}  // namespace

std::string DecodeUuBlock(std::string_view text) {
  std::size_t at = 0;
  bool begun = false;
  while (at < text.size() && !begun) {
    begun = NextLine(text, at).starts_with("begin ");
  }
  if (!begun) return "<uudecode failed: no begin line>";
  std::string out;
  while (at < text.size()) {
    const std::string_view line = NextLine(text, at);
    if (line == "end") return out;
    if (line.empty()) continue;
    const unsigned count = SixBits(line[0]);
    if (count == 0) continue;  // the backquote line before "end"
    // Four characters give three bytes; a line holds as many groups as its
    // count needs.
    const std::size_t needed = (count + 2) / 3 * 4;
    if (line.size() < 1 + needed) return "<uudecode failed: short line>";
    std::string bytes;
    for (std::size_t i = 0; i < needed; i += 4) {
      const unsigned group = SixBits(line[1 + i]) << 18 |
                             SixBits(line[2 + i]) << 12 |
                             SixBits(line[3 + i]) << 6 | SixBits(line[4 + i]);
      bytes += static_cast<char>(group >> 16);
      bytes += static_cast<char>(group >> 8);
      bytes += static_cast<char>(group);
    }
    out.append(bytes, 0, count);
  }
  return "<uudecode failed: no end line>";
}

std::string EncodeQuotedPrintable(std::string_view bytes) {
  std::string out;
  std::size_t column = 0;
  // Puts one encoded piece (a byte or its =XX), breaking the line softly
  // first where it would pass 76 characters with the "=" of the break.
  auto put = [&](std::string_view piece) {
    if (column + piece.size() > 75) {
      out += "=\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      out += '\n';
      column = 0;
      continue;
    }
    const bool before_end = i + 1 == bytes.size() || bytes[i + 1] == '\n';
    const bool plain = (c >= 33 && c <= 126 && c != '=') ||
                       ((c == ' ' || c == '\t') && !before_end);
    if (plain) {
      put(std::string_view(&bytes[i], 1));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "=%02X", c);
      put(hex);
    }
  }
  return out;
}

}  // namespace testing_support
