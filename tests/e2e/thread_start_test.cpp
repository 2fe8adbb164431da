// A run whose threads cannot start never aborts, and gives what a run with
// threads gives: under a task limit of three (ulimit -u 3, as an ordinary
// user: root is never held to it), the way a cron job under a task limit
// runs; and under an address-space limit of 12 to 48 MB (ulimit -v), where
// a thread's stack cannot be had either, the run ends through one of its
// exits, and the next run, with room again, finishes the work: every
// original kept, every attachment delivered once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/host_programs.h"
#include "support/platform_skips.h"

namespace {

using e2e::SpoolPair;
using e2e::TempFolder;

// Two large messages (the ones that get threads: a backup begun ahead,
// decoding and encoding beside the run) and three small ones.
std::vector<SpoolPair> Spool() {
  return {e2e::PairWithAttachment("0AB001", "big1.bin", 1536 * 1024, 1),
          e2e::PairWithAttachment("0AB002", "small1.bin", 3000, 2),
          e2e::PairWithAttachment("0AB003", "big2.bin", 1280 * 1024, 3),
          e2e::PairWithAttachment("0AB004", "small2.bin", 900, 4),
          e2e::PlainPair("0AB005")};
}

#ifndef _WIN32
// What a run leaves in the spool and the backup folder, by name.
std::map<std::string, std::string> Mail(const TempFolder& folder) {
  std::map<std::string, std::string> mail;
  for (const char* dir : {"c/SPOOL", "c/BACKUP"}) {
    for (const std::string& name : folder.Files(dir)) {
      mail[std::string(dir) + "/" + name] =
          folder.Read(std::string(dir) + "/" + name);
    }
  }
  return mail;
}
#endif

const std::map<std::string, std::string> kEnv = {
    {"ATTXFER_DRIVE_C", "c"}, {"ASAN_OPTIONS", "detect_leaks=0"}};

TEST(ThreadStartTest, NoThreadCanStartAndTheRunIsTheSame) {
  ATTXFER_SKIP_ON_WINDOWS("needs root, runuser, prlimit and the user nobody");
#ifndef _WIN32
  if (geteuid() != 0 ||
      testing_support::RunProgram({"runuser", "--help"}, "/").status != 0 ||
      testing_support::RunProgram({"id", "nobody"}, "/").status != 0) {
    GTEST_SKIP() << "needs root, runuser and the user nobody";
  }
  TempFolder reference;
  reference.StandardLayout();
  e2e::WritePairs(reference, Spool());
  ASSERT_EQ(reference.Run({}, kEnv).status, 0);

  // As nobody, who may own three tasks (the tracer, when there is one, is
  // the fourth).
  const auto as_nobody = [&](const TempFolder& folder, int tasks,
                             std::vector<std::string> tracer) {
    ASSERT_EQ(testing_support::RunProgram(
                  {"chown", "-R", "nobody", folder.path().string()}, "/")
                  .status,
              0);
    std::vector<std::string> argv = {
        "runuser", "-u",      "nobody",
        "--",      "prlimit", "--nproc=" + std::to_string(tasks),
        "--"};
    argv.insert(argv.end(), tracer.begin(), tracer.end());
    argv.push_back(e2e::BinaryForAnyUser());
    const e2e::RunResult run =
        testing_support::RunProgram(argv, folder.path(), kEnv);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Finished running ATTXFER.  Normal exit."),
              std::string::npos);
    EXPECT_EQ(Mail(folder), Mail(reference));
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  };
  {
    TempFolder folder;
    folder.StandardLayout();
    e2e::WritePairs(folder, Spool());
    as_nobody(folder, 3, {});
  }
  // The same under strace shows that threads were refused.
  if (e2e::StraceWorks()) {
    TempFolder folder;
    folder.StandardLayout();
    e2e::WritePairs(folder, Spool());
    as_nobody(
        folder, 4,
        {"strace", "-f", "-qq", "-o", "trace.txt", "-e", "trace=clone,clone3"});
    EXPECT_NE(folder.Read("trace.txt").find("EAGAIN"), std::string::npos);
  }
#endif
}

TEST(ThreadStartTest, ShortOfMemoryTheRunEndsThroughAnExitAndLosesNothing) {
  ATTXFER_SKIP_ON_WINDOWS("needs prlimit (an address-space limit)");
#ifdef ATTXFER_SANITIZED
  GTEST_SKIP() << "a sanitized binary reserves far more address space than "
                  "these limits";
#endif
  const std::vector<SpoolPair> spool = Spool();
  for (int mb : {12, 16, 24, 32, 48}) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    TempFolder folder;
    folder.StandardLayout();
    e2e::WritePairs(folder, spool);
    const e2e::RunResult limited = testing_support::RunProgram(
        {"prlimit", "--as=" + std::to_string(mb * 1024 * 1024), "--",
         ATTXFER_BINARY},
        folder.path(), kEnv);
    EXPECT_TRUE(limited.status == 0 || limited.status == 1 ||
                limited.status == 3)
        << limited.status << " " << limited.err;
    if (limited.status != 0) {
      const std::vector<std::string> lines =
          e2e::SplitLines(limited.err, false);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().rfind("attxfer: ", 0), 0u) << limited.err;
    }
    e2e::ExpectOriginalsKept(folder, spool);
    const e2e::RunResult next = folder.Run({}, kEnv);
    ASSERT_EQ(next.status, 0) << next.err;
    e2e::ExpectOriginalsKept(folder, spool);
    e2e::ExpectDeliveredOnce(folder, spool);
    for (const SpoolPair& pair : spool) {
      if (!pair.attachments.empty()) {
        EXPECT_FALSE(folder.Exists("c/SPOOL/" + pair.name + ".d")) << pair.name;
      }
    }
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  }
}

}  // namespace
