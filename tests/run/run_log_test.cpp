// The run log of whole runs in-process, on a clock that stands still: a
// second run in the same minute adds to the first one's log, which keeps
// every record of both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/whole_run.h"

namespace {

using testing_support::MemoryFileSystem;

// The log's lines, each ended by CR LF.
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(log.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The clock stands on 28 September, 14:05.
int RunOnce(MemoryFileSystem& fs) {
  return testing_support::WholeRun().Run(fs);
}

TEST(RunLogTest, ASecondRunInTheSameMinuteAddsToTheLog) {
  MemoryFileSystem fs;
  fs.AddFile("attxfer.cfg",
             "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
  for (const char* folder : {"c/spool", "c/work", "c/backup"}) {
    fs.AddDirectory(folder);
  }
  ASSERT_EQ(RunOnce(fs), 0);
  const std::vector<std::string> first = Lines(fs.FileBytes("09281405.log"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "OPEN #9: 09281405.log for output as #9");

  ASSERT_EQ(RunOnce(fs), 0);
  const std::vector<std::string> both = Lines(fs.FileBytes("09281405.log"));
  ASSERT_EQ(both.size(), 2 * first.size());
  // The first run's record is kept byte for byte; the second begins with
  // its own opening line, which says the log was added to.
  EXPECT_EQ(std::vector<std::string>(both.begin(), both.begin() + first.size()),
            first);
  EXPECT_EQ(both[first.size()], "OPEN #9: 09281405.log for append as #9");
  EXPECT_EQ(
      std::vector<std::string>(both.begin() + first.size() + 1, both.end()),
      std::vector<std::string>(first.begin() + 1, first.end()));
}

// A log cut inside a line (its disk filled, the machine stopped in the
// middle of a write) is added to on a line of its own: the cut line is
// ended first, so every line of the log, the next run's opening line
// included, stands whole.
TEST(RunLogTest, ARunAddingToACutLogBeginsOnANewLine) {
  struct Case {
    const char* name;
    std::string cut;       // how the earlier run's log ends
    std::string cut_line;  // its last line, as the log then holds it
  };
  const Case cases[] = {
      {"inside a line", "OPEN #9: 09281405.log for output as #9\r\ndel C:\\WO",
       "del C:\\WO"},
      {"between CR and LF", "OPEN #9: 09281405.log for output as #9\r\ndel\r",
       "del"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.AddFile("attxfer.cfg",
               "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
    for (const char* folder : {"c/spool", "c/work", "c/backup"}) {
      fs.AddDirectory(folder);
    }
    fs.AddFile("09281405.log", c.cut);
    ASSERT_EQ(RunOnce(fs), 0);
    const std::vector<std::string> lines = Lines(fs.FileBytes("09281405.log"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.cut_line);
    EXPECT_EQ(lines[2], "OPEN #9: 09281405.log for append as #9");
  }
}

}  // namespace
