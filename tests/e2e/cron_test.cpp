// Whole runs as an administrator meets them from cron and at a terminal: a
// failure the host causes is never reported as success, the work folder
// does not grow, and -C runs the program elsewhere.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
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

// What a killed run leaves of the run's own kinds goes before the intake,
// each removal in the log; what the program did not make stays.
TEST(CronTest, LeftoversOfAnInterruptedRunAreRemovedBeforeTheIntake) {
  TempFolder folder;
  folder.StandardLayout();
  AddMessage(folder, "0AB001", 2000, 1);
  for (const char* leftover : {"c/WORK/0OLD01.d", "c/WORK/0OLD01.x", "c/WORK/temp.txt",
                               "c/WORK/mime.txt", "c/WORK/zfiles.txt", "c/WORK/report.001"}) {
    folder.Write(leftover, "left by a killed run\n");
  }
  folder.Write("c/WORK/notes.txt", "the administrator's own file\n");
  folder.Write("c/WORK/report.pdf", "not a kind the program can tell as its own\n");

  const e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> log = folder.LogLines();
  for (const char* line : {"del C:\\WORK\\0*.? - left behind by an interrupted run.",
                           "del C:\\WORK\\*.001 - left behind by an interrupted run.",
                           "del C:\\WORK\\zfiles.txt - left behind by an interrupted run.",
                           "del C:\\WORK\\mime.txt - left behind by an interrupted run.",
                           "del C:\\WORK\\temp.txt - left behind by an interrupted run."}) {
    EXPECT_TRUE(Contains(log, line)) << line;
  }
  // The old work copy is gone, so it was neither listed nor rebuilt.
  EXPECT_FALSE(Contains(log, "OPEN #2: C:\\WORK\\0OLD01.d for input as #2"));
  EXPECT_EQ(folder.Files("c/WORK"), (std::vector<std::string>{"notes.txt", "report.pdf"}));
  EXPECT_EQ(folder.Files("c/SPOOL"), (std::vector<std::string>{"0C01AA.d", "0C01AA.x"}));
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
  EXPECT_EQ(site.Files("c/SPOOL"), (std::vector<std::string>{"0C01AA.d", "0C01AA.x"}));
  EXPECT_NE(site.Log(), "");
}

// The work folder on a disk too small for one of the messages: the copy
// into it fails, the log says which command, file and reason, the run ends
// normally with status 3 and one line on standard error, and the message
// it could not take in waits in the spool, byte for byte. The work copies
// reach the work folder's disk only where the overlay does not hold them
// (the work folder is the spool or the backup folder; see scratch_test.cpp
// for the held ones), so the run goes without it here.
TEST(CronTest, AFullWorkDiskIsStatusThreeAndLosesNothing) {
  TempFolder folder;
  folder.StandardLayout();
  const std::string work = (folder.path() / "c" / "WORK").string();
  if (mount("tmpfs", work.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "needs a tmpfs (root, or a user namespace) for a full disk";
  }
  const std::string small = AddMessage(folder, "0AB001", 2000, 3);
  const std::string big = AddMessage(folder, "0AB002", 200 * 1024, 4);
  const e2e::RunResult r = folder.Run({}, {{"ATTXFER_TEST_NO_OVERLAY", "1"}});
  const std::vector<std::string> files = folder.Files("c");
  umount2(work.c_str(), MNT_DETACH);

  EXPECT_EQ(r.status, 3) << r.out << r.err;
  const std::vector<std::string> log = folder.LogLines();
  const bool logged = std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind(" ERROR: the command 'copy C:\\SPOOL\\0*.? C:\\WORK' failed: error 61 "
                      "(disk full) on ",
                      0) == 0;
  });
  EXPECT_TRUE(logged);
  const std::vector<std::string> err = SplitLines(r.err, false);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back().rfind("attxfer: some mail stays in the spool for a later run: the command "
                             "'copy C:\\SPOOL\\0*.? C:\\WORK' failed: error 61 (disk full) on " +
                                 work + "/",
                             0),
            0u)
      << r.err;
  EXPECT_NE(err.back().find("; see " + folder.path().string() + "/"), std::string::npos);
  // The big message stays; the small one, copied before the disk filled,
  // was rebuilt and backed up as it arrived.
  EXPECT_EQ(folder.Read("c/SPOOL/0AB002.d"), big);
  EXPECT_TRUE(std::find(files.begin(), files.end(), "SPOOL/0AB002.x") != files.end());
  if (!folder.Exists("c/SPOOL/0AB001.d")) {
    EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d"), small);
  }
}

}  // namespace
