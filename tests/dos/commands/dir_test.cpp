/*
 * Runs whole DIR command lines through the interpreter over files held in memory and compares the
 * listing byte for byte. The constructor sets up one folder that the tests share. Each test then
 * reads the result from the redirected file or from the console, where errors go to messages and
 * output goes to screen.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"

namespace dos {
namespace {

using Lines = std::vector<std::string>;

class DirTest : public CommandTest {
 protected:
  DirTest() {
    memory.AddFile("c/work/b.d", "bbb");
    memory.AddFile("c/work/A.x", "aa");
    // With a.d and a-.c this pins the sort key. Compared as whole names, "A-.C" would come before
    // "A.D" because '-' sorts below '.', but by base "A" comes before "A-".
    memory.AddFile("c/work/a.d", "a");
    memory.AddFile("c/work/a-.c", "a-a-");
    memory.AddFile("c/work/noext", "nnnnn");
    memory.AddFile("c/work/long-name.d", "not 8.3");
    // The base has nine characters, one more than 8.3 allows, so the file must be missing from the
    // listings and their totals.
    memory.AddFile("c/work/0abcdefgh.d", "base too long");
    memory.AddDirectory("c/work/sub");
    fs.mtime = 1790604359;  // 2026-09-28 14:05:59 UTC
  }
};

TEST_F(DirTest, ListsEveryShortNameSortedByBaseThenExtension) {
  interpreter.Run("dir C:\\work > C:\\dfiles.txt");
  EXPECT_EQ(Lines{}, console.messages);
  EXPECT_EQ(
      " Volume in drive C has no label\r\n"
      " Directory of C:\\WORK\r\n"
      "\r\n"
      "A        D           1 09-28-26  2:05p\r\n"
      "A        X           2 09-28-26  2:05p\r\n"
      "A-       C           4 09-28-26  2:05p\r\n"
      "B        D           3 09-28-26  2:05p\r\n"
      "NOEXT                5 09-28-26  2:05p\r\n"
      "        5 file(s)         15 bytes\r\n",
      memory.FileBytes("c/dfiles.txt"));
}

// The doubled backslash leaves one behind in the heading. long-name.d also fits *.d but is not a
// short name, so the total is 1 + 3 = 4 bytes.
TEST_F(DirTest, ListsThePatternOnly) {
  interpreter.Run("dir c:\\WORK\\\\*.d > C:\\dfiles.txt");
  EXPECT_EQ(Lines{}, console.messages);
  EXPECT_EQ(
      " Volume in drive C has no label\r\n"
      " Directory of C:\\WORK\\\r\n"
      "\r\n"
      "A        D           1 09-28-26  2:05p\r\n"
      "B        D           3 09-28-26  2:05p\r\n"
      "        2 file(s)          4 bytes\r\n",
      memory.FileBytes("c/dfiles.txt"));
}

TEST_F(DirTest, NoMatchStillWritesTheListing) {
  interpreter.Run("dir C:\\WORK\\*.zzz > C:\\dfiles.txt");
  EXPECT_EQ(Lines{"File not found"}, console.messages);
  EXPECT_EQ(
      " Volume in drive C has no label\r\n"
      " Directory of C:\\WORK\r\n"
      "\r\n"
      "        0 file(s)          0 bytes\r\n",
      memory.FileBytes("c/dfiles.txt"));
}

// The target file is created even though DIR fails before it writes a heading.
TEST_F(DirTest, MissingFolderLeavesAnEmptyListing) {
  interpreter.Run("dir C:\\NOPE\\*.d > C:\\dfiles.txt");
  EXPECT_EQ(Lines{"Path not found"}, console.messages);
  EXPECT_TRUE(memory.HasFile("c/dfiles.txt"));
  EXPECT_EQ("", memory.FileBytes("c/dfiles.txt"));
}

TEST_F(DirTest, WithoutRedirectionGoesToTheScreen) {
  interpreter.Run("dir C:\\WORK\\b.d");
  EXPECT_EQ((Lines{" Volume in drive C has no label", " Directory of C:\\WORK",
                   "", "B        D           3 09-28-26  2:05p",
                   "        1 file(s)          3 bytes"}),
            console.screen);
}

TEST_F(DirTest, DateAndTime) {
  struct Case {
    std::int64_t mtime;
    const char* line;
  };
  // Hours 0 and 12 both print as 12, told apart by a or p. In the last case 14:05:59 prints as
  // 2:05p, so seconds are cut off, not rounded.
  const Case cases[] = {
      {0, "B        D           3 01-01-70 12:00a"},
      {978395400, "B        D           3 01-02-01 12:30a"},  // 00:30
      {946641600, "B        D           3 12-31-99 12:00p"},  // noon
      {1790604359, "B        D           3 09-28-26  2:05p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    console.screen.clear();
    fs.mtime = c.mtime;
    interpreter.Run("dir C:\\WORK\\B.D");
    // Three heading lines, the entry and the total make five. The check is fatal because the next
    // line indexes entry 3.
    ASSERT_EQ(5u, console.screen.size());
    EXPECT_EQ(c.line, console.screen[3]);
  }
}

}  // namespace
}  // namespace dos
