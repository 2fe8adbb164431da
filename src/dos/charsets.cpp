/*
 * Converts text between character sets with Unicode code points as the middle step.
 * CharsetToCodePage chains the two halves: ToUtf8 looks the charset name up and turns the bytes
 * into UTF-8, then Utf8ToCodePage decodes that sequence by sequence and hands each code point to
 * AppendInCodePage. Every walk over UTF-8 here asks Utf8SequenceLength for the next step, and a
 * length of 0 marks a byte that begins no valid sequence. The lookup tables are constant and
 * nothing is kept between calls, so the functions can be called in any order.
 */
#include "dos/charsets.h"

#include <array>
#include <cstdint>

#include <algorithm>

#include "dos/ascii_case.h"
#include "dos/charsets_tables.h"
#include "dos/utf8.h"

namespace dos {

namespace {

enum class Charset { kAscii, kUtf8, kLatin1, kLatin9, kWindows1252 };

// A name of a charset or code page, and what it names.
template <typename T>
struct Alias {
  std::string_view name;
  T value;
};

// What `name` names in `aliases`, without regard to the case of A-Z.
template <typename T, std::size_t N>
std::optional<T> Named(const std::array<Alias<T>, N>& aliases,
                       std::string_view name) {
  for (const Alias<T>& alias : aliases) {
    if (EqualsIgnoreCase(name, alias.name)) return alias.value;
  }
  return std::nullopt;
}

// The name must match an alias in full apart from case. Unlike CodePageNamed, this trims no
// blanks, so "utf-8 " with a trailing blank counts as an unknown charset.
std::optional<Charset> CharsetNamed(std::string_view name) {
  static constexpr std::array<Alias<Charset>, 16> kAliases = {{
      {"us-ascii", Charset::kAscii},
      {"ascii", Charset::kAscii},
      {"ansi_x3.4-1968", Charset::kAscii},
      {"utf-8", Charset::kUtf8},
      {"utf8", Charset::kUtf8},
      {"iso-8859-1", Charset::kLatin1},
      {"iso8859-1", Charset::kLatin1},
      {"iso_8859-1", Charset::kLatin1},
      {"latin1", Charset::kLatin1},
      {"l1", Charset::kLatin1},
      {"iso-8859-15", Charset::kLatin9},
      {"iso8859-15", Charset::kLatin9},
      {"iso_8859-15", Charset::kLatin9},
      {"latin-9", Charset::kLatin9},
      {"windows-1252", Charset::kWindows1252},
      {"cp1252", Charset::kWindows1252},
  }};
  return Named(kAliases, name);
}

// ISO-8859-15 differs from ISO-8859-1 in eight places.
std::uint32_t Latin9(unsigned char byte) {
  switch (byte) {
    case 0xA4:
      return 0x20AC;  // euro sign
    case 0xA6:
      return 0x0160;
    case 0xA8:
      return 0x0161;
    case 0xB4:
      return 0x017D;
    case 0xB8:
      return 0x017E;
    case 0xBC:
      return 0x0152;
    case 0xBD:
      return 0x0153;
    case 0xBE:
      return 0x0178;
    default:
      return byte;
  }
}

// Windows-1252's 0x80-0x9F; 0 where it defines no character.
constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the valid UTF-8 sequence at the start of `text`, 0 if none.
std::size_t Utf8SequenceLength(std::string_view text) {
  // Utf8Sequence needs somewhere to put the decoded character; only the length is used here.
  char32_t code = 0;
  return Utf8Sequence(text, code);
}

// Valid sequences kept, every other byte from 128 up made "_".
std::string RepairUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) {
      out.push_back('_');
      // Only one byte is dropped, so that a valid character right after a broken sequence
      // survives: E2 82 41 gives "__A".
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

// The code point of the valid UTF-8 sequence of `length` bytes at the start
// of `text`.
std::uint32_t CodePointAt(std::string_view text, std::size_t length) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  if (length == 1) return byte(0);
  // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. For E2 82 AC the lead gives 2, the next byte makes it 0x82, and the last one
  // 0x20AC. A single byte has to return earlier, since this mask would cut off its bit 6.
  std::uint32_t code = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

// The byte of `code` in a one-byte code page, if it holds it.
std::optional<char> ByteIn(const std::array<std::uint16_t, 128>& high,
                           std::uint32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  for (std::size_t i = 0; i < high.size(); ++i) {
    // The table starts at byte 128, so index i stands for byte 0x80 + i.
    if (high[i] == code) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

// Appends `code` as `high`'s code page writes it.
void AppendInCodePage(const std::array<std::uint16_t, 128>& high,
                      std::uint32_t code, std::string& out) {
  // The order of the steps matters: a character the code page holds keeps its own byte even if it
  // also has a spelling, and "?" is left for what no table knows.
  if (const std::optional<char> byte = ByteIn(high, code)) {
    out.push_back(*byte);
    return;
  }
  const auto& invisible = charset_tables::kInvisible;
  if (std::find(invisible.begin(), invisible.end(), code) != invisible.end()) {
    return;
  }
  const auto& spellings = charset_tables::kAsciiSpellings;
  // The binary search relies on the spellings being sorted by code. It finds the first entry not
  // below `code`, which may belong to a later character, hence the equality test after it.
  const auto at = std::lower_bound(spellings.begin(), spellings.end(), code,
                                   [](const charset_tables::Spelling& s,
                                      std::uint32_t c) { return s.code < c; });
  if (at != spellings.end() && at->code == code) {
    out.append(at->ascii);
    return;
  }
  out.push_back('?');
}

}  // namespace

void AppendUtf8(std::uint32_t code, std::string& out) {
  // Replaced before the length is chosen, so the substitute takes the three-byte branch and is
  // written as EF BF BD.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // For example 0xE9: the upper bits give 0xC0 | 3 = C3, the lower six 0x80 | 0x29 = A9.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::uint32_t Windows1252Character(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const std::uint32_t code = kWindows1252High[byte - 0x80];
  // An undefined byte stands for itself here, whereas ToUtf8 writes "_" for it.
  return code == 0 ? byte : code;
}

std::optional<CodePage> CodePageNamed(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  static constexpr std::array<Alias<CodePage>, 8> kKnown = {{
      {"437", CodePage::kCp437},
      {"cp437", CodePage::kCp437},
      {"850", CodePage::kCp850},
      {"cp850", CodePage::kCp850},
      {"utf-8", CodePage::kUtf8},
      {"utf8", CodePage::kUtf8},
      {"ibm437", CodePage::kCp437},
      {"ibm850", CodePage::kCp850},
  }};
  return Named(kKnown, name);
}

CodePage RunCodePage(const std::optional<std::string>& setting) {
  if (!setting) return CodePage::kCp437;
  return CodePageNamed(*setting).value_or(CodePage::kCp437);
}

std::string Utf8ToCodePage(std::string_view utf8, CodePage page) {
  if (page == CodePage::kUtf8) return std::string(utf8);
  // kUtf8 has returned above, so whatever is not CP850 here is CP437.
  const auto& high = page == CodePage::kCp850 ? charset_tables::kCp850High
                                              : charset_tables::kCp437High;
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto first = static_cast<unsigned char>(utf8.front());
    if (first < 0x80) {
      out.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    const std::size_t length = Utf8SequenceLength(utf8);
    if (length == 0) {
      // One "?" for each byte that fails, so a broken sequence of several bytes can give several.
      out.push_back('?');
      utf8.remove_prefix(1);
      continue;
    }
    AppendInCodePage(high, CodePointAt(utf8, length), out);
    utf8.remove_prefix(length);
  }
  return out;
}

std::string CharsetToCodePage(std::string_view charset, std::string_view bytes,
                              CodePage page) {
  if (!charset.empty()) {
    if (std::optional<std::string> text = ToUtf8(charset, bytes)) {
      return Utf8ToCodePage(*text, page);
    }
  }
  // These bytes skip Utf8ToCodePage, even when `page` is kUtf8, so the result need not be valid
  // UTF-8.
  return std::string(bytes);
}

std::string_view CutInCodePage(std::string_view text, std::size_t limit,
                               CodePage page) {
  if (page == CodePage::kUtf8) return CutUtf8(text, limit);
  return text.substr(0, std::min(limit, text.size()));
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::optional<std::string> ToUtf8(std::string_view charset,
                                  std::string_view bytes) {
  const std::optional<Charset> known = CharsetNamed(charset);
  if (!known) return std::nullopt;
  std::string out;
  // Room for two bytes per input byte, which a Latin-1 byte from 0x80 up needs. The euro sign
  // takes three, and the string then grows by itself if it must.
  out.reserve(bytes.size() * 2);
  switch (*known) {
    case Charset::kUtf8:
      return RepairUtf8(bytes);
    case Charset::kAscii:
      for (char c : bytes) {
        out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '_');
      }
      return out;
    case Charset::kLatin1:
    case Charset::kLatin9:
    case Charset::kWindows1252:
      for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // ISO-8859-1 bytes equal their code points, so that charset needs no table.
        std::uint32_t code = byte;
        if (*known == Charset::kLatin9) code = Latin9(byte);
        if (*known == Charset::kWindows1252 && byte >= 0x80 && byte < 0xA0) {
          code = kWindows1252High[byte - 0x80];
          if (code == 0) code = '_';
        }
        AppendUtf8(code, out);
      }
      return out;
  }
  // Each Charset value returns inside the switch; this only closes the function.
  return std::nullopt;
}

std::string UnknownCharsetToUtf8(std::string_view bytes) {
  // All or nothing: one bad byte turns the valid sequences into "_" too. C3 A9 FF becomes "___",
  // where RepairUtf8 would keep the first two bytes.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out(bytes);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '_';
  }
  return out;
}

std::string_view CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // Back over continuation bytes to the start of the cut sequence, then
  // keep it only if it ends within the limit.
  std::size_t start = end;
  // `start` begins at the first byte left out, which exists because the text is longer than
  // `limit`. If that byte is no continuation, the cut already falls between characters and the
  // loop does not run. With 61 E2 82 AC and a limit of 3, it steps from AC back to E2, and only 61
  // is kept. The bound of four steps keeps a long run of stray continuation bytes from being
  // walked through.
  while (start > 0 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
         end - start < 4) {
    --start;
  }
  if (start < end && (static_cast<unsigned char>(text[start]) & 0xC0) == 0xC0) {
    return text.substr(0, start);
  }
  // Also reached when no lead byte was found within those steps; the text is then cut exactly at
  // `limit`.
  return text.substr(0, end);
}

}  // namespace dos
