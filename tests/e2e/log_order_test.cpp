// A run killed at any point leaves a log that shows every change it made to
// the spool and the backup folder: each such change comes after its log
// line has been handed to the kernel. The classic log was written in
// blocks, so a kill lost its last lines, and a run killed while it hung
// left it empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::TempFolder;

std::vector<e2e::SpoolPair> Spool() {
  e2e::SpoolPair three{
      "0AAAA2",
      testing_support::MimeMessage(
          "three", "Three files.\n",
          {{"a.bin", "application/octet-stream",
            testing_support::RandomBytes(900, 21)},
           {"b.jpg", "image/jpeg", testing_support::RandomBytes(800, 22)},
           {"c.mp3", "audio/mpeg", testing_support::RandomBytes(700, 23)}}),
      testing_support::ControlFile("0AAAA2"),
      {testing_support::RandomBytes(900, 21),
       testing_support::RandomBytes(800, 22),
       testing_support::RandomBytes(700, 23)}};
  return {e2e::PairWithAttachment("0AAAA1", "one.pdf", 3000, 20), three,
          e2e::PlainPair("0AAAA3"),
          e2e::PairWithAttachment("0AAAA4", "four.zip", 5000, 24)};
}

// The name of a spool file without its extension.
std::string Base(const std::string& file) {
  return file.substr(0, file.find('.'));
}

bool Logged(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& held : log) {
    if (held == line) return true;
  }
  return false;
}

TEST(LogOrderTest, EveryChangeInTheSpoolAndBackupIsInTheLogAfterAKill) {
  const std::vector<e2e::SpoolPair> spool = Spool();
  int killed = 0;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE("killed after command " + std::to_string(n));
    TempFolder folder;
    folder.StandardLayout();
    e2e::WritePairs(folder, spool);
    e2e::RunResult r =
        folder.Run({}, {{"ATTXFER_TEST_KILL_AFTER", std::to_string(n)}});
    if (r.status == 0) break;  // the run ended before its n-th command
    ASSERT_EQ(r.status, 128 + 9) << r.out << r.err;
    ++killed;
    const std::vector<std::string> log = folder.LogLines();
    for (const std::string& file : folder.Files("c/SPOOL")) {
      if (file.rfind("0C", 0) != 0) continue;
      EXPECT_TRUE(Logged(log, "copy C:\\WORK\\" + Base(file) +
                                  ".? C:\\SPOOL - copy to incoming directory."))
          << file << " is in the spool, but the log does not show its copy";
    }
    for (const std::string& file : folder.Files("c/BACKUP")) {
      EXPECT_TRUE(Logged(log, "copy C:\\SPOOL\\" + Base(file) +
                                  ".? C:\\BACKUP copy to backup directory"))
          << file << " is in the backup folder, but the log does not show it";
    }
    for (const e2e::SpoolPair& pair : spool) {
      if (folder.Exists("c/SPOOL/" + pair.name + ".d")) continue;
      EXPECT_TRUE(Logged(log, "del C:\\SPOOL\\" + pair.name +
                                  ".? - in the incoming directory."))
          << pair.name << " left the spool, but the log does not show it";
    }
    e2e::ExpectOriginalsKept(folder, spool);
    if (HasFailure()) return;
  }
  EXPECT_GT(killed, 30);
}

}  // namespace
