/*
 * Reads a mail part's header lines and gives its content type, disposition, transfer encoding and
 * file name. PartHeader joins continuation lines into whole fields and hands each value it wants
 * to FieldValue, which splits it into a lower-case token and a list of parameters. FileName then
 * looks through those parameters, trying the percent-encoded and numbered forms (Extended) before
 * the simple one (Plain, then DecodeEncodedWords). Bytes from split values are joined first and
 * converted from their charset afterwards, so a character cut in two survives. Malformed input
 * raises no error: it is skipped, kept as text or reported as nullopt.
 */
#include "dos/part_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dos/ascii_case.h"
#include "dos/charsets.h"

namespace dos {

namespace {

// NameParameterValue looks for this at every offset, so it also matches the tail of "filename=".
constexpr std::string_view kNameKey = "name=";
// More sections than any name needs; a hostile header cannot make the
// joining of sections costly.
constexpr std::size_t kMaxSections = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = LowerAsciiChar(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// Text in a declared charset (empty: none declared) as UTF-8.
std::string CharsetToUtf8(std::string_view charset, std::string_view bytes) {
  if (!charset.empty()) {
    // A charset that ToUtf8 gives no text for is treated like a missing one.
    if (std::optional<std::string> text = ToUtf8(charset, bytes)) return *text;
  }
  return UnknownCharsetToUtf8(bytes);
}

// The byte of the two hex digits after text[at] (a "%" or "="), if both
// are there.
std::optional<char> HexEscape(std::string_view text, std::size_t at) {
  // Both digits must lie inside the text: for "%41" at 0 the last index read is 2, while "%4" at
  // the end gives nullopt.
  if (at + 2 >= text.size() || HexValue(text[at + 1]) < 0 ||
      HexValue(text[at + 2]) < 0) {
    return std::nullopt;
  }
  return static_cast<char>(HexValue(text[at + 1]) * 16 +
                           HexValue(text[at + 2]));
}

// A "%" without two hex digits after it stays as it stands. Decoding is done in one pass, so
// "%2541" gives "%41" and not "A".
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::optional<char> byte =
        text[i] == '%' ? HexEscape(text, i) : std::nullopt;
    out.push_back(byte ? *byte : text[i]);
    // With the loop's own step this passes all three characters of the escape.
    if (byte) i += 2;
  }
  return out;
}

// --- RFC 2047

struct EncodedWord {
  std::size_t length = 0;  // bytes of the word in the text
  std::string charset;     // without a "*language"
  std::string bytes;       // decoded, still in the charset
};

// Strict, unlike a body decoder: one character outside the alphabet rejects the whole word, which
// the caller then leaves as plain text. Missing padding is accepted. "TWE=" leaves three
// characters (19, 22, 4), 18 bits, which the tail code turns into the two bytes "Ma".
std::optional<std::string> DecodeBase64Word(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '=') --end;
  if (text.size() - end > 2) return std::nullopt;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<char>((bits >> 16) & 0xFF));
      out.push_back(static_cast<char>((bits >> 8) & 0xFF));
      out.push_back(static_cast<char>(bits & 0xFF));
      bits = 0;
      count = 0;
    }
  }
  // One leftover character carries 6 bits, too few for a byte. Two carry 12 bits, of which the low
  // 4 are dropped; three carry 18, of which the low 2 are dropped.
  if (count == 1) return std::nullopt;
  if (count == 2) out.push_back(static_cast<char>((bits >> 4) & 0xFF));
  if (count == 3) {
    out.push_back(static_cast<char>((bits >> 10) & 0xFF));
    out.push_back(static_cast<char>((bits >> 2) & 0xFF));
  }
  return out;
}

std::optional<std::string> DecodeQWord(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out.push_back(' ');
    } else if (text[i] == '=') {
      const std::optional<char> byte = HexEscape(text, i);
      // A broken escape rejects the word as a whole, so no half-decoded text comes out.
      if (!byte) return std::nullopt;
      out.push_back(*byte);
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The well-formed encoded word at the start of `text`, if there is one.
std::optional<EncodedWord> ReadEncodedWord(std::string_view text) {
  if (!text.starts_with("=?")) return std::nullopt;
  const std::size_t charset_end = text.find('?', 2);
  // Rejects an empty charset, and anything but exactly one character between the second and third
  // "?".
  if (charset_end == std::string_view::npos || charset_end == 2 ||
      charset_end + 2 >= text.size() || text[charset_end + 2] != '?') {
    return std::nullopt;
  }
  const char kind = LowerAsciiChar(text[charset_end + 1]);
  if (kind != 'b' && kind != 'q') return std::nullopt;
  const std::size_t data_start = charset_end + 3;
  // The search starts after the third "?". In "=?utf-8?q?=41?=" that "?" and the "=" of "=41"
  // would otherwise be taken for the end of the word.
  const std::size_t data_end = text.find("?=", data_start);
  if (data_end == std::string_view::npos) return std::nullopt;
  const std::string_view charset = text.substr(2, charset_end - 2);
  const std::string_view data = text.substr(data_start, data_end - data_start);
  for (char c : charset) {
    // Blanks and control characters are refused, as a word may not contain them; bytes of 0x80 and
    // above pass.
    if (IsBlank(c) || static_cast<unsigned char>(c) < 0x21) return std::nullopt;
  }
  for (char c : data) {
    if (IsBlank(c) || static_cast<unsigned char>(c) < 0x21) return std::nullopt;
  }
  std::optional<std::string> bytes =
      kind == 'b' ? DecodeBase64Word(data) : DecodeQWord(data);
  if (!bytes) return std::nullopt;
  EncodedWord word;
  word.length = data_end + 2;
  // "utf-8*en" becomes "utf-8"; without a "*" find gives npos and the whole charset is taken.
  word.charset = std::string(charset.substr(0, charset.find('*')));
  word.bytes = std::move(*bytes);
  return word;
}

// --- parameters

// Reads one quoted string starting at text[at] == '"'; `at` is left after
// it (at the end when the closing quote is missing).
// A quoted value as ParameterValueAt reads it (a backslash is no escape:
// mail writes Windows paths in names unescaped); `at` moves past it.
std::string QuotedString(std::string_view text, std::size_t& at) {
  const std::string_view value = ParameterValueAt(text.substr(at));
  // Steps over the opening quote and the value. For "a b" in quotes at 0 that is index 4, the
  // closing quote; when the quote is missing it is the end of the text.
  at += 1 + value.size();
  if (at < text.size()) ++at;  // the closing quote
  return std::string(value);
}

// "name*" + digits + optional "*": the section's number and whether it is
// percent-encoded; nullopt for another parameter.
struct Section {
  std::size_t number;
  bool encoded;
};
std::optional<Section> SectionOf(std::string_view parameter,
                                 std::string_view name) {
  // At least one character must follow the "*", so "filename*" is no section; Extended handles
  // that form by itself.
  if (parameter.size() < name.size() + 2 || !parameter.starts_with(name) ||
      parameter[name.size()] != '*') {
    return std::nullopt;
  }
  std::string_view rest = parameter.substr(name.size() + 1);
  const bool encoded = rest.ends_with('*');
  if (encoded) rest.remove_suffix(1);
  // Six digits at most keep the number far from overflow, and refusing leading zeros leaves each
  // number one spelling ("1", not "01").
  if (rest.empty() || rest.size() > 6 || (rest.size() > 1 && rest[0] == '0')) {
    return std::nullopt;
  }
  std::size_t number = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return Section{number, encoded};
}

// "charset'language'text": the charset and the text; no charset when the
// value lacks its two apostrophes.
std::pair<std::string_view, std::string_view> SplitCharset(
    std::string_view value) {
  // "utf-8'en'a%20b" gives "utf-8" and "a%20b"; the language is dropped, and further apostrophes
  // belong to the text. Both results are views into `value`, which must outlive them.
  const std::size_t first = value.find('\'');
  if (first == std::string_view::npos) return {{}, value};
  const std::size_t second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return {{}, value};
  return {value.substr(0, first), value.substr(second + 1)};
}

// Replaces ASCII control characters, line breaks and NUL included, one for one. Bytes of 0x80 and
// above are left alone, so UTF-8 sequences stay whole.
std::string SafeName(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  return name;
}

// An empty name counts as none, which lets FileName go on to its next source.
std::optional<std::string> NonEmpty(std::optional<std::string> name) {
  if (!name || name->empty()) return std::nullopt;
  return SafeName(std::move(*name));
}

}  // namespace

// A quoted value runs to the next quote, or to the end if there is none, and may hold ";" and
// blanks. The result is a view into `text`.
std::string_view ParameterValueAt(std::string_view text) {
  if (!text.empty() && text[0] == '"') {
    text.remove_prefix(1);
    return text.substr(0, text.find('"'));
  }
  return text.substr(0, text.find_first_of("; \t"));
}

// Only a backslash separates here. A name ending in one is returned whole, so the result is not
// empty unless the name was.
std::string_view LastPathComponent(std::string_view name) {
  const std::size_t slash = name.rfind('\\');
  if (slash == std::string_view::npos || slash + 1 == name.size()) return name;
  return name.substr(slash + 1);
}

std::optional<std::string> NameParameterValue(std::string_view line) {
  // Adding on the left side avoids the unsigned wrap that subtracting from a line shorter than the
  // key would cause.
  for (std::size_t at = 0; at + kNameKey.size() <= line.size(); ++at) {
    if (EqualsIgnoreCase(line.substr(at, kNameKey.size()), kNameKey)) {
      return std::string(ParameterValueAt(line.substr(at + kNameKey.size())));
    }
  }
  return std::nullopt;
}

// Adjacent words in one charset are collected in `pending` and converted together:
// "=?utf-8?q?=C3?= =?utf-8?q?=A9?=" gives the single character U+00E9, though neither word holds a
// complete one.
std::string DecodeEncodedWords(std::string_view text) {
  std::string out;
  std::string pending;          // decoded bytes of adjacent words
  std::string pending_charset;  // their charset
  std::size_t i = 0;
  const auto flush = [&] {
    if (!pending.empty()) out += CharsetToUtf8(pending_charset, pending);
    pending.clear();
  };
  bool after_word = false;
  while (i < text.size()) {
    if (text[i] == '=' && i + 1 < text.size() && text[i + 1] == '?') {
      if (std::optional<EncodedWord> word = ReadEncodedWord(text.substr(i))) {
        // Held bytes must be converted under their own charset before a word in another one
        // replaces it.
        if (!EqualsIgnoreCase(word->charset, pending_charset)) flush();
        pending_charset = word->charset;
        pending += word->bytes;
        i += word->length;
        after_word = true;
        continue;
      }
    }
    if (after_word && IsBlank(text[i])) {
      // Blanks between two encoded words are dropped; before anything
      // else they are kept.
      std::size_t j = i;
      while (j < text.size() && IsBlank(text[j])) ++j;
      if (j < text.size() && ReadEncodedWord(text.substr(j))) {
        // `after_word` and `pending` stay as they are, so the next word still joins the last one
        // across the gap.
        i = j;
        continue;
      }
    }
    // Held bytes go out first to keep the order of the text. A malformed "=?" also ends up here
    // and is copied byte by byte, without charset conversion.
    flush();
    after_word = false;
    out.push_back(text[i]);
    ++i;
  }
  flush();
  return out;
}

// Splits a value such as `Attachment; filename="a;b.txt"` into the token "attachment" and the
// parameter filename with the value a;b.txt. Repeated parameters are all kept, in order.
FieldValue::FieldValue(std::string_view value) {
  std::size_t at = 0;
  while (at < value.size() && IsBlank(value[at])) ++at;
  const std::size_t token_end = value.find_first_of("; \t(", at);
  token_ = LowerAsciiCopy(value.substr(at, token_end - at));
  at = token_end == std::string_view::npos ? value.size() : token_end;
  while (at < value.size()) {
    // Whatever stands between the last token or value and the next ";" is skipped.
    at = value.find(';', at);
    if (at == std::string_view::npos) break;
    ++at;
    const std::size_t stop = value.find_first_of("=;", at);
    if (stop == std::string_view::npos || value[stop] == ';') {
      // Stays on the ";" so that the next turn finds it as the start of the next parameter.
      at = stop == std::string_view::npos ? value.size() : stop;
      continue;  // a parameter without a value
    }
    Parameter parameter;
    parameter.name = LowerAsciiCopy(TrimBlanks(value.substr(at, stop - at)));
    at = stop + 1;
    while (at < value.size() && IsBlank(value[at])) ++at;
    if (at < value.size() && value[at] == '"') {
      parameter.value = QuotedString(value, at);
    } else {
      // Bare, as ParameterValueAt reads it: up to a ";", blank or tab; what
      // follows up to the next ";" is no part of it.
      parameter.value = std::string(ParameterValueAt(value.substr(at)));
      const std::size_t end = value.find(';', at);
      at = end == std::string_view::npos ? value.size() : end;
    }
    // Checked only after the value was read, so that `at` has moved past a nameless "=x" too.
    if (!parameter.name.empty()) parameters_.push_back(std::move(parameter));
  }
}

// Names are stored in lower case and compared exactly, so `name` must be lower case. The first of
// several equal parameters wins.
std::optional<std::string> FieldValue::Plain(std::string_view name) const {
  for (const Parameter& parameter : parameters_) {
    if (parameter.name == name) return parameter.value;
  }
  return std::nullopt;
}

// Reads "name*" if present, else the sections "name*0", "name*1" and so on, in number order
// whatever their order in the field. "filename*0*=utf-8''a%20" with "filename*1=b.txt" gives "a
// b.txt".
std::optional<std::string> FieldValue::Extended(std::string_view name) const {
  const std::string single = std::string(name) + "*";
  for (const Parameter& parameter : parameters_) {
    if (parameter.name == single) {
      const auto [charset, text] = SplitCharset(parameter.value);
      return CharsetToUtf8(charset, PercentDecoded(text));
    }
  }
  struct Found {
    Section section;
    const std::string* value;
  };
  std::vector<Found> sections;
  for (const Parameter& parameter : parameters_) {
    if (std::optional<Section> section = SectionOf(parameter.name, name)) {
      if (section->number < kMaxSections) {
        // The pointer stays valid because parameters_ does not change during this call.
        sections.push_back({*section, &parameter.value});
      }
    }
  }
  if (sections.empty()) return std::nullopt;
  // Stable, so of two sections with the same number the one first in the field stays first and is
  // the one used.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Found& a, const Found& b) {
                     return a.section.number < b.section.number;
                   });
  std::string charset;
  std::string bytes;
  std::size_t next = 0;
  for (const Found& found : sections) {
    // For numbers 0, 0, 1, 3 the second 0 is below next (1) and skipped, 1 is taken, and 3 is not
    // the expected 2, so the name ends there.
    if (found.section.number < next) continue;  // a repeated section
    if (found.section.number != next) break;    // a missing one ends the name
    std::string_view value = *found.value;
    // The charset prefix is looked for in section 0 alone, and only if that is percent-encoded; in
    // later sections apostrophes are text.
    if (next == 0 && found.section.encoded) {
      const auto [declared, text] = SplitCharset(value);
      charset = std::string(declared);
      value = text;
    }
    // Sections may mix both forms, so each is decoded by its own flag. Conversion waits until all
    // are joined, as a character may be split between two.
    bytes += found.section.encoded ? PercentDecoded(value) : std::string(value);
    ++next;
  }
  // Sections were found but number 0 was not among them; FileName then tries the plain parameter.
  if (next == 0) return std::nullopt;
  return CharsetToUtf8(charset, bytes);
}

PartHeader::PartHeader(const std::vector<std::string_view>& lines) {
  std::vector<std::string> fields;
  for (std::string_view line : lines) {
    if (!line.empty() && IsBlank(line[0])) {
      // The leading blank is kept and still separates words. A continuation line before the first
      // field is dropped.
      if (!fields.empty()) fields.back().append(line);
      continue;
    }
    fields.emplace_back(line);
  }
  for (const std::string& field : fields) {
    const std::size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    const std::string name =
        LowerAsciiCopy(TrimBlanks(std::string_view(field).substr(0, colon)));
    const std::string_view value = std::string_view(field).substr(colon + 1);
    // The first Content-Type counts and later ones are ignored; the same goes for
    // Content-Disposition.
    if (name == "content-type" && !type_field_) {
      type_field_.emplace(value);
      content_type_ = type_field_->token();
    } else if (name == "content-disposition" && !disposition_field_) {
      disposition_field_.emplace(value);
      disposition_ = disposition_field_->token();
    } else if (name == "content-transfer-encoding" &&
               transfer_encoding_.empty()) {
      // Here the test is on the token, so a field with an empty value does not keep a later one
      // from being used.
      transfer_encoding_ = FieldValue(value).token();
    } else if (name == "content-id") {
      has_content_id_ = true;
    }
  }
}

std::optional<std::string> PartHeader::TypeParameter(
    std::string_view name) const {
  if (!type_field_) return std::nullopt;
  return type_field_->Plain(name);
}

// The disposition's "filename" comes before the type's "name", and in each the extended form
// before the plain one. An empty result at one step leads on to the next.
std::optional<std::string> PartHeader::FileName() const {
  if (disposition_field_) {
    if (auto name = NonEmpty(disposition_field_->Extended("filename"))) {
      return name;
    }
    if (auto name = disposition_field_->Plain("filename")) {
      // Plain values may carry encoded words, quoted or not: "=?utf-8?q?a=20b?=" becomes "a b".
      if (auto decoded = NonEmpty(DecodeEncodedWords(*name))) return decoded;
    }
  }
  if (type_field_) {
    if (auto name = NonEmpty(type_field_->Extended("name"))) return name;
    if (auto name = type_field_->Plain("name")) {
      if (auto decoded = NonEmpty(DecodeEncodedWords(*name))) return decoded;
    }
  }
  return std::nullopt;
}

}  // namespace dos
