/*
 * Runs unix2dos.com and dos2unix.com on files of the in-memory drive C: and checks the bytes, the
 * file names and the console messages left behind. Small inputs are compared with literal results,
 * the large one with what Unix2Dos and Dos2Unix return for the whole text. The last tests cover
 * missing files and a disk that fills up during the rewrite.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "dos/commands/line_ends.h"

namespace dos {
namespace {

using std::string_literals::operator""s;
using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

class ConvertersTest : public CommandTest {};

TEST_F(ConvertersTest, RewriteInPlace) {
  struct Case {
    const char* line;
    std::string before;
    std::string after;
  };
  // Only a bare LF gains a CR, and only the CR right before an LF is dropped, so CR CR LF becomes
  // CR LF and a lone CR stays. The s suffix keeps the bytes after a NUL, where a plain literal
  // would end.
  const Case cases[] = {
      {"unix2dos.com C:\\WORK\\0ABC.D", "a\nb\r\nc\rd\n", "a\r\nb\r\nc\rd\r\n"},
      {"dos2unix.com C:\\WORK\\0ABC.D", "a\r\nb\nc\rd\r\n\r", "a\nb\nc\rd\n\r"},
      {"UNIX2DOS.COM c:\\work\\0abc.d", "\0\n\xff\n"s, "\0\r\n\xff\r\n"s},
      {"dos2unix.com C:\\WORK\\0abc.d", "\0\r\n\r\r\n\x80"s, "\0\n\r\n\x80"s},
      {"unix2dos.com C:\\WORK\\0abc.d", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    memory.AddFile("c/work/0abc.d", c.before);
    interpreter.Run(c.line);
    // Same host name, nothing else in the folder.
    EXPECT_EQ((Files{{"c/work/0abc.d", c.after}}), memory.Files("c"));
    EXPECT_EQ(Lines{}, console.messages);
  }
}

TEST_F(ConvertersTest, RoundTripOfALargeFile) {
  // 5-byte lines put a CR LF across every chunk boundary sooner or later.
  std::string unix_text;
  for (int i = 0; unix_text.size() < 3 * 1024 * 1024; ++i) {
    unix_text += "abcd\n";
    if (i % 7 == 0) unix_text += "\r\0\xfe\n"s;
  }
  memory.AddFile("c/work/big.txt", unix_text);
  interpreter.Run("unix2dos.com C:\\WORK\\big.txt");
  // Comparing inside EXPECT_TRUE keeps megabytes of text out of a failure message.
  EXPECT_TRUE(memory.FileBytes("c/work/big.txt") == Unix2Dos(unix_text));
  interpreter.Run("dos2unix.com C:\\WORK\\big.txt");
  EXPECT_TRUE(memory.FileBytes("c/work/big.txt") ==
              Dos2Unix(Unix2Dos(unix_text)));
  EXPECT_EQ(Lines{}, console.messages);
  EXPECT_EQ(1u, memory.Files("c").size());
}

TEST_F(ConvertersTest, MissingFileOrFolder) {
  // The folder must exist for the first command to report a missing file rather than a missing
  // path.
  memory.AddDirectory("c/work");
  interpreter.Run("unix2dos.com C:\\WORK\\0abc.d");
  interpreter.Run("dos2unix.com C:\\NOPE\\0abc.d");
  interpreter.Run("dos2unix.com");
  EXPECT_EQ(
      (Lines{"File not found", "Path not found", "Required parameter missing"}),
      console.messages);
  EXPECT_EQ(Files{}, memory.Files("c"));
}

TEST_F(ConvertersTest, FailedWriteLeavesTheFileAsItWas) {
  memory.AddFile("c/work/0abc.d", "a\nb\n");
  // The converted text needs six bytes, so the write breaks off after two.
  fs.write_budget = 2;
  interpreter.Run("unix2dos.com C:\\WORK\\0abc.d");
  EXPECT_EQ((Files{{"c/work/0abc.d", "a\nb\n"}}), memory.Files("c"));
  EXPECT_EQ(Lines{"Insufficient disk space"}, console.messages);
}

}  // namespace
}  // namespace dos
