#include "dos/mime/line_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime_test_support.h"

namespace dos::mime {
namespace {

using namespace std::string_literals;
using testing::StringReadStream;

// Each line as "<head>[+<rest size>]<end>", with ends shown as LF, CRLF, CR
// or EOF.
std::vector<std::string> Lines(const std::string& input, std::size_t piece) {
  StringReadStream stream(input, piece);
  LineSource lines(stream);
  std::vector<std::string> shown;
  while (lines.Next()) {
    std::string line(lines.head());
    if (lines.long_line()) {
      std::size_t rest = 0;
      lines.Rest([&](std::string_view bytes) { rest += bytes.size(); });
      line.push_back('+');
      line.append(std::to_string(rest));
    }
    const char* ends[] = {"EOF", "LF", "CRLF", "CR"};
    line.push_back('|');
    line.append(ends[static_cast<int>(lines.end())]);
    shown.push_back(line);
  }
  return shown;
}

TEST(LineSourceTest, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"empty input", "", {}},
      {"LF ends", "a\nb\n", {"a|LF", "b|LF"}},
      {"CR LF ends", "a\r\nb\r\n", {"a|CRLF", "b|CRLF"}},
      {"lone CR ends a line", "a\rb\n", {"a|CR", "b|LF"}},
      {"LF CR is two ends", "a\n\rb", {"a|LF", "|CR", "b|EOF"}},
      {"last line without end", "a\nb", {"a|LF", "b|EOF"}},
      {"empty lines", "\n\r\n\n", {"|LF", "|CRLF", "|LF"}},
      {"NULs are text", "a\0b\n"s, {"a\0b|LF"s}},
      {"CR at the very end", "a\r", {"a|CR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(c.expected, Lines(c.input, piece));
    }
  }
}

TEST(LineSourceTest, LongLinesGiveHeadAndRest) {
  const std::size_t limit = LineSource::kHeadLimit;
  const std::string exact(limit, 'x');
  const std::string longer(limit + 10, 'y');
  const std::string huge(3 * 256 * 1024 + 5, 'z');
  for (std::size_t piece : {std::size_t{0}, std::size_t{4096}, std::size_t{1000}}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ((std::vector<std::string>{exact + "|CRLF", "a|LF"}),
              Lines(exact + "\r\na\n", piece));
    EXPECT_EQ((std::vector<std::string>{std::string(limit, 'y') + "+10|CRLF",
                                        "b|EOF"}),
              Lines(longer + "\r\nb", piece));
    EXPECT_EQ(
        (std::vector<std::string>{
            std::string(limit, 'z') + "+" + std::to_string(huge.size() - limit) +
            "|EOF"}),
        Lines(huge, piece));
  }
}

TEST(LineSourceTest, UnreadRestIsSkipped) {
  const std::string input = std::string(100000, 'q') + "\nnext\n";
  StringReadStream stream(input, 777);
  LineSource lines(stream);
  ASSERT_TRUE(lines.Next());
  EXPECT_TRUE(lines.long_line());
  ASSERT_TRUE(lines.Next());
  EXPECT_EQ("next", lines.head());
  EXPECT_FALSE(lines.Next());
}

// A CR as the last byte a read hands out: the LF after it still belongs to
// the same line end.
TEST(LineSourceTest, CrLfSplitAcrossReads) {
  const std::string head = "abc\r";
  const std::string rest = std::string(70000, 'r') + "\r";
  EXPECT_EQ((std::vector<std::string>{"abc|CRLF", "d|EOF"}),
            Lines(head + "\nd", 4));
  EXPECT_EQ((std::vector<std::string>{std::string(LineSource::kHeadLimit, 'r') +
                                          "+" +
                                          std::to_string(70000 - LineSource::kHeadLimit) +
                                          "|CRLF",
                                      "e|EOF"}),
            Lines(rest + "\ne", 70001));
}

// colon() tells the marker test whether a line may hold ": "; it must never
// say no for a line that does, wherever the reads split it.
TEST(LineSourceTest, ColonBlankIsNeverMissed) {
  const std::string long_prefix(40, 'x');
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2},
                            std::size_t{3}, std::size_t{41}, std::size_t{42}}) {
    SCOPED_TRACE(piece);
    StringReadStream stream("a: b\n" + long_prefix + ": y\na:b\n:\n", piece);
    LineSource lines(stream);
    std::vector<bool> colons;
    while (lines.Next()) colons.push_back(lines.colon());
    ASSERT_EQ(4u, colons.size());
    EXPECT_TRUE(colons[0]);
    EXPECT_TRUE(colons[1]);
    if (piece == 0) {
      EXPECT_FALSE(colons[2]);
    }
  }
}

}  // namespace
}  // namespace dos::mime
