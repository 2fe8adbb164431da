// Whole runs as an administrator meets them from cron and at a terminal: a
// failure the host causes is never reported as success, the work folder
// does not grow, -C runs the program elsewhere, and --dry-run shows a run
// without changing anything.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;
using testing_support::ControlFile;
using testing_support::MimeMessage;
using testing_support::RandomBytes;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A message with one attachment, and its control file, in the spool.
std::string AddMessage(const TempFolder& folder, const std::string& name,
                       std::size_t size, unsigned seed) {
  const std::string data = MimeMessage(
      "a file", "Here it is.\n",
      {{"data.bin", "application/octet-stream", RandomBytes(size, seed)}});
  folder.Write("c/SPOOL/" + name + ".d", data);
  folder.Write("c/SPOOL/" + name + ".x", ControlFile(name));
  return data;
}

// Every file and folder below `root`: its bytes (none for a folder) and its
// modification and status-change times, to the nanosecond (on Windows, which
// keeps no change time, its write time to 100 ns and its size).
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> state;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
#ifdef _WIN32
    std::string facts =
        std::to_string(entry.last_write_time().time_since_epoch().count()) +
        " " + std::to_string(entry.is_regular_file() ? entry.file_size() : 0);
#else
    struct stat st {};
    EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
    std::string facts = std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " +
                        std::to_string(st.st_ctim.tv_sec) + "." +
                        std::to_string(st.st_ctim.tv_nsec) + " " +
                        std::to_string(st.st_size);
#endif
    if (entry.is_regular_file()) {
      facts += " ";
      const std::string relative =
          entry.path().lexically_relative(root).string();
      std::ifstream file(entry.path(), std::ios::binary);
      EXPECT_TRUE(file.is_open()) << relative;
      facts.append(std::istreambuf_iterator<char>(file),
                   std::istreambuf_iterator<char>());
    }
    state[entry.path().lexically_relative(root).string()] = facts;
  }
  return state;
}

// The log with the minute in its name masked, and the dry run's mark taken
// from its identification line.
std::string Comparable(std::string log) {
  const std::string mark = " (a dry run: no file is changed)";
  const std::size_t at = log.find(mark);
  if (at != std::string::npos) log.erase(at, mark.size());
  if (log.rfind("OPEN #9: ", 0) == 0) log.replace(9, 8, "MMDDHHMM");
  return log;
}

// A dry run changes nothing at all, not even a time, and writes no log;
// standard output is the log the real run then writes, and what it would
// deliver.
TEST(CronTest, ADryRunChangesNothingAndShowsTheRealRunsLog) {
  TempFolder folder;
  folder.StandardLayout();
  AddMessage(folder, "0AB001", 3000, 5);
  folder.Write(
      "c/SPOOL/0AB002.d",
      MimeMessage("two files", "Both.\n",
                  {{"one.pdf", "application/pdf", RandomBytes(1000, 6)},
                   {"two.png", "image/png", RandomBytes(2000, 7)}}));
  folder.Write("c/SPOOL/0AB002.x", ControlFile("0AB002"));
  folder.Write("c/SPOOL/0AB003.d", "From: x\nSubject: no file\n\nJust text.\n");
  folder.Write("c/SPOOL/0AB003.x", ControlFile("0AB003"));
  folder.Write("c/WORK/notes.txt", "kept\n");
  const std::map<std::string, std::string> before = Snapshot(folder.path());

  const e2e::RunResult dry = folder.Run({"--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(Snapshot(folder.path()), before);

  const std::string summary =
      "attxfer --dry-run: 3 messages in the spool: 2 would be rebuilt into 3 "
      "new "
      "messages (one an attachment), 1 would stay; nothing was changed.\n";
  ASSERT_GE(dry.out.size(), summary.size());
  EXPECT_EQ(dry.out.substr(dry.out.size() - summary.size()), summary);
  const std::string dry_log =
      dry.out.substr(0, dry.out.size() - summary.size());
  EXPECT_NE(dry_log.find(" (a dry run: no file is changed)\r\n"),
            std::string::npos);

  const e2e::RunResult real = folder.Run();
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(real.err, dry.err);
  EXPECT_EQ(Comparable(folder.Log()), Comparable(dry_log));
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0AB003.d", "0AB003.x", "0C01AA.d",
                                      "0C01AA.x", "0C01AB.d", "0C01AB.x",
                                      "0C01AC.d", "0C01AC.x"}));
}

// A rebuilt message with a text attachment carries the attachment's header
// lines in its text; a run after the one that rebuilt it must leave it as it
// is, however many runs follow.
TEST(CronTest, RebuiltMessagesAreNotRebuiltAgain) {
  TempFolder folder;
  folder.StandardLayout();
  folder.Write(
      "c/SPOOL/0AB001.d",
      MimeMessage("a picture and notes", "See both.\n",
                  {{"dot.png", "image/png", RandomBytes(500, 8)},
                   {"notes.txt", "text/plain", "Notes for the meeting.\n"}}));
  folder.Write("c/SPOOL/0AB001.x", ControlFile("0AB001"));
  ASSERT_EQ(folder.Run().status, 0);
  const std::vector<std::string> spool = folder.Files("c/SPOOL");
  ASSERT_EQ(spool, (std::vector<std::string>{"0C01AA.d", "0C01AA.x", "0C01AB.d",
                                             "0C01AB.x"}));
  const std::string notes = folder.Read("c/SPOOL/0C01AB.d");
  ASSERT_NE(notes.find("name=\"notes.txt\""), std::string::npos);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(folder.Run().status, 0);
    EXPECT_EQ(folder.Files("c/SPOOL"), spool);
    EXPECT_EQ(folder.Read("c/SPOOL/0C01AB.d"), notes);
    EXPECT_EQ(folder.Files("c/BACKUP"),
              (std::vector<std::string>{"0AB001.d", "0AB001.x"}));
  }
}

// What a killed run leaves of the run's own kinds goes before the intake,
// each removal in the log; what the program did not make stays.
TEST(CronTest, LeftoversOfAnInterruptedRunAreRemovedBeforeTheIntake) {
  TempFolder folder;
  folder.StandardLayout();
  AddMessage(folder, "0AB001", 2000, 1);
  for (const char* leftover :
       {"c/WORK/0OLD01.d", "c/WORK/0OLD01.x", "c/WORK/temp.txt",
        "c/WORK/mime.txt", "c/WORK/zfiles.txt", "c/WORK/report.001"}) {
    folder.Write(leftover, "left by a killed run\n");
  }
  folder.Write("c/WORK/notes.txt", "the administrator's own file\n");
  folder.Write("c/WORK/report.pdf",
               "not a kind the program can tell as its own\n");

  const e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> log = folder.LogLines();
  for (const char* line :
       {"del C:\\WORK\\0*.? - left behind by an interrupted run.",
        "del C:\\WORK\\*.001 - left behind by an interrupted run.",
        "del C:\\WORK\\zfiles.txt - left behind by an interrupted run.",
        "del C:\\WORK\\mime.txt - left behind by an interrupted run.",
        "del C:\\WORK\\temp.txt - left behind by an interrupted run."}) {
    EXPECT_TRUE(Contains(log, line)) << line;
  }
  // The old work copy is gone, so it was neither listed nor rebuilt.
  EXPECT_FALSE(Contains(log, "OPEN #2: C:\\WORK\\0OLD01.d for input as #2"));
  EXPECT_EQ(folder.Files("c/WORK"),
            (std::vector<std::string>{"notes.txt", "report.pdf"}));
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0C01AA.d", "0C01AA.x"}));
}

// A run started elsewhere with -C DIR is the run started in DIR: its
// configuration, drives and log are DIR's, relative drive variables too.
TEST(CronTest, DashCRunsAsIfStartedInTheFolder) {
  TempFolder site;
  site.StandardLayout();
  AddMessage(site, "0AB001", 1000, 2);
  TempFolder elsewhere;
  const e2e::RunResult r =
      elsewhere.Run({"-C", site.path().string()}, {{"ATTXFER_DRIVE_C", "c"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(elsewhere.Files(), std::vector<std::string>{});
  EXPECT_EQ(site.Files("c/SPOOL"),
            (std::vector<std::string>{"0C01AA.d", "0C01AA.x"}));
  EXPECT_NE(site.Log(), "");
}

}  // namespace
