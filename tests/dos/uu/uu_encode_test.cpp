// UuEncode on in-memory streams: the exact bytes of small blocks, the shape
// of every line of a large one, short reads, and bounded writes.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/commands/line_ends.h"
#include "dos/uu/uu_encoder.h"
#include "support/mail_data.h"
#include "uu_test_streams.h"

namespace dos::uu {
namespace {

using std::string_literals::operator""s;
using testing_support::RandomBytes;

// sharutils' uudecode takes a leading "~" for a home folder and refuses the
// block; a control character would reach the receiver's file name.
TEST(UuEncodeTest, BeginLineName) {
  struct Case {
    const char* name;
    std::string file;
    std::string begin;
  };
  const Case cases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"a leading tilde", "~x.pdf", "_x.pdf"},
      {"a tilde inside", "longna~1.pdf", "longna~1.pdf"},
      {"only the first tilde", "~~a.txt", "_~a.txt"},
      {"control characters", "a\0b\x1b\x7f.c"s, "a_b__.c"},
      {"a tab", "a\tb", "a_b"},
      {"bytes above 127 stay", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BeginLineName(c.file), c.begin);
    const std::string block = Encoded("xy", c.file);
    EXPECT_EQ(block.substr(0, block.find('\r')), "begin 644 " + c.begin);
  }
}

TEST(UuEncodeTest, ExactBytes) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", "begin 644 empty.bin\r\n`\r\nend\r\n"},
      {"one byte", "a", "begin 644 a.txt\r\n!80``\r\n`\r\nend\r\n"},
      {"three", "Cat", "begin 644 CAT\r\n#0V%T\r\n`\r\nend\r\n"},
      // Zero values are backquotes, never blanks.
      {"zeros", "\0\0\0"s, "begin 644 z\r\n#````\r\n`\r\nend\r\n"},
      {"high bytes", "\xff\xfe", "begin 644 h\r\n\"__X`\r\n`\r\nend\r\n"},
      // 46 bytes: a full line of 45 and a line of one.
      {"full line and one more",
       "The quick brown fox jumps over the lazy dog!!\n",
       "begin 644 fox.txt\r\n"
       "M5&AE('%U:6-K(&)R;W=N(&9O>\"!J=6UP<R!O=F5R('1H92!L87IY(&1O9R$A\r\n"
       "!\"@``\r\n"
       "`\r\n"
       "end\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.expected.substr(10, c.expected.find('\r') - 10);
    EXPECT_EQ(c.expected, Encoded(c.input, name));
  }
}

TEST(UuEncodeTest, EveryLineOfALargeBlock) {
  // More than one internal block, ending in a short line.
  const std::size_t size = 45 * 50000 + 7;
  const std::string text = Encoded(RandomBytes(size, 1), "big.bin");
  std::vector<std::string> lines;
  std::size_t pos = 0;
  bool bare_end = false;
  while (pos < text.size()) {
    const std::size_t cr = text.find("\r\n", pos);
    ASSERT_NE(std::string::npos, cr);
    const std::string line = text.substr(pos, cr - pos);
    bare_end = bare_end || line.find_first_of("\r\n") != std::string::npos;
    lines.push_back(line);
    pos = cr + 2;
  }
  EXPECT_FALSE(bare_end);
  const std::size_t full = size / 45;
  ASSERT_EQ(full + 4, lines.size());
  EXPECT_EQ("begin 644 big.bin", lines.front());
  std::size_t bad = 0;
  for (std::size_t i = 1; i <= full; ++i) {
    const std::string& line = lines[i];
    bool ok = line.size() == 61 && line[0] == 'M';
    for (char c : line) ok = ok && c > ' ' && c <= '`';
    if (!ok) ++bad;
  }
  EXPECT_EQ(0u, bad);
  // 7 bytes left: length character '\'', then three groups of four.
  EXPECT_EQ(13u, lines[full + 1].size());
  EXPECT_EQ('\'', lines[full + 1][0]);
  EXPECT_EQ("`", lines[full + 2]);
  EXPECT_EQ("end", lines[full + 3]);
}

TEST(UuEncodeTest, ShortReadsGiveTheSameBytes) {
  // Larger than one internal block, so a block boundary falls inside the
  // pieces too.
  const std::string data = RandomBytes(800 * 1024 + 44, 2);
  const std::string whole = Encoded(data, "x");
  for (std::size_t piece : {1u, 7u, 45u, 4096u, 65537u}) {
    SCOPED_TRACE(piece);
    EXPECT_TRUE(whole == Encoded(data, "x", piece));
  }
}

// The encoder with LF ends gives what dos2unix.com makes of the CR LF
// encoding, byte for byte, whatever the size and however it is fed.
TEST(UuEncodeTest, LfEndsAreTheConvertedEncoding) {
  for (std::size_t size : {0u, 1u, 2u, 44u, 45u, 46u, 90u, 1000u, 100003u}) {
    const std::string data = RandomBytes(size, static_cast<int>(size % 7));
    const std::string crlf = Encoded(data, "x.bin");
    for (std::size_t piece : {1u, 45u, 4096u, 1u << 20}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, pieces of " << piece);
      UuEncoder encoder("x.bin", LineEnd::kLf);
      std::string lf;
      for (std::size_t i = 0; i < size; i += piece) {
        encoder.Feed(std::string_view(data).substr(i, piece), lf);
      }
      encoder.Finish(lf);
      EXPECT_TRUE(lf == Dos2Unix(crlf));
    }
  }
}

TEST(UuEncodeTest, WritesDoNotGrowWithTheInput) {
  StringWriteStream small_out;
  StringWriteStream large_out;
  StringReadStream small_in(RandomBytes(2 * 1024 * 1024, 3));
  StringReadStream large_in(RandomBytes(12 * 1024 * 1024, 4));
  UuEncode(small_in, "s", small_out);
  UuEncode(large_in, "l", large_out);
  EXPECT_EQ(small_out.largest_write(), large_out.largest_write());
  EXPECT_LT(large_out.largest_write(), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace dos::uu
