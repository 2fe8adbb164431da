// The backup folder as the only copy of an original: a backup that cannot
// be made (a full or a read-only folder) never costs an original nor makes
// a later run deliver its attachments again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/mail_samples.h"
#include "e2e/spool_checks.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;

// A BACKUP too small for the mail: the classic run delivered the new pairs
// before the backup failed, kept the original (rightly), and so delivered
// another full set on every run (3, 6, 9 new messages after three runs).
TEST(BackupTest, AFullBackupFolderTakesTheNewPairsBackOnEveryRun) {
  TempFolder folder;
  folder.StandardLayout();
  e2e::Tmpfs backup(folder.path() / "c" / "BACKUP", "size=4k");
  if (!backup.mounted()) GTEST_SKIP() << "needs a tmpfs: " << backup.why();
  const std::vector<e2e::SpoolPair> spool = {
      e2e::PairWithAttachment("0AAAA1", "one.bin", 20000, 41),
      e2e::PairWithAttachment("0AAAA2", "two.bin", 30000, 42),
      e2e::PlainPair("0AAAA3")};
  e2e::WritePairs(folder, spool);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const e2e::RunResult r = folder.Run();
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    const std::vector<std::string> err = SplitLines(r.err, false);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back().rfind("attxfer: some mail stays in the spool for a later "
                               "run: the command 'copy C:\\SPOOL\\0AAAA1.? C:\\BACKUP' "
                               "failed: error 61 (disk full) on ",
                               0),
              0u)
        << err.back();
    e2e::ExpectOriginalsKept(folder, spool);
    e2e::ExpectDeliveredOnce(folder, spool);
    EXPECT_EQ(folder.Files("c/SPOOL").size(), 6u);
    for (const char* code : {"0C01AA", "0C01AB"}) {
      EXPECT_EQ(e2e::LogLinesWith(folder, std::string("del C:\\SPOOL\\") + code +
                                              ".? - withdrawn from the incoming "
                                              "directory.")
                    .size(),
                static_cast<std::size_t>(run));
    }
    if (HasFailure()) return;
  }
}

// A read-only BACKUP is refused by the configuration stage's probe before
// anything is touched.
TEST(BackupTest, AReadOnlyBackupFolderTouchesNothing) {
  TempFolder folder;
  folder.StandardLayout();
  e2e::Tmpfs backup(folder.path() / "c" / "BACKUP", "size=1m,ro");
  if (!backup.mounted()) GTEST_SKIP() << "needs a tmpfs: " << backup.why();
  const std::vector<e2e::SpoolPair> spool = {
      e2e::PairWithAttachment("0AAAA1", "one.bin", 2000, 43)};
  e2e::WritePairs(folder, spool);
  const e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(folder.Files("c/SPOOL"), (std::vector<std::string>{"0AAAA1.d", "0AAAA1.x"}));
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  e2e::ExpectOriginalsKept(folder, spool);
}

}  // namespace
