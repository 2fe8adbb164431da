/*
 * Turns HTML into plain lines in one forward pass, without building a tree. HtmlToText walks the
 * bytes and sorts them into comments, tags, character references and text; hidden content is
 * jumped over, and the rest reaches a single Renderer as characters, tag openings or tag closings.
 * The Renderer gathers the current line and holds back blanks, breaks and list marks until visible
 * text arrives, so markup without text leaves little trace. Finish must come last: it flushes the
 * open link and line, then hands the lines over.
 */
#include "dos/mime/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "dos/ascii_case.h"
#include "dos/charsets.h"

namespace dos::mime {

namespace {

// Deeper lists are indented no further.
constexpr int kMaxListDepth = 8;
// The longest character reference read ("&thetasym;", "&#x10FFFF;").
constexpr std::size_t kMaxReference = 12;

// Plain comparisons, independent of the locale. Bytes above 0x7F match none of them, so the parts
// of a UTF-8 sequence are never taken for blanks.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
         c == '\v';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

struct NamedReference {
  std::string_view name;
  std::uint32_t code;
};

// The named character references mail uses (HTML's full list is some two
// thousand); sorted by name for the search.
constexpr std::array<NamedReference, 104> kNamedReferences = {{
    {"AElig", 0xC6},    {"Aacute", 0xC1},   {"Acirc", 0xC2},
    {"Agrave", 0xC0},   {"Aring", 0xC5},    {"Atilde", 0xC3},
    {"Auml", 0xC4},     {"Ccedil", 0xC7},   {"Eacute", 0xC9},
    {"Ecirc", 0xCA},    {"Egrave", 0xC8},   {"Euml", 0xCB},
    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Iuml", 0xCF},
    {"Ntilde", 0xD1},   {"OElig", 0x152},   {"Oacute", 0xD3},
    {"Ocirc", 0xD4},    {"Ograve", 0xD2},   {"Oslash", 0xD8},
    {"Otilde", 0xD5},   {"Ouml", 0xD6},     {"Uacute", 0xDA},
    {"Ucirc", 0xDB},    {"Ugrave", 0xD9},   {"Uuml", 0xDC},
    {"Yacute", 0xDD},   {"aacute", 0xE1},   {"acirc", 0xE2},
    {"aelig", 0xE6},    {"agrave", 0xE0},   {"amp", '&'},
    {"apos", '\''},     {"aring", 0xE5},    {"atilde", 0xE3},
    {"auml", 0xE4},     {"bdquo", 0x201E},  {"bull", 0x2022},
    {"ccedil", 0xE7},   {"cent", 0xA2},     {"copy", 0xA9},
    {"dagger", 0x2020}, {"deg", 0xB0},      {"divide", 0xF7},
    {"eacute", 0xE9},   {"ecirc", 0xEA},    {"egrave", 0xE8},
    {"emsp", 0x2003},   {"ensp", 0x2002},   {"euml", 0xEB},
    {"euro", 0x20AC},   {"frac12", 0xBD},   {"frac14", 0xBC},
    {"frac34", 0xBE},   {"gt", '>'},        {"hellip", 0x2026},
    {"iacute", 0xED},   {"icirc", 0xEE},    {"iexcl", 0xA1},
    {"igrave", 0xEC},   {"iquest", 0xBF},   {"iuml", 0xEF},
    {"laquo", 0xAB},    {"ldquo", 0x201C},  {"lsaquo", 0x2039},
    {"lsquo", 0x2018},  {"lt", '<'},        {"mdash", 0x2014},
    {"micro", 0xB5},    {"middot", 0xB7},   {"nbsp", 0xA0},
    {"ndash", 0x2013},  {"ntilde", 0xF1},   {"oacute", 0xF3},
    {"ocirc", 0xF4},    {"oelig", 0x153},   {"ograve", 0xF2},
    {"oslash", 0xF8},   {"otilde", 0xF5},   {"ouml", 0xF6},
    {"para", 0xB6},     {"plusmn", 0xB1},   {"pound", 0xA3},
    {"quot", '"'},      {"raquo", 0xBB},    {"rdquo", 0x201D},
    {"reg", 0xAE},      {"rsaquo", 0x203A}, {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"sect", 0xA7},     {"shy", 0xAD},
    {"szlig", 0xDF},    {"thinsp", 0x2009}, {"times", 0xD7},
    {"trade", 0x2122},  {"uacute", 0xFA},   {"ucirc", 0xFB},
    {"ugrave", 0xF9},   {"uuml", 0xFC},     {"yacute", 0xFD},
    {"yen", 0xA5},      {"yuml", 0xFF},
}};

// The binary search in NamedCode needs this order, so an entry put in the wrong place stops the
// build instead of going unfound at run time.
static_assert(std::is_sorted(kNamedReferences.begin(), kNamedReferences.end(),
                             [](const NamedReference& a,
                                const NamedReference& b) {
                               // string_view compares bytes, so capitals sort before small
                               // letters: "Yacute" stands before "aacute".
                               return a.name < b.name;
                             }));

// A few references are often written without their ";" and read so by
// every browser.
constexpr std::array<std::string_view, 5> kBareReferences = {"amp", "lt", "gt",
                                                             "quot", "nbsp"};

// Case matters: "Eacute" and "eacute" are different letters, and "AMP" is not found.
std::optional<std::uint32_t> NamedCode(std::string_view name) {
  const auto at = std::lower_bound(
      kNamedReferences.begin(), kNamedReferences.end(), name,
      [](const NamedReference& r, std::string_view n) { return r.name < n; });
  // lower_bound gives the first name not less than the one wanted, which may be a different name,
  // so equality is still to be checked.
  if (at == kNamedReferences.end() || at->name != name) return std::nullopt;
  return at->code;
}

// The character reference at the start of `text` (which begins with "&"):
// its character and its length; nullopt when it is none (the "&" is text).
struct Reference {
  std::uint32_t code;
  // Bytes to skip in the source, from the "&" through the ";" when there is one.
  std::size_t length;
};
std::optional<Reference> ReadReference(std::string_view text) {
  // At most 14 bytes are looked at (12 + 2), so an "&" before a long run of letters or digits
  // costs no more than a short one.
  const std::size_t limit = std::min(text.size(), kMaxReference + 2);
  // Three bytes are the least that can hold "&#" and a digit or an "x", which makes text[2]
  // readable below.
  if (limit >= 3 && text[1] == '#') {
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t i = hex ? 3 : 2;
    std::uint32_t code = 0;
    const std::size_t start = i;
    // For "&#x20AC;" the digits start at index 3 and give 2, 0x20, 0x20A, 0x20AC; the loop stops
    // at index 7 on the ";", and the length is 8.
    for (; i < limit; ++i) {
      const char c = text[i];
      int digit = -1;
      if (IsAsciiDigit(c)) {
        digit = c - '0';
      } else if (hex && LowerAsciiChar(c) >= 'a' && LowerAsciiChar(c) <= 'f') {
        digit = LowerAsciiChar(c) - 'a' + 10;
      }
      if (digit < 0) break;
      code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      // Clamping on each round keeps the sum from wrapping: 0x110000 * 16 + 15 still fits 32 bits,
      // and the next round clamps it again.
      if (code > 0x10FFFF) code = 0x110000;  // stays too large
    }
    // No digit was read, as in "&#;" or "&#x;", so the whole stays text.
    if (i == start) return std::nullopt;
    // The ";" is optional after a number: "&#65 " is "A" with length 4, and the blank stays in the
    // text.
    const std::size_t length = i < text.size() && text[i] == ';' ? i + 1 : i;
    // As HTML reads them: 128-159 name Windows-1252's characters, nothing
    // names NUL.
    if (code >= 0x80 && code < 0xA0) {
      code = Windows1252Character(static_cast<unsigned char>(code));
    }
    if (code == 0) code = 0xFFFD;
    return Reference{code, length};
  }
  std::size_t i = 1;
  while (i < limit && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]))) ++i;
  // The whole run of letters and digits is the name, so "&ampx" is looked up as "ampx" and does
  // not match "amp".
  const std::string_view name = text.substr(1, i - 1);
  if (name.empty()) return std::nullopt;
  if (i < text.size() && text[i] == ';') {
    if (std::optional<std::uint32_t> code = NamedCode(name)) {
      return Reference{*code, i + 1};
    }
    // An unknown name leaves the "&" as text; the caller then copies "&foo;" byte by byte.
    return std::nullopt;
  }
  for (std::string_view bare : kBareReferences) {
    // The dereference relies on each name in kBareReferences also being in kNamedReferences; a
    // bare name added there without a table entry would break it.
    if (name == bare) return Reference{*NamedCode(name), i};
  }
  return std::nullopt;
}

// One tag: its lower-cased name, whether it closes, and its attributes as
// written (values undecoded).
struct Tag {
  std::string name;
  bool closing = false;
  // A view into the HTML text, so that text must outlive the tag. It runs from just after the name
  // to just before the ">", blanks and a closing "/" included.
  std::string_view attributes;
};

// The value of attribute `wanted` (lower case) in `attributes`; nullopt
// when absent.
std::optional<std::string_view> Attribute(std::string_view attributes,
                                          std::string_view wanted) {
  std::size_t i = 0;
  // Each round reads one name and its optional value, whether or not the name is wanted. Values
  // are thus stepped over whole, and a name inside a quoted value is not mistaken for an
  // attribute.
  while (i < attributes.size()) {
    while (i < attributes.size() &&
           (IsSpace(attributes[i]) || attributes[i] == '/')) {
      ++i;
    }
    const std::size_t name_start = i;
    while (i < attributes.size() && !IsSpace(attributes[i]) &&
           attributes[i] != '=' && attributes[i] != '/') {
      ++i;
    }
    const std::string_view name = attributes.substr(name_start, i - name_start);
    while (i < attributes.size() && IsSpace(attributes[i])) ++i;
    // Stays empty for an attribute without "=", so a bare "alt" is reported as present with an
    // empty value, not as absent.
    std::string_view value;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && IsSpace(attributes[i])) ++i;
      if (i < attributes.size() &&
          (attributes[i] == '"' || attributes[i] == '\'')) {
        const char quote = attributes[i++];
        const std::size_t end = attributes.find(quote, i);
        // A quote without a partner takes the rest of the attributes as the value.
        const std::size_t stop =
            end == std::string_view::npos ? attributes.size() : end;
        value = attributes.substr(i, stop - i);
        i = stop == attributes.size() ? stop : stop + 1;
      } else {
        const std::size_t start = i;
        while (i < attributes.size() && !IsSpace(attributes[i])) ++i;
        // An unquoted value ends at a blank and not at a "/", which keeps the slashes of an
        // address.
        value = attributes.substr(start, i - start);
      }
    }
    // The name is empty at a stray "=", whose value has been stepped over by now, or at the end
    // after trailing blanks.
    if (name.empty()) {
      if (i == name_start) ++i;  // a stray "=": never stuck
      continue;
    }
    // The first match wins when an attribute is given twice.
    if (EqualsIgnoreCase(name, wanted)) return value;
  }
  return std::nullopt;
}

// Text with its character references decoded (an attribute's value).
std::string Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // An "&" that starts no reference falls through and is copied like other bytes.
    if (text[i] == '&') {
      if (std::optional<Reference> ref = ReadReference(text.substr(i))) {
        AppendUtf8(ref->code, out);
        i += ref->length;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// How strongly an element parts its text from its neighbours: not at all, by a new line, or by a
// new line with an empty one before it.
enum class Block { kNone, kLine, kParagraph };

struct ElementRule {
  std::string_view name;
  Block block;
};

// Elements that stand on lines of their own.
constexpr std::array<ElementRule, 38> kBlocks = {{
    {"address", Block::kLine},    {"article", Block::kLine},
    {"aside", Block::kLine},      {"blockquote", Block::kParagraph},
    {"caption", Block::kLine},    {"center", Block::kLine},
    {"dd", Block::kLine},         {"details", Block::kLine},
    {"div", Block::kLine},        {"dl", Block::kLine},
    {"dt", Block::kLine},         {"fieldset", Block::kLine},
    {"figcaption", Block::kLine}, {"figure", Block::kLine},
    {"footer", Block::kLine},     {"form", Block::kLine},
    {"h1", Block::kParagraph},    {"h2", Block::kParagraph},
    {"h3", Block::kParagraph},    {"h4", Block::kParagraph},
    {"h5", Block::kParagraph},    {"h6", Block::kParagraph},
    {"header", Block::kLine},     {"hr", Block::kLine},
    {"legend", Block::kLine},     {"li", Block::kLine},
    {"main", Block::kLine},       {"nav", Block::kLine},
    {"ol", Block::kLine},         {"p", Block::kParagraph},
    {"pre", Block::kParagraph},   {"section", Block::kLine},
    {"summary", Block::kLine},    {"table", Block::kLine},
    {"tr", Block::kLine},         {"ul", Block::kLine},
    {"body", Block::kLine},       {"html", Block::kLine},
}};

// Expects a lower-case name, as ReadTag makes it. Names not in the table, such as "b" or "span",
// give kNone and leave the line running.
Block BlockOf(std::string_view name) {
  for (const ElementRule& rule : kBlocks) {
    if (rule.name == name) return rule.block;
  }
  return Block::kNone;
}

// Elements whose content no reader sees.
bool IsHidden(std::string_view name) {
  return name == "script" || name == "style" || name == "title" ||
         name == "template" || name == "head";
}

// Builds the output line by line. A break ends the current line at once, but its effect on the
// next one waits in due_ until StartText, so several block tags in a row do not pile up empty
// lines.
class Renderer {
 public:
  void Character(char c);
  void Characters(std::string_view text) {
    for (char c : text) Character(c);
  }
  // A blank that does not fold into its neighbours (&nbsp;).
  void HardBlank();
  void Break(Block block);
  void LineBreak();
  void OpenTag(const Tag& tag);
  void CloseTag(const Tag& tag);
  std::vector<std::string> Finish();

 private:
  // One open list. Each keeps its own counter, so an outer list goes on with its numbers after an
  // inner one closes.
  struct List {
    bool ordered;
    int next;
  };
  void StartText();
  void EndLine();

  // Finished lines; an empty string is an empty line of the output.
  std::vector<std::string> lines_;
  std::string line_;
  bool line_started_ = false;  // line_ holds text (or its indent)
  bool space_ = false;         // a blank is due before the next text
  Block due_ = Block::kNone;   // a break is due before the next text
  std::string prefix_;         // a list item's mark, for its first text
  // The number of open <pre> elements; above zero, blanks and line ends are kept as written.
  int pre_ = 0;
  std::vector<List> lists_;
  // The link being read: its address and the text it has shown so far.
  std::optional<std::string> link_;
  std::string link_text_;
};

// Moves the current line to lines_ without its trailing blanks. A line of nothing but blanks is
// dropped; empty lines are added elsewhere, on purpose. due_ and prefix_ are left alone, as they
// belong to the next text.
void Renderer::EndLine() {
  while (!line_.empty() && line_.back() == ' ') line_.pop_back();
  if (line_started_ && !line_.empty()) lines_.push_back(line_);
  line_.clear();
  line_started_ = false;
  space_ = false;
}

// Called before anything is written to line_. On a running line it pays out the pending blank;
// otherwise it opens a line by settling the due break, then the indent, then the list mark.
void Renderer::StartText() {
  if (line_started_) {
    // The held blank is dropped when the line already ends in one, so it is not doubled.
    if (space_ && !line_.empty() && line_.back() != ' ') line_.push_back(' ');
    space_ = false;
    return;
  }
  // "<p>a</p><p>b</p>" gives "a", "", "b": the first paragraph has no line above it and gets no
  // empty one, the second has "a" above it. An empty line already there is not repeated.
  if (due_ == Block::kParagraph && !lines_.empty() && !lines_.back().empty()) {
    lines_.emplace_back();
  }
  due_ = Block::kNone;
  const std::size_t depth = std::min<std::size_t>(lists_.size(), kMaxListDepth);
  // The outermost list is not indented, the second level gets 2 blanks, and the eighth and deeper
  // get 14. This holds for each line begun inside the list, not just for those with a mark.
  if (depth > 0) line_.assign(2 * (depth - 1), ' ');
  line_ += prefix_;
  prefix_.clear();
  line_started_ = true;
  space_ = false;
}

void Renderer::Character(char c) {
  if (pre_ > 0) {
    // Dropped so that a CR LF pair counts as one line end.
    if (c == '\r') return;
    if (c == '\n') {
      // Tells a newline that ends a line of text from one that stands alone and must give an empty
      // line. It is read before StartText, which sets the flag.
      const bool had = line_started_;
      StartText();
      EndLine();
      if (!had) lines_.emplace_back();
      line_started_ = false;
      return;
    }
    StartText();
    line_.push_back(c);
    if (link_) link_text_.push_back(c);
    return;
  }
  if (IsSpace(c)) {
    // Held as a flag, not written: runs of blanks become one, and blanks at the start or end of a
    // line vanish.
    if (line_started_) space_ = true;
    // Leading blanks are not recorded, and CloseTag trims the trailing ones, so blanks around the
    // link's text do not spoil its comparison with the address.
    if (link_ && !link_text_.empty()) link_text_.push_back(' ');
    return;
  }
  StartText();
  line_.push_back(c);
  if (link_) link_text_.push_back(c);
}

// Writes its blank at once instead of setting space_, so two in a row give two blanks. It counts
// as text: it opens a line and uses up a due break and a list mark.
void Renderer::HardBlank() {
  StartText();
  line_.push_back(' ');
}

void Renderer::Break(Block block) {
  EndLine();
  // The stronger break wins: after "</p><div>" the paragraph break stays due, while a line break
  // that is due gives way to a later paragraph.
  if (block == Block::kParagraph || due_ == Block::kNone) due_ = block;
}

// Does not touch due_. In "a<br><br>b" the first tag ends "a" and the second adds an empty line; a
// third would find that empty line and add nothing.
void Renderer::LineBreak() {
  if (line_started_) {
    EndLine();
  } else if (!lines_.empty() && !lines_.back().empty()) {
    // A <br> on an empty line leaves an empty line.
    lines_.emplace_back();
  }
}

void Renderer::OpenTag(const Tag& tag) {
  const std::string& name = tag.name;
  if (name == "br") {
    LineBreak();
    return;
  }
  if (name == "img") {
    if (std::optional<std::string_view> alt =
            Attribute(tag.attributes, "alt")) {
      const std::string text = Decoded(*alt);
      // An empty or blank alt text shows nothing, not even the brackets.
      if (text.find_first_not_of(" \t") != std::string::npos) {
        Characters("[" + text + "]");
      }
    }
    return;
  }
  if (name == "a") {
    // Links do not nest. The open one is closed first so that its address is written before link_
    // is overwritten.
    if (link_) CloseTag(Tag{"a", true, {}});
    if (std::optional<std::string_view> href =
            Attribute(tag.attributes, "href")) {
      // An "a" without an href leaves link_ unset, so its text is plain and its end tag does
      // nothing.
      link_ = Decoded(*href);
      link_text_.clear();
    }
    return;
  }
  if (name == "td" || name == "th") {
    // Neighbouring cells are parted by one blank. The first cell of a row gets none, since the
    // row's break has ended the line before it.
    if (line_started_) space_ = true;
    return;
  }
  if (name == "ul" || name == "ol") {
    Break(Block::kLine);
    lists_.push_back(List{name == "ol", 1});
    return;
  }
  if (name == "li") {
    Break(Block::kLine);
    if (lists_.empty()) {
      // The mark is kept for the first text instead of being written now, so in "<li><p>x" the
      // paragraph's break does not tear it from "x". An item outside a list gets this mark too.
      prefix_ = "* ";
    } else if (lists_.back().ordered) {
      // The number is used, then raised: the first item gets "1. ", the second "2. ".
      prefix_ = std::to_string(lists_.back().next++) + ". ";
    } else {
      prefix_ = "* ";
    }
    return;
  }
  if (name == "hr") {
    Break(Block::kLine);
    Characters("----------------------------------------");
    Break(Block::kLine);
    return;
  }
  const Block block = BlockOf(name);
  if (block != Block::kNone) Break(block);
  // Counted, not flagged, so that closing an inner <pre> leaves the outer one in force.
  if (name == "pre") ++pre_;
}

void Renderer::CloseTag(const Tag& tag) {
  const std::string& name = tag.name;
  if (name == "a") {
    if (!link_) return;
    // A copy, because `shown` below still looks into it after link_ is reset. The reset comes
    // before any writing, so that the address written is not recorded as part of the link's own
    // text.
    std::string address = *link_;
    link_.reset();
    while (!link_text_.empty() && link_text_.back() == ' ') {
      link_text_.pop_back();
    }
    std::string_view shown = address;
    if (StartsWithIgnoreCase(shown, "mailto:")) shown.remove_prefix(7);
    // Addresses that lead nowhere outside the page, such as "#top" or a script, are left out, and
    // the link's text stands alone.
    const bool nowhere = address.empty() || address.front() == '#' ||
                         StartsWithIgnoreCase(address, "javascript:");
    // A link whose text is its own address is not written twice; for "mailto:" the comparison is
    // made without that prefix.
    if (!nowhere && shown != link_text_) {
      // A link that showed no text is represented by its bare address. One around an image with
      // alt text "logo" did show text, and gives "[logo] <address>".
      if (link_text_.empty()) {
        Characters(shown);
      } else {
        Character(' ');
        Characters("<" + std::string(shown) + ">");
      }
    }
    link_text_.clear();
    return;
  }
  // Either end tag closes the innermost list, whichever kind it is. With no list open, the tag
  // falls through to the table below and is a mere line break.
  if ((name == "ul" || name == "ol") && !lists_.empty()) {
    lists_.pop_back();
    Break(Block::kLine);
    return;
  }
  if (name == "pre" && pre_ > 0) --pre_;
  const Block block = BlockOf(name);
  if (block != Block::kNone) Break(block);
}

std::vector<std::string> Renderer::Finish() {
  // A link still open at the end of the text gets its address written like a closed one.
  if (link_) CloseTag(Tag{"a", true, {}});
  EndLine();
  while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
  // No two empty lines in a row, none first.
  std::vector<std::string> out;
  for (std::string& line : lines_) {
    // Drops an empty line at the start or after another empty one, which newlines inside <pre> can
    // produce. The lines kept are moved out, so the renderer is spent afterwards.
    if (line.empty() && (out.empty() || out.back().empty())) continue;
    out.push_back(std::move(line));
  }
  return out;
}

// Reads the tag that begins at text[at] ("<" and a letter, or "</"); the
// index after its ">" (the text's end when it has none).
std::size_t ReadTag(std::string_view text, std::size_t at, Tag& tag) {
  std::size_t i = at + 1;
  tag.closing = i < text.size() && text[i] == '/';
  if (tag.closing) ++i;
  const std::size_t name_start = i;
  // A "/" ends the name as well, so "<br/>" gives the name "br" and the attributes "/".
  while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' &&
         text[i] != '/') {
    ++i;
  }
  tag.name = LowerAsciiCopy(text.substr(name_start, i - name_start));
  const std::size_t attributes_start = i;
  // A quote inside a tag runs to its partner, and may hold a ">".
  char quote = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // Only a quote that opens a value counts (after "=", blanks allowed).
      std::size_t back = i;
      while (back > attributes_start && IsSpace(text[back - 1])) --back;
      // An apostrophe elsewhere, as in "<p it's>", opens nothing, so the next ">" still ends the
      // tag.
      if (back > attributes_start && text[back - 1] == '=') quote = c;
    } else if (c == '>') {
      break;
    }
  }
  if (i >= text.size() && quote != 0) {
    // A quote never closed: the tag ends at the first ">" after all.
    const std::size_t end = text.find('>', attributes_start);
    // Without this second search, one missing quote would swallow the rest of the mail as an
    // attribute.
    i = end == std::string_view::npos ? text.size() : end;
  }
  tag.attributes = text.substr(attributes_start, i - attributes_start);
  // The text's size is returned both when the ">" is the last byte and when there is none; the
  // caller has to tell the two apart.
  return i < text.size() ? i + 1 : text.size();
}

// Jumps from one "<" to the next, so `what` must begin with "<".
std::size_t FindIgnoreCase(std::string_view text, std::string_view what,
                           std::size_t from) {
  for (std::size_t i = text.find('<', from); i != std::string_view::npos;
       i = text.find('<', i + 1)) {
    if (i + what.size() <= text.size() &&
        EqualsIgnoreCase(text.substr(i, what.size()), what)) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The index after the end of hidden element `name`'s content and its end
// tag, from `at` on (the text's end when the end tag is missing).
std::size_t SkipHidden(std::string_view text, std::size_t at,
                       std::string_view name) {
  for (std::size_t i = text.find("</", at); i != std::string_view::npos;
       i = text.find("</", i + 2)) {
    if (i + 2 + name.size() <= text.size() &&
        EqualsIgnoreCase(text.substr(i + 2, name.size()), name)) {
      const std::size_t after = i + 2 + name.size();
      // The name must end here: "</styles>" does not close a "style" element. Tags inside the
      // hidden content are not read at all.
      if (after == text.size() || text[after] == '>' || IsSpace(text[after])) {
        const std::size_t end = text.find('>', after);
        return end == std::string_view::npos ? text.size() : end + 1;
      }
    }
  }
  return text.size();
}

}  // namespace

std::vector<std::string> HtmlToText(std::string_view html) {
  Renderer out;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      // Tested before the "<!" case below, because a comment may hold a ">" and ends at "-->"
      // alone.
      if (html.substr(i, 4) == "<!--") {
        const std::size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      // A "<" as the last byte sees NUL here, matches no case and is written as text.
      const char next = i + 1 < html.size() ? html[i + 1] : '\0';
      if (next == '!' || next == '?') {
        // A declaration or processing instruction: <!DOCTYPE ...>, <?xml ...?>.
        const std::size_t end = html.find('>', i);
        i = end == std::string_view::npos ? html.size() : end + 1;
        continue;
      }
      const bool closing = next == '/';
      const char first = closing && i + 2 < html.size() ? html[i + 2] : next;
      // A tag needs a letter after "<" or "</". In "a < b" or "<3" the "<" is written as it stands
      // and reading goes on with the next byte.
      if (IsAsciiLetter(first)) {
        Tag tag;
        i = ReadTag(html, i, tag);
        // ReadTag's result alone does not show whether the tag was complete, but the last byte
        // does.
        if (i == html.size() && html.back() != '>') {
          // A tag cut off by the end of the text is no tag.
          continue;
        }
        if (tag.closing) {
          // An end tag for a hidden element that is not open, such as a leftover "</head>", ends
          // up here and changes nothing, as it has no block rule.
          out.CloseTag(tag);
        } else if (IsHidden(tag.name)) {
          const bool self_closed =
              !tag.attributes.empty() && tag.attributes.back() == '/';
          // A hidden element's end tag may be missing; <head> rarely is
          // closed in mail that has a body after it, so it hides only
          // what stands until its end tag or the <body>.
          if (!self_closed) {
            if (tag.name == "head") {
              const std::size_t body = FindIgnoreCase(html, "<body", i);
              const std::size_t end = SkipHidden(html, i, "head");
              // A missing "</head>" makes `end` the text's size, so the <body> found wins. The
              // index then stands on "<body", which the next round reads as an ordinary tag.
              i = std::min(end, body == std::string_view::npos ? end : body);
            } else {
              i = SkipHidden(html, i, tag.name);
            }
          }
        } else {
          out.OpenTag(tag);
        }
        continue;
      }
      out.Character('<');
      ++i;
      continue;
    }
    if (c == '&') {
      if (std::optional<Reference> ref = ReadReference(html.substr(i))) {
        // Catches the blank in each of its spellings: "&nbsp;", "&nbsp" and "&#160;".
        if (ref->code == 0xA0) {
          out.HardBlank();
        } else {
          std::string bytes;
          AppendUtf8(ref->code, bytes);
          // Decoded characters go straight to the renderer and are not read as markup again, so
          // "&lt;b&gt;" shows as "<b>". A blank written as "&#32;" still folds like any other.
          out.Characters(bytes);
        }
        i += ref->length;
        continue;
      }
    }
    // Takes plain bytes and an "&" that began no reference.
    out.Character(c);
    ++i;
  }
  return out.Finish();
}

}  // namespace dos::mime
