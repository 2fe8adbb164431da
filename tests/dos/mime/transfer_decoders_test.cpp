#include "dos/mime/transfer_decoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dos::mime {
namespace {

using namespace std::string_literals;

// Feeds `input` in pieces of `piece` bytes.
std::string DecodeBase64(std::string_view input, std::size_t piece) {
  Base64Decoder decoder;
  std::string out;
  for (std::size_t i = 0; i < input.size(); i += piece) {
    decoder.Feed(input.substr(i, piece), out);
  }
  decoder.Finish(out);
  return out;
}

TEST(Base64DecoderTest, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"one group", "QUJD", "ABC"},
      {"padding two", "QQ==", "A"},
      {"padding one", "QUI=", "AB"},
      {"line breaks and blanks skipped", "QU\r\nJD\n RE VG\tR0g=", "ABCDEFGH"},
      {"junk skipped", "Q!U@J#D$", "ABC"},
      {"missing padding, two left", "QUJDQQ", "ABCA"},
      {"missing padding, three left", "QUJDQUI", "ABCAB"},
      {"a single character left is dropped", "QUJDQ", "ABC"},
      {"stops at padding", "QQ==QUJD", "A"},
      {"stops at a stray =", "QUJD=QUJD", "ABC"},
      {"all bytes", "AAEC/f7/", "\x00\x01\x02\xfd\xfe\xff"s},
      {"NULs in the text are junk", "QU\0JD"s, "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(c.expected, DecodeBase64(c.input, piece));
    }
  }
}

// The decoding rules one character at a time: the alphabet's characters
// give 6 bits each, every other byte is skipped, the first "=" ends the
// data, and a last group of 2 or 3 characters gives its whole bytes.
std::string Base64ByTheRules(std::string_view input) {
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : input) {
    if (c == '=') break;
    const std::size_t value = alphabet.find(c);
    if (value == std::string_view::npos) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>(bits >> 8);
      out += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count == 2) out += static_cast<char>(bits >> 4);
  if (count == 3) {
    out += static_cast<char>(bits >> 10);
    out += static_cast<char>(bits >> 2);
  }
  return out;
}

// Long runs of the alphabet are decoded many characters at once (blocks of
// 32 where the processor has AVX2, of 16 otherwise); any byte anywhere in
// such a run (all 256 of them, in every place of a block) must still be
// taken or skipped as the rules say, however the input is cut into pieces,
// on either path.
class Base64BlocksTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UseWideVectors(GetParam()); }
  void TearDown() override { UseWideVectors(true); }
};

INSTANTIATE_TEST_SUITE_P(WideAndNarrow, Base64BlocksTest, ::testing::Bool());

TEST_P(Base64BlocksTest, LongRunsDecodeByTheRules) {
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string run;
  for (int i = 0; i < 200; ++i) run += alphabet[(i * 37 + 11) % 64];
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at :
         {std::size_t{0}, std::size_t{5}, std::size_t{15}, std::size_t{16},
          std::size_t{30}, std::size_t{31}, std::size_t{32}, std::size_t{33},
          std::size_t{47}, std::size_t{62}, std::size_t{150}}) {
      std::string input = run;
      input[at] = static_cast<char>(byte);
      const std::string expected = Base64ByTheRules(input);
      for (std::size_t piece :
           {std::size_t{7}, std::size_t{16}, std::size_t{1000}}) {
        ASSERT_EQ(expected, DecodeBase64(input, piece))
            << "byte " << byte << " at " << at << ", pieces of " << piece;
      }
    }
  }
  // Lines of 76 characters with either line end, as encoders write them.
  std::string lines;
  for (int i = 0; i < 40; ++i) {
    lines += run.substr(i % 50, 76) + (i % 2 ? "\r\n" : "\n");
  }
  EXPECT_EQ(Base64ByTheRules(lines), DecodeBase64(lines, 1000));
  EXPECT_EQ(40u * 76 / 4 * 3, DecodeBase64(lines, 4096).size());
}

// Lines of any length, with line breaks, blanks and junk anywhere (several
// in one block, a group cut by them) and now and then an "=", fed in
// pieces of any size: a block taken only up to its first junk must give
// what the rules give.
TEST_P(Base64BlocksTest, RandomLinesDecodeByTheRules) {
  const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string_view junk = "\r\n \t!\x80\xff\0-";
  std::mt19937 random(20261225);
  for (int round = 0; round < 400; ++round) {
    std::string input;
    const int lines = static_cast<int>(random() % 12) + 1;
    for (int line = 0; line < lines; ++line) {
      const std::size_t length = random() % 130;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = random() % 100;
        if (pick < 3) {
          input += junk[random() % junk.size()];
        } else if (pick == 3 && random() % 8 == 0) {
          input += '=';
        } else {
          input += alphabet[random() % 64];
        }
      }
      input += random() % 2 ? "\r\n" : "\n";
    }
    const std::string expected = Base64ByTheRules(input);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{31},
          static_cast<std::size_t>(random() % 200 + 1), std::size_t{100000}}) {
      ASSERT_EQ(expected, DecodeBase64(input, piece))
          << "round " << round << ", pieces of " << piece;
    }
  }
}

// Decodes lines; a line given as {text, pieces} is fed in pieces of that size.
std::string DecodeQuotedPrintable(const std::vector<std::string>& lines,
                                  std::size_t piece) {
  QuotedPrintableDecoder decoder;
  std::string out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    for (std::size_t i = 0; i < line.size(); i += piece) {
      decoder.Feed(std::string_view(line).substr(i, piece), out);
    }
    const bool soft = decoder.EndLine(out);
    if (!soft && n + 1 < lines.size()) out += "|";  // a hard break
  }
  return out;
}

TEST(QuotedPrintableDecoderTest, Table) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", {"hello", "world"}, "hello|world"},
      {"hex upper and lower", {"caf=C3=a9 =3D"}, "caf\xc3\xa9 ="},
      {"soft break", {"long li=", "ne"}, "long line"},
      {"soft break with padding after it", {"long li= \t", "ne"}, "long line"},
      {"trailing blanks dropped", {"text  \t", "next"}, "text|next"},
      {"inner blanks kept", {"a  b\tc"}, "a  b\tc"},
      {"invalid = sequences kept", {"=G1 =4 x=zz"}, "=G1 =4 x=zz"},
      {"= and one digit at the end", {"ab=4", "c"}, "ab=4|c"},
      {"= followed by blanks and text", {"a= b"}, "a= b"},
      {"double =", {"==41"}, "=A"},
      {"NUL kept", {"a\0b=00"s}, "a\0b\0"s},
      {"high bytes kept", {"\xe4\xf6"}, "\xe4\xf6"},
      {"empty lines", {"", "", "x"}, "||x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(c.expected, DecodeQuotedPrintable(c.lines, piece));
    }
  }
}

TEST(QuotedPrintableDecoderTest, HugeRunOfBlanksIsKeptNotHeld) {
  const std::string blanks(200 * 1024, ' ');
  EXPECT_EQ(blanks + "x", DecodeQuotedPrintable({blanks + "x"}, 4096));
  // At the line's end such a run is not padding any more: what was written
  // before the decoder knew stays.
  const std::string out = DecodeQuotedPrintable({"a" + blanks}, 4096);
  EXPECT_LE(out.size(), 1 + blanks.size());
  EXPECT_GE(out.size(), 1 + blanks.size() - 64 * 1024);
}

TEST(UuLinesTest, BeginAndEnd) {
  EXPECT_TRUE(IsUuBeginLine("begin 644 file.bin"));
  EXPECT_TRUE(IsUuBeginLine("begin 0600 a b"));
  EXPECT_FALSE(IsUuBeginLine("begin 644"));
  EXPECT_FALSE(IsUuBeginLine("begin 644 "));
  EXPECT_FALSE(IsUuBeginLine("begin 689 x"));
  EXPECT_FALSE(IsUuBeginLine("begin x"));
  EXPECT_FALSE(IsUuBeginLine("Begin 644 x"));
  EXPECT_TRUE(IsUuEndLine("end"));
  EXPECT_TRUE(IsUuEndLine("end  "));
  EXPECT_FALSE(IsUuEndLine("ending"));
  EXPECT_FALSE(IsUuEndLine("`"));
}

TEST(UuLinesTest, DecodeLine) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"three bytes", "#86)C", "abc"},
      {"zero as backquote", "`", ""},
      {"zero as blank", " ", ""},
      {"trailing blanks dropped by a mailer", "!80", "a"},
      {"backquote for zero bits", "#````", "\0\0\0"s},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    DecodeUuLine(c.line, out);
    EXPECT_EQ(c.expected, out);
  }
}

}  // namespace
}  // namespace dos::mime
