#include "dos/commands/line_ends.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dos {
namespace {

using std::string_literals::operator""s;

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Feeds `input` to a converter split at `cuts` (chunk boundaries).
template <typename Converter>
std::string ConvertInChunks(const std::string& input,
                            const std::vector<std::size_t>& cuts) {
  Converter converter;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t cut : cuts) {
    converter.Convert(std::string_view(input).substr(pos, cut - pos), out);
    pos = cut;
  }
  converter.Convert(std::string_view(input).substr(pos), out);
  if constexpr (requires { converter.Finish(out); }) converter.Finish(out);
  return out;
}

// The result must not depend on where the input is cut: whole, cut once at
// every position, and one byte at a time (with empty chunks in between).
template <typename Converter>
void ExpectAllChunkings(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(c.expected, ConvertInChunks<Converter>(c.input, {}));
  for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(c.expected, ConvertInChunks<Converter>(c.input, {cut}));
  }
  std::vector<std::size_t> every;
  for (std::size_t i = 0; i <= c.input.size(); ++i) {
    every.push_back(i);
    every.push_back(i);
  }
  EXPECT_EQ(c.expected, ConvertInChunks<Converter>(c.input, every));
}

TEST(Unix2DosTest, Table) {
  const Case cases[] = {
      {"empty", "", ""},
      {"no line end", "abc", "abc"},
      {"bare lf", "a\nb\n", "a\r\nb\r\n"},
      {"lf only", "\n\n", "\r\n\r\n"},
      {"crlf kept", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"mixed", "a\r\nb\nc", "a\r\nb\r\nc"},
      {"lone cr stays", "a\rb\r", "a\rb\r"},
      {"lf cr", "a\n\rb", "a\r\n\rb"},
      {"cr cr lf", "\r\r\n", "\r\r\n"},
      {"binary with nul", "\0\n\xff\r\n\0"s, "\0\r\n\xff\r\n\0"s},
  };
  for (const Case& c : cases) ExpectAllChunkings<Unix2DosConverter>(c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Unix2Dos(c.input));
  }
}

TEST(Dos2UnixTest, Table) {
  const Case cases[] = {
      {"empty", "", ""},
      {"no line end", "abc", "abc"},
      {"crlf", "a\r\nb\r\n", "a\nb\n"},
      {"bare lf kept", "a\nb", "a\nb"},
      {"lone cr stays", "a\rb", "a\rb"},
      {"trailing cr stays", "a\r", "a\r"},
      {"lf cr", "a\n\rb", "a\n\rb"},
      {"cr cr lf", "\r\r\n", "\r\n"},
      {"crlf crlf", "\r\n\r\n", "\n\n"},
      {"binary with nul", "\0\r\n\xff\r\0\r"s, "\0\n\xff\r\0\r"s},
  };
  for (const Case& c : cases) ExpectAllChunkings<Dos2UnixConverter>(c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Dos2Unix(c.input));
  }
}

TEST(LineEndsTest, RoundTripOfEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += "line\nend\n";
  // Unix text without CRs survives the round trip byte for byte.
  std::string no_cr = all;
  std::erase(no_cr, '\r');
  EXPECT_EQ(no_cr, Dos2Unix(Unix2Dos(no_cr)));
}

// The rules one byte at a time, on the whole input.
std::string Unix2DosByTheRules(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out.push_back('\r');
    out.push_back(in[i]);
  }
  return out;
}

std::string Dos2UnixByTheRules(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    out.push_back(in[i]);
  }
  return out;
}

// Long inputs are converted many bytes at a time; CRs and LFs in any place
// of a block, runs of them, and blocks and pieces cut anywhere must give
// the rules' bytes.
TEST(LineEndsTest, LongInputsConvertByTheRules) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::size_t size = random() % 20000;
    const unsigned density = 1 + random() % 200;  // one end in so many bytes
    std::string input(size, 'x');
    for (char& c : input) {
      const unsigned r = random() % density;
      c = r == 0 ? '\n' : r == 1 ? '\r' : static_cast<char>(random() % 256);
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; size > 0 && cuts.size() < 6;) {
      at += random() % (size / 3 + 2);
      if (at > size) break;
      cuts.push_back(at);
    }
    EXPECT_EQ(Unix2DosByTheRules(input),
              ConvertInChunks<Unix2DosConverter>(input, cuts));
    EXPECT_EQ(Dos2UnixByTheRules(input),
              ConvertInChunks<Dos2UnixConverter>(input, cuts));
  }
}

}  // namespace
}  // namespace dos
