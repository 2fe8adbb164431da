#include "dos/channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "support/expect_dos_error.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using namespace std::string_literals;
using testing_support::ExpectDosError;
using testing_support::MemoryFileSystem;

class ChannelsTest : public ::testing::Test {
 protected:
  ChannelsTest() : paths_(fs_, DriveMap{{'C', "c"}}), channels_(paths_) {
    fs_.AddDirectory("c/work");
  }

  // Every item of `bytes`, read until the end of the file.
  std::vector<std::string> Items(const std::string& bytes) {
    fs_.AddFile("c/work/in.txt", bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    std::vector<std::string> items;
    while (!channels_.Eof(1)) items.push_back(channels_.ReadItem(1));
    channels_.Close(1);
    return items;
  }

  std::vector<std::string> Lines(const std::string& bytes) {
    fs_.AddFile("c/work/in.txt", bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    std::vector<std::string> lines;
    while (!channels_.Eof(1)) lines.push_back(channels_.ReadLine(1));
    channels_.Close(1);
    return lines;
  }

  MemoryFileSystem fs_;
  DosPaths paths_;
  Channels channels_;
};

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

TEST_F(ChannelsTest, ReadsItemsByTheItemRules) {
  const ItemCase cases[] = {
      {"one item per line", "C:\\SPOOL\r\nC:\\WORK\r\n", {"C:\\SPOOL", "C:\\WORK"}},
      {"comma splits a line", "a,b\r\n", {"a", "b"}},
      {"blanks around an item", "  C:\\X  \r\n", {"C:\\X"}},
      {"message list line", "0ABC  \r\n0DEF  \r\n", {"0ABC", "0DEF"}},
      {"leading tabs and line feeds", "\t\n \nx\r\n", {"x"}},
      {"trailing tab is kept", "x\t\r\n", {"x\t"}},
      {"quoted item keeps commas and blanks", "\" a, b \"\r\nc\r\n", {" a, b ", "c"}},
      {"quoted item keeps line ends", "\"a\r\nb\"\r\n", {"a\r\nb"}},
      {"blanks after the quote, then comma", "\"a\"  ,b\r\n", {"a", "b"}},
      {"other text after the quote begins the next item", "\"a\"b\r\n", {"a", "b"}},
      {"quoted item ended by the end of the file", "\"abc", {"abc"}},
      {"quote inside an unquoted item is text", "a\"b\r\n", {"a\"b"}},
      {"empty line is an empty item", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"blank line is an empty item", "a\r\n   \r\nb\r\n", {"a", "", "b"}},
      {"empty item before a comma", ",b\r\n", {"", "b"}},
      {"bare line feeds run lines together", "C:\\A\nC:\\B\nC:\\C\n", {"C:\\AC:\\BC:\\C"}},
      {"bare line feeds up to a comma", "ab\ncd,ef\n", {"abcd", "ef"}},
      {"LF CR pair is dropped", "ab\n\rcd\r\n", {"abcd"}},
      {"LF CR pair before an item is dropped", "\n\rab\r\n", {"ab"}},
      {"lone CR ends an item", "a\rb\r", {"a", "b"}},
      {"CR CR gives an empty item", "a\r\r\nb", {"a", "", "b"}},
      {"NULs are dropped", "a\0b\0\r\n"s, {"ab"}},
      {"end of file ends an item", "abc", {"abc"}},
      {"trailing blanks before end of file", "abc   ", {"abc"}},
  };
  for (const ItemCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.items, Items(test.bytes));
  }
}

TEST_F(ChannelsTest, ItemDueWithOnlyBlanksLeftIsReadPastEnd) {
  const std::string cases[] = {"", "   ", " \t\n ", "a\r\n  \n"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    fs_.AddFile("c/work/in.txt", bytes);
    channels_.OpenInput(1, "C:\\WORK\\IN.TXT");
    if (!bytes.empty() && bytes[0] == 'a') {
      EXPECT_EQ("a", channels_.ReadItem(1));
    }
    ExpectDosError(kInputPastEnd, [&] { channels_.ReadItem(1); });
    channels_.Close(1);
  }
}

}  // namespace
}  // namespace dos
