#include "dos/charsets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dos {
namespace {

using namespace std::string_literals;

TEST(CharsetsTest, ToUtf8Table) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::optional<std::string> expected;
  };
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
  EXPECT_EQ(CutUtf8("\x80\x80\x80\x80\x80\x80", 5), "\x80\x80\x80\x80\x80");
}

}  // namespace
}  // namespace dos
