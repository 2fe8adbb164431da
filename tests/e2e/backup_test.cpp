// The backup folder as the only copy of an original: a backup that cannot
// be made (a full or a read-only folder) never costs an original nor makes
// a later run deliver its attachments again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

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
    EXPECT_EQ(err.back().rfind(
                  "attxfer: some mail stays in the spool for a later "
                  "run: the command 'copy C:\\SPOOL\\0AAAA1.? C:\\BACKUP' "
                  "failed: error 61 (disk full) on ",
                  0),
              0u)
        << err.back();
    e2e::ExpectOriginalsKept(folder, spool);
    e2e::ExpectDeliveredOnce(folder, spool);
    EXPECT_EQ(folder.Files("c/SPOOL").size(), 6u);
    for (const char* code : {"0C01AA", "0C01AB"}) {
      EXPECT_EQ(
          e2e::LogLinesWith(folder, std::string("del C:\\SPOOL\\") + code +
                                        ".? - withdrawn from the incoming "
                                        "directory.")
              .size(),
          static_cast<std::size_t>(run));
    }
    if (HasFailure()) return;
  }
}

// A large message's backup is begun ahead, beside its rebuild; in a BACKUP
// too small for it that copy fails, and the copy command then meets the
// full disk itself: the message stays, its new messages are taken back,
// and no hidden file is left in the backup folder.
TEST(BackupTest, ABackupBegunAheadIntoAFullFolderIsMadeAsAnyOther) {
  TempFolder folder;
  folder.StandardLayout();
  e2e::Tmpfs backup(folder.path() / "c" / "BACKUP", "size=1m");
  if (!backup.mounted()) GTEST_SKIP() << "needs a tmpfs: " << backup.why();
  const std::vector<e2e::SpoolPair> spool = {
      e2e::PairWithAttachment("0AAAA1", "large.bin", 2 << 20, 44)};
  e2e::WritePairs(folder, spool);
  const e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(
      r.err.find(
          "'copy C:\\SPOOL\\0AAAA1.? C:\\BACKUP' failed: error 61 (disk full)"),
      std::string::npos)
      << r.err;
  e2e::ExpectOriginalsKept(folder, spool);
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0AAAA1.d", "0AAAA1.x"}));
  EXPECT_EQ(folder.Files("c/BACKUP"), std::vector<std::string>{});
  EXPECT_EQ(e2e::LogLinesWith(folder,
                              "del C:\\SPOOL\\0C01AA.? - withdrawn from the "
                              "incoming directory.")
                .size(),
            1u);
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
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0AAAA1.d", "0AAAA1.x"}));
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  e2e::ExpectOriginalsKept(folder, spool);
}

// A message with a part that is not rebuilt (an HTML part): once its
// original leaves the spool, that part lives only in the backup folder.
e2e::SpoolPair WithHtmlPart(const std::string& name, unsigned seed) {
  const std::string pdf = testing_support::RandomBytes(1500, seed);
  std::string data = testing_support::MimeMessage(
      name + " " + std::to_string(seed), "See the file.\n",
      {{"file.pdf", "application/pdf", pdf}});
  const std::string close = "--------------0123456789ABCDEF--\n";
  data.insert(data.rfind(close),
              "--------------0123456789ABCDEF\nContent-Type: "
              "text/html\n\n<p>only here " +
                  std::to_string(seed) + "</p>\n");
  return {
      name,
      data,
      testing_support::ControlFile(name) + "Z " + std::to_string(seed) + "\n",
      {pdf}};
}

// Spool names come round again; the classic backup copy of a later message
// replaced the earlier one's backup, and with it the parts that lived only
// there.
TEST(BackupTest, ALaterMessageOfTheSameNameKeepsTheEarlierBackup) {
  TempFolder folder;
  folder.StandardLayout();
  std::vector<e2e::SpoolPair> generations;
  for (unsigned run = 1; run <= 3; ++run) {
    SCOPED_TRACE("message " + std::to_string(run));
    generations.push_back(WithHtmlPart("0A0001", 100 + run));
    e2e::WritePairs(folder, {generations.back()});
    const e2e::RunResult r = folder.Run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(folder.Exists("c/SPOOL/0A0001.d"));
    // The latest under its own name, each earlier one under its number.
    EXPECT_EQ(folder.Read("c/BACKUP/0A0001.d"), generations.back().data);
    EXPECT_EQ(folder.Read("c/BACKUP/0A0001.x"), generations.back().control);
    for (unsigned earlier = 1; earlier < run; ++earlier) {
      const std::string number = "0" + std::to_string(earlier);
      EXPECT_EQ(folder.Read("c/BACKUP/0A0001.d" + number),
                generations[earlier - 1].data);
      EXPECT_EQ(folder.Read("c/BACKUP/0A0001.x" + number),
                generations[earlier - 1].control);
    }
    EXPECT_EQ(folder.Files("c/BACKUP").size(), 2u * run);
  }
  // Each message's kept names were logged as it was moved aside.
  EXPECT_EQ(
      e2e::LogLinesWith(folder, "ren "),
      (std::vector<std::string>{"ren C:\\BACKUP\\0A0001.d 0A0001.d01 - an "
                                "earlier message of that name, kept.",
                                "ren C:\\BACKUP\\0A0001.x 0A0001.x01 - an "
                                "earlier message of that name, kept.",
                                "ren C:\\BACKUP\\0A0001.d 0A0001.d02 - an "
                                "earlier message of that name, kept.",
                                "ren C:\\BACKUP\\0A0001.x 0A0001.x02 - an "
                                "earlier message of that name, kept."}));
  EXPECT_EQ(e2e::LogLinesWith(folder, " The backup directory holds").size(),
            2u);
}

// Whatever the backup folder holds under the name, nothing is lost or
// followed: the same bytes again need no new name, a case variant that
// differs is kept too, and an entry that is no regular file is left alone
// with the message.
TEST(BackupTest, WhatTheBackupFolderHoldsUnderTheNameStays) {
  TempFolder folder;
  folder.StandardLayout();
  const e2e::SpoolPair same = WithHtmlPart("0A0001", 201);
  const e2e::SpoolPair variant = WithHtmlPart("0A0002", 202);
  const e2e::SpoolPair special = WithHtmlPart("0A0003", 203);
  e2e::WritePairs(folder, {same, variant, special});
  folder.Write("c/BACKUP/0A0001.d", same.data);  // a retry of an unfinished run
  folder.Write("c/BACKUP/0A0001.x", same.control);
  folder.Write("c/BACKUP/0a0002.d", "an earlier message\n");
  folder.Write("c/outside.txt", "not the backup's\n");
  if (e2e::kLinks) {
    std::filesystem::create_symlink(
        folder.path() / "c" / "outside.txt",
        folder.path() / "c" / "BACKUP" / "0A0003.d");
  }
  const e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  EXPECT_EQ(folder.Read("c/BACKUP/0A0001.d"), same.data);
  EXPECT_FALSE(folder.Exists("c/BACKUP/0A0001.d01"));
  EXPECT_EQ(folder.Read("c/BACKUP/0a0002.d01"), "an earlier message\n");
  EXPECT_EQ(folder.Read("c/BACKUP/0A0002.d"), variant.data);
  e2e::ExpectOriginalsKept(folder, {same, variant, special});
  e2e::ExpectDeliveredOnce(folder, {same, variant, special});
  EXPECT_EQ(folder.Read("c/outside.txt"), "not the backup's\n");
  if (e2e::kLinks) {
    EXPECT_EQ(folder.Read("c/SPOOL/0A0003.d"), special.data);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "c" / "BACKUP" /
                                            "0A0003.d"));
    EXPECT_EQ(e2e::LogLinesWith(folder, "0A0003 stays"),
              std::vector<std::string>{
                  " C:\\BACKUP\\0A0003.d is not a regular file: it is left "
                  "alone, and message "
                  "0A0003 stays in the incoming directory as it arrived."});
  }
  EXPECT_EQ(e2e::LogLinesWith(folder, "ren "),
            std::vector<std::string>{
                "ren C:\\BACKUP\\0a0002.d 0a0002.d01 - an earlier "
                "message of that name, kept."});
}

}  // namespace
