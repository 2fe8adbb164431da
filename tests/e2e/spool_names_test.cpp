// Spool entries that a DOS machine could not hold, as a Linux share can:
// names that differ only in case, a name longer than a spool name beside
// its six-character prefix, and entries that are no regular files (a FIFO,
// links out of the drive, a link to /dev/zero). Each is left alone with a
// log line, never hangs the run, never makes another message be handled
// twice, and nothing is read through a link out of its folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"
#include "support/platform_skips.h"

namespace {

namespace fs = std::filesystem;
using e2e::TempFolder;

// The classic run rebuilt one of the two every run (the other never), and
// kept both.
TEST(SpoolNamesTest, PairsThatDifferOnlyInCaseAreLeftAloneOnEveryRun) {
  ATTXFER_SKIP_ON_WINDOWS(
      "a Windows folder cannot hold two names that differ only in case");
  TempFolder folder;
  folder.StandardLayout();
  const std::vector<e2e::SpoolPair> twins = {
      e2e::PairWithAttachment("0ABC01", "upper.bin", 3000, 91),
      e2e::PairWithAttachment("0abc01", "lower.bin", 3100, 92)};
  const std::vector<e2e::SpoolPair> others = {
      e2e::PairWithAttachment("0ABC02", "other.bin", 3200, 93)};
  e2e::WritePairs(folder, twins);
  e2e::WritePairs(folder, others);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const e2e::RunResult r = folder.Run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const e2e::SpoolPair& twin : twins) {
      EXPECT_EQ(folder.Read("c/SPOOL/" + twin.name + ".d"), twin.data);
      EXPECT_EQ(folder.Read("c/SPOOL/" + twin.name + ".x"), twin.control);
    }
    e2e::ExpectDeliveredOnce(folder, twins);
    e2e::ExpectDeliveredOnce(folder, others);
    e2e::ExpectOriginalsKept(folder, others);
    // One line a run (runs in one minute share a log).
    EXPECT_EQ(
        e2e::LogLinesWith(folder, " Left in the incoming directory"),
        std::vector<std::string>(
            run,
            " Left in the incoming directory, not handled: "
            "C:\\SPOOL\\0ABC01.d, "
            "C:\\SPOOL\\0ABC01.x, C:\\SPOOL\\0abc01.d and C:\\SPOOL\\0abc01.x "
            "(their names differ only in case)."));
    EXPECT_EQ(folder.Files("c/BACKUP"),
              (std::vector<std::string>{"0ABC02.d", "0ABC02.x"}));
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  }
}

// The classic list cut 0A0001X to 0A0001, so 0A0001 was scanned twice and a
// bogus "There was no MIME encoded file attached" message was mailed with
// the notice address; 0A0001X stayed, and so did its copies in WORK.
TEST(SpoolNamesTest, ANameLongerThanASpoolNameNeverDoublesItsPrefix) {
  TempFolder folder;
  folder.StandardLayout();
  const std::vector<e2e::SpoolPair> prefix = {
      e2e::PairWithAttachment("0A0001", "one.bin", 2500, 94)};
  const std::vector<e2e::SpoolPair> longer = {
      e2e::PairWithAttachment("0A0001X", "seven.bin", 2600, 95)};
  e2e::WritePairs(folder, prefix);
  e2e::WritePairs(folder, longer);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const e2e::RunResult r = folder.Run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    e2e::ExpectOriginalsKept(folder, prefix);
    e2e::ExpectDeliveredOnce(folder, prefix);
    EXPECT_EQ(folder.Read("c/SPOOL/0A0001X.d"), longer[0].data);
    EXPECT_EQ(folder.Read("c/SPOOL/0A0001X.x"), longer[0].control);
    e2e::ExpectDeliveredOnce(folder, longer);
    EXPECT_EQ(folder.Files("c/SPOOL"),
              (std::vector<std::string>{"0A0001X.d", "0A0001X.x", "0C01AA.d",
                                        "0C01AA.x"}));
    EXPECT_EQ(folder.Read("c/SPOOL/0C01AA.x").find("user@example.org"),
              std::string::npos);
    EXPECT_EQ(
        folder.Read("c/SPOOL/0C01AA.d").find("There was no MIME encoded file"),
        std::string::npos);
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
    EXPECT_EQ(
        e2e::LogLinesWith(folder, " Left in the incoming directory").back(),
        " Left in the incoming directory, not handled: C:\\SPOOL\\0A0001X.d "
        "and "
        "C:\\SPOOL\\0A0001X.x (a spool name has at most six characters).");
  }
}

#ifndef _WIN32
bool IsFifo(const fs::path& path) {
  return fs::is_fifo(fs::symlink_status(path));
}
bool IsLink(const fs::path& path) {
  return fs::is_symlink(fs::symlink_status(path));
}
#endif

// The classic run hung for ever in open() on a FIFO (holding its lock, so
// every later run failed too), read a .d that linked out of the drive into
// the backup and mailed it, and filled the drive from a link to /dev/zero.
TEST(SpoolNamesTest, EntriesThatAreNoRegularFilesAreLeftAlone) {
  ATTXFER_SKIP_ON_WINDOWS(
      "no FIFOs, links need a privilege, and timeout is a Linux program; "
      "WindowsRunTest has the devices Windows has instead");
#ifndef _WIN32
  TempFolder folder;
  folder.StandardLayout();
  const fs::path spool = folder.path() / "c" / "SPOOL";
  const fs::path work = folder.path() / "c" / "WORK";
  // Outside the drive: a message whose attachment must never be mailed.
  const std::string secret = testing_support::RandomBytes(900, 96);
  folder.Write("secret.eml",
               testing_support::MimeMessage(
                   "secret", "Not yours.\n",
                   {{"secret.bin", "application/octet-stream", secret}}));
  ASSERT_EQ(mkfifo((spool / "0A0002.d").c_str(), 0600), 0);
  folder.Write("c/SPOOL/0A0002.x", testing_support::ControlFile("0A0002"));
  fs::create_symlink(folder.path() / "secret.eml", spool / "0A0003.d");
  folder.Write("c/SPOOL/0A0003.x", testing_support::ControlFile("0A0003"));
  fs::create_symlink("/dev/zero", spool / "0A0004.d");
  folder.Write("c/SPOOL/0A0004.x", testing_support::ControlFile("0A0004"));
  const e2e::SpoolPair outside_x =
      e2e::PairWithAttachment("0A0005", "five.bin", 1000, 97);
  folder.Write("c/SPOOL/0A0005.d", outside_x.data);
  fs::create_symlink(folder.path() / "secret.eml", spool / "0A0005.x");
  // A FIFO left in the work folder is neither a leftover to delete nor mail.
  ASSERT_EQ(mkfifo((work / "0A0009.d").c_str(), 0600), 0);
  // A link beside its target, in the spool itself, is that file.
  const e2e::SpoolPair beside =
      e2e::PairWithAttachment("0A0006", "six.bin", 1100, 98);
  folder.Write("c/SPOOL/0A0006.dat", beside.data);
  fs::create_symlink("0A0006.dat", spool / "0A0006.d");
  folder.Write("c/SPOOL/0A0006.x", beside.control);
  const std::vector<e2e::SpoolPair> ordinary = {
      e2e::PairWithAttachment("0A0001", "one.bin", 1200, 99)};
  e2e::WritePairs(folder, ordinary);

  const e2e::RunResult r = testing_support::RunProgram(
      {"timeout", "30", ATTXFER_BINARY}, folder.path());
  ASSERT_EQ(r.status, 0) << "124 means the run hung\n" << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, ordinary);
  e2e::ExpectDeliveredOnce(folder, ordinary);
  e2e::ExpectOriginalsKept(folder, {beside});
  e2e::ExpectDeliveredOnce(folder, {beside});
  EXPECT_EQ(e2e::DeliveredAttachments(folder).count(secret), 0u);
  EXPECT_FALSE(fs::exists(folder.path() / "c" / "BACKUP" / "0A0003.d"));
  EXPECT_TRUE(IsFifo(spool / "0A0002.d"));
  EXPECT_TRUE(IsLink(spool / "0A0003.d"));
  EXPECT_TRUE(IsLink(spool / "0A0004.d"));
  EXPECT_TRUE(IsLink(spool / "0A0005.x"));
  EXPECT_EQ(folder.Read("c/SPOOL/0A0005.d"), outside_x.data);
  EXPECT_TRUE(IsFifo(work / "0A0009.d"));
  EXPECT_EQ(
      e2e::LogLinesWith(folder, " Left in the incoming directory"),
      (std::vector<std::string>{
          " Left in the incoming directory, not handled: C:\\SPOOL\\0A0002.d "
          "and "
          "C:\\SPOOL\\0A0002.x (C:\\SPOOL\\0A0002.d is not a regular file).",
          " Left in the incoming directory, not handled: C:\\SPOOL\\0A0003.d "
          "and "
          "C:\\SPOOL\\0A0003.x (C:\\SPOOL\\0A0003.d is not a regular file).",
          " Left in the incoming directory, not handled: C:\\SPOOL\\0A0004.d "
          "and "
          "C:\\SPOOL\\0A0004.x (C:\\SPOOL\\0A0004.d is not a regular file).",
          " Left in the incoming directory, not handled: C:\\SPOOL\\0A0005.d "
          "and "
          "C:\\SPOOL\\0A0005.x (C:\\SPOOL\\0A0005.x is not a regular file)."}));
  // Nothing of the drive grew past the mail it holds.
  std::uintmax_t bytes = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(folder.path() / "c")) {
    if (entry.is_regular_file() && !entry.is_symlink())
      bytes += entry.file_size();
  }
  EXPECT_LT(bytes, 100000u);
#endif
}

}  // namespace
