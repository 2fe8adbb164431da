#include "dos/mime/line_source.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mime_test_support.h"

namespace dos::mime {
namespace {

using namespace std::string_literals;
using testing::StringReadStream;

// Each line as "<head>[+<rest size>]<end>", with ends shown as LF, CRLF, CR
// or EOF.
const char* const kEnds[] = {"EOF", "LF", "CRLF", "CR"};

// The line Next just gave, read to its end.
std::string ShowLine(LineSource& lines) {
  std::string line(lines.head());
  if (lines.long_line()) {
    std::size_t rest = 0;
    lines.Rest([&](std::string_view bytes) { rest += bytes.size(); });
    line.push_back('+');
    line.append(std::to_string(rest));
  }
  line.push_back('|');
  line.append(kEnds[static_cast<int>(lines.end())]);
  return line;
}

std::vector<std::string> Lines(const std::string& input, std::size_t piece) {
  StringReadStream stream(input, piece);
  LineSource lines(stream);
  std::vector<std::string> shown;
  while (lines.Next()) shown.push_back(ShowLine(lines));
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
  for (std::size_t piece :
       {std::size_t{0}, std::size_t{4096}, std::size_t{1000}}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ((std::vector<std::string>{exact + "|CRLF", "a|LF"}),
              Lines(exact + "\r\na\n", piece));
    EXPECT_EQ((std::vector<std::string>{std::string(limit, 'y') + "+10|CRLF",
                                        "b|EOF"}),
              Lines(longer + "\r\nb", piece));
    EXPECT_EQ((std::vector<std::string>{std::string(limit, 'z') + "+" +
                                        std::to_string(huge.size() - limit) +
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
  EXPECT_EQ((std::vector<std::string>{
                std::string(LineSource::kHeadLimit, 'r') + "+" +
                    std::to_string(70000 - LineSource::kHeadLimit) + "|CRLF",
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

// The same lines, each run of plain lines taken at once where it stands
// whole in the buffer: a taken line is split off the run by the line
// rules, and the last one taken is the current line.
std::vector<std::string> LinesTakingPlainRuns(const std::string& input,
                                              std::size_t piece,
                                              std::size_t& taken) {
  StringReadStream stream(input, piece);
  LineSource lines(stream);
  std::vector<std::string> shown;
  for (;;) {
    const LineSource::PlainLines plain = lines.TakePlainLines();
    if (plain.count > 0) {
      std::string_view rest = plain.bytes;
      std::string last;
      for (std::size_t i = 0; i < plain.count; ++i) {
        const std::size_t k = rest.find_first_of("\r\n");
        EXPECT_NE(k, std::string_view::npos);
        const std::string_view head = rest.substr(0, k);
        EXPECT_EQ(head.find(':'), std::string_view::npos);
        EXPECT_FALSE(!head.empty() &&
                     (head[0] == ' ' || head[0] == '\t' || head[0] == '-'));
        std::size_t end = 1;  // LF
        if (rest[k] == '\r') {
          end = rest.substr(k + 1, 1) == "\n" ? 2 : 3;
        }
        rest.remove_prefix(k + (end == 2 ? 2 : 1));
        last = std::string(head) + "|" + kEnds[end];
        shown.push_back(last);
      }
      EXPECT_TRUE(rest.empty());
      EXPECT_EQ(last, std::string(lines.head()) + "|" +
                          kEnds[static_cast<int>(lines.end())]);
      EXPECT_FALSE(lines.long_line());
      taken += plain.count;
      continue;
    }
    if (!lines.Next()) break;
    shown.push_back(ShowLine(lines));
  }
  return shown;
}

// Taking plain lines in runs gives the lines Next gives one by one, wherever
// the reads and the runs end; lines that a matcher must see (a colon, a
// leading blank, tab or '-') are never taken.
TEST(LineSourceTest, PlainRunsAreTheLinesNextGives) {
  const std::string body =
      "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\r\n"
      "cXVpY2sgYnJvd24gZm94\n"
      "\r\n"
      "plain text, no colon\r"
      "Content-Type: text/plain; name=\"a.txt\"\r\n"
      "\tname=x\r\n"
      " blank first\n"
      "--boundary\r\n"
      "x:y\n"
      "\n\r" +
      std::string(LineSource::kHeadLimit, 'e') + "\r\n" +
      std::string(LineSource::kHeadLimit + 1, 'f') +
      "\n"
      "after long\r\n"
      "last without end";
  std::string input;
  for (int i = 0; i < 40; ++i) input += body;
  const std::vector<std::string> expected = Lines(input, 0);
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7},
                            std::size_t{4096}, std::size_t{65537}}) {
    SCOPED_TRACE(piece);
    std::size_t taken = 0;
    EXPECT_EQ(expected, LinesTakingPlainRuns(input, piece, taken));
    // Reads of a few bytes rarely hold a line whole.
    if (piece == 0 || piece > 1000) {
      EXPECT_GT(taken, 40u * 4);
    }
  }
}

// The same over random bodies of short lines, where runs are found 64
// bytes at a time: every line end (LF, CR LF, a lone CR, a CR LF or a CR
// at a block's edge), a ':' or a leading blank, tab or '-' anywhere, now
// and then a line too long for the head.
TEST(LineSourceTest, RandomPlainRunsAreTheLinesNextGives) {
  std::mt19937 random(1225);
  const std::string_view ends[] = {"\n", "\r\n", "\r", "\n\r"};
  for (int round = 0; round < 300; ++round) {
    std::string input;
    const int lines = static_cast<int>(random() % 200) + 1;
    for (int line = 0; line < lines; ++line) {
      std::size_t length = random() % 140;
      if (random() % 400 == 0)
        length = LineSource::kHeadLimit - 70 + random() % 140;
      std::string text(length, 'Q');
      for (char& c : text) c = static_cast<char>('A' + random() % 26);
      if (!text.empty() && random() % 30 == 0)
        text[random() % text.size()] = ':';
      if (!text.empty() && random() % 30 == 0) text[0] = " \t-"[random() % 3];
      input += text;
      input += ends[random() % 4 == 0 ? random() % 4 : 0];
    }
    const std::vector<std::string> expected = Lines(input, 0);
    for (std::size_t piece : {std::size_t{0}, std::size_t{100},
                              static_cast<std::size_t>(random() % 5000 + 1)}) {
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << ", pieces of " << piece);
      std::size_t taken = 0;
      ASSERT_EQ(expected, LinesTakingPlainRuns(input, piece, taken));
    }
  }
}

}  // namespace
}  // namespace dos::mime
