/*
 * Pins down how text in a named charset becomes UTF-8, how UTF-8 becomes bytes of code page 437 or
 * 850, and how text is cut to a byte limit. The larger tests walk tables of input and exact output
 * bytes, and the Latin letter test chains ToUtf8 into Utf8ToCodePage, so the two must agree on the
 * UTF-8 in between. Input that can't be converted has a fixed fallback: an underscore on the way
 * to UTF-8, a question mark on the way to a code page.
 */
#include "dos/charsets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dos {
namespace {

using namespace std::string_literals;

// A byte that can't be converted gives one underscore, so the five bytes of the overlong and
// surrogate row give five. An unknown charset gives nullopt instead, which tells it apart from a
// known charset holding bad bytes.
TEST(CharsetsTest, ToUtf8Table) {
  struct Case {
    const char* charset;
    // A std::string and not a char pointer, because one row holds a NUL byte in its middle and a
    // pointer would end the text there.
    std::string bytes;
    std::optional<std::string> expected;
  };
  // Literals are split where a hex escape is followed by a letter that is itself a hex digit: \xff
  // and b written together would be read as one escape.
  const Case cases[] = {
      {"UTF-8", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"utf8",
       "a\xff"
       "b\xc3",
       "a_b_"},                                           // broken sequences
      {"utf-8", "\xc0\xaf\xed\xa0\x80", "_____"},         // overlong, surrogate
      {"utf-8", "\xf0\x9f\x93\x8e", "\xf0\x9f\x93\x8e"},  // four bytes
      {"ISO-8859-1", "caf\xe9 \xdc", "caf\xc3\xa9 \xc3\x9c"},
      {"latin1", "\xa4", "\xc2\xa4"},
      {"iso-8859-15", "\xa4 \xbd \xe9", "\xe2\x82\xac \xc5\x93 \xc3\xa9"},
      {"Windows-1252", "\x80\x93\x81\xe9", "\xe2\x82\xac\xe2\x80\x9c_\xc3\xa9"},
      {"us-ascii", "plain\xe9", "plain_"},
      {"US-ASCII", "nul\0byte"s, "nul\0byte"s},
      {"koi8-r", "\xf0", std::nullopt},
      {"", "x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(ToUtf8(c.charset, c.bytes), c.expected);
  }
}

TEST(CharsetsTest, UnknownCharsetKeepsValidUtf8OrTheAsciiBytes) {
  EXPECT_EQ(UnknownCharsetToUtf8("\xc3\xa9.pdf"), "\xc3\xa9.pdf");
  EXPECT_EQ(UnknownCharsetToUtf8("\xe9t\xe9.pdf"), "_t_.pdf");
  EXPECT_EQ(UnknownCharsetToUtf8(""), "");
  EXPECT_TRUE(IsValidUtf8("a\xc3\xa9\xe2\x82\xac"));
  EXPECT_FALSE(IsValidUtf8("\xe2\x82"));
}

TEST(CharsetsTest, CutNeverEndsInsideASequence) {
  // The name is 2 + 2 + 3 = 7 bytes long. Limits 4, 5 and 6 give the same four bytes, since the
  // euro sign needs bytes 5 to 7, and limit 3 falls inside the e acute and leaves "ab".
  const std::string name = "ab\xc3\xa9\xe2\x82\xac";  // a b é €
  EXPECT_EQ(CutUtf8(name, 10), name);
  EXPECT_EQ(CutUtf8(name, 7), name);
  EXPECT_EQ(CutUtf8(name, 6), "ab\xc3\xa9");
  EXPECT_EQ(CutUtf8(name, 5), "ab\xc3\xa9");
  EXPECT_EQ(CutUtf8(name, 4), "ab\xc3\xa9");
  EXPECT_EQ(CutUtf8(name, 3), "ab");
  EXPECT_EQ(CutUtf8(name, 2), "ab");
  EXPECT_EQ(CutUtf8(name, 0), "");
  // Bytes that are no UTF-8 are cut where the limit says.
  EXPECT_EQ(CutUtf8("\xe9\xe9\xe9", 2), "\xe9\xe9");
  // Six continuation bytes with no lead byte before them: stepping back to the start of a
  // character would find none and lose the whole text, so the cut stays at the limit.
  EXPECT_EQ(CutUtf8("\x80\x80\x80\x80\x80\x80", 5), "\x80\x80\x80\x80\x80");
}

// UTF-8 written in the DOS code pages: each page's own bytes, ASCII
// spellings where a page lacks a character, never a silent drop.
TEST(CharsetsTest, Utf8ToCodePageTable) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
    std::string cp850;
  };
  // A valid character that a page can't show costs one question mark however long it is
  // (\xe4\xb8\xad gives one), while broken input costs one for each byte (\xc0\xaf\xed\xa0\x80
  // gives five).
  const Case cases[] = {
      {"ASCII and control bytes as they are", "a\tb\r\n~"s, "a\tb\r\n~"s,
       "a\tb\r\n~"s},
      {"e acute in both pages", "caf\xc3\xa9", "caf\x82", "caf\x82"},
      {"sharp s in both pages",
       "Stra\xc3\x9f"
       "e",
       "Stra\xe1"
       "e",
       "Stra\xe1"
       "e"},
      {"E grave: 850 holds it, 437 spells it", "\xc3\x88", "E", "\xd4"},
      {"O stroke", "\xc3\x98", "O", "\x9d"},
      {"A tilde and o tilde", "\xc3\x83\xc3\xb5", "Ao", "\xc7\xe4"},
      {"oe ligature in neither", "\xc5\x93uvre", "oeuvre", "oeuvre"},
      {"c caron and l stroke", "\xc4\x8d\xc5\x82", "cl", "cl"},
      {"curly quotes", "\xe2\x80\x9cHi\xe2\x80\x9d \xe2\x80\x98x\xe2\x80\x99",
       "\"Hi\" 'x'", "\"Hi\" 'x'"},
      {"dashes and ellipsis",
       "a\xe2\x80\x93"
       "b\xe2\x80\x94"
       "c\xe2\x80\xa6",
       "a-b-c...", "a-b-c..."},
      {"euro sign", "5 \xe2\x82\xac", "5 EUR", "5 EUR"},
      {"no-break space: a byte in both",
       "a\xc2\xa0"
       "b",
       "a\xff"
       "b",
       "a\xff"
       "b"},
      {"box drawing in 437", "\xe2\x94\x80", "\xc4", "\xc4"},
      {"greek alpha: 437 only", "\xce\xb1", "\xe0", "?"},
      {"nothing known: a question mark", "\xe4\xb8\xad", "?", "?"},
      {"four-byte sequence", "\xf0\x9f\x98\x80", "?", "?"},
      {"zero-width space and BOM show nothing; 850 holds the soft hyphen",
       "\xef\xbb\xbf"
       "a\xe2\x80\x8b"
       "b\xc2\xad"
       "c",
       "abc",
       "ab\xf0"
       "c"},
      {"broken UTF-8: one question mark a byte",
       "a\xff\xc3"
       "b",
       "a??b", "a??b"},
      {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", "?????", "?????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, CodePage::kCp437), c.cp437);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, CodePage::kCp850), c.cp850);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, CodePage::kUtf8), c.utf8);
  }
}

// Latin-1 characters land on the bytes the two pages give them, or are
// spelled in ASCII where a page lacks them.
TEST(CharsetsTest, CodePagesHoldTheirLatinLetters) {
  // Latin-1 letters and their bytes in 437 and 850.
  struct Letter {
    unsigned char latin1;
    int cp437;  // -1: not in 437
    int cp850;
  };
  const Letter letters[] = {
      {0xC7, 0x80, 0x80}, {0xFC, 0x81, 0x81}, {0xE2, 0x83, 0x83},
      {0xE4, 0x84, 0x84}, {0xC5, 0x8F, 0x8F}, {0xC9, 0x90, 0x90},
      {0xF6, 0x94, 0x94}, {0xDC, 0x9A, 0x9A}, {0xF1, 0xA4, 0xA4},
      {0xC1, -1, 0xB5},   {0xC2, -1, 0xB6},   {0xC0, -1, 0xB7},
      {0xCA, -1, 0xD2},   {0xD3, -1, 0xE0},   {0xFE, -1, 0xE7},
      {0xA3, 0x9C, 0x9C}, {0xA9, -1, 0xB8},   {0xB0, 0xF8, 0xF8},
  };
  for (const Letter& letter : letters) {
    const std::string latin1(1, static_cast<char>(letter.latin1));
    const std::string utf8 = *ToUtf8("iso-8859-1", latin1);
    SCOPED_TRACE(utf8);
    if (letter.cp437 >= 0) {
      EXPECT_EQ(Utf8ToCodePage(utf8, CodePage::kCp437),
                std::string(1, static_cast<char>(letter.cp437)));
    } else {
      // Spelled in ASCII ("A", "th", "(C)").
      const std::string spelled = Utf8ToCodePage(utf8, CodePage::kCp437);
      EXPECT_FALSE(spelled.empty());
      // The cast matters where char is signed: a byte such as \xb5 would be negative there and
      // pass as less than 0x80.
      for (char c : spelled) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
    EXPECT_EQ(Utf8ToCodePage(utf8, CodePage::kCp850),
              std::string(1, static_cast<char>(letter.cp850)));
  }
}

// The text goes through its characters, not its bytes: \x93 is a curly quote in windows-1252,
// which code page 850 lacks, so a plain ASCII quote comes out.
TEST(CharsetsTest, CharsetToCodePageConvertsOnlyWhatIsDeclared) {
  EXPECT_EQ(CharsetToCodePage("iso-8859-1", "caf\xe9", CodePage::kCp437),
            "caf\x82");
  EXPECT_EQ(CharsetToCodePage("windows-1252", "\x93x\x94", CodePage::kCp850),
            "\"x\"");
  EXPECT_EQ(CharsetToCodePage("utf-8", "\xc3\xa9", CodePage::kUtf8),
            "\xc3\xa9");
  // No charset, or one the program does not know: the bytes stay.
  EXPECT_EQ(CharsetToCodePage("", "caf\xe9", CodePage::kCp437), "caf\xe9");
  EXPECT_EQ(CharsetToCodePage("koi8-r", "\xf0", CodePage::kCp437), "\xf0");
}

TEST(CharsetsTest, CodePageNames) {
  EXPECT_EQ(CodePageNamed("437"), CodePage::kCp437);
  EXPECT_EQ(CodePageNamed("CP850"), CodePage::kCp850);
  EXPECT_EQ(CodePageNamed(" utf-8 "), CodePage::kUtf8);
  EXPECT_EQ(CodePageNamed("UTF8"), CodePage::kUtf8);
  EXPECT_EQ(CodePageNamed("1252"), std::nullopt);
  EXPECT_EQ(CodePageNamed(""), std::nullopt);
  // An unset value and a name that CodePageNamed does not know both fall back to 437, so a run has
  // a code page in either case.
  EXPECT_EQ(RunCodePage(std::nullopt), CodePage::kCp437);
  EXPECT_EQ(RunCodePage("850"), CodePage::kCp850);
  EXPECT_EQ(RunCodePage("latin1"), CodePage::kCp437);
}

// The limit counts bytes, and the page decides where a cut may fall: after any byte in 437, but in
// UTF-8 a limit of 3 would split the second character, so two bytes remain.
TEST(CharsetsTest, CutInCodePage) {
  EXPECT_EQ(CutInCodePage("\x82\x82\x82", 2, CodePage::kCp437), "\x82\x82");
  EXPECT_EQ(CutInCodePage("\xc3\xa9\xc3\xa9", 3, CodePage::kUtf8), "\xc3\xa9");
  EXPECT_EQ(CutInCodePage("ab", 5, CodePage::kCp850), "ab");
}

}  // namespace
}  // namespace dos
