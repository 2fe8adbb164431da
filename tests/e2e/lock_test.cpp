// Two runs on one spool, however their configurations name it: the lock
// covers the spool and the backup folder (their host folders), so a run
// started while another works on either touches nothing and exits 1. The
// classic lock covered the current folder only: two runs from different
// folders took the same sequence codes, replaced each other's new messages
// and both deleted the originals (3 to 6 of 50 messages lost in 3 of 5
// trials).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"
#include "support/platform_skips.h"

namespace {

namespace fs = std::filesystem;
using e2e::SplitLines;
using e2e::TempFolder;

std::vector<e2e::SpoolPair> SmallSpool() {
  return {e2e::PairWithAttachment("0AAAA1", "one.bin", 3000, 61),
          e2e::PairWithAttachment("0AAAA2", "two.bin", 4000, 62),
          e2e::PlainPair("0AAAA3")};
}

// Nothing of a refused run anywhere: no log in its folder, its own work and
// backup folders empty, the spool as it was.
void ExpectTouchedNothing(const TempFolder& folder, const e2e::RunResult& r,
                          const std::vector<e2e::SpoolPair>& spool,
                          const std::string& named) {
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> err = SplitLines(r.err, false);
  ASSERT_EQ(err.size(), 1u) << r.err;
  EXPECT_EQ(
      err[0].rfind("attxfer: another run is working on " + named + " (", 0), 0u)
      << err[0];
  EXPECT_TRUE(err[0].ends_with("); nothing was done.")) << err[0];
  EXPECT_EQ(folder.Log(), "");
  EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  EXPECT_EQ(folder.Files("c/BACKUP"), std::vector<std::string>{});
  for (const e2e::SpoolPair& pair : spool) {
    EXPECT_EQ(folder.Read("c/SPOOL/" + pair.name + ".d"), pair.data);
    EXPECT_EQ(folder.Read("c/SPOOL/" + pair.name + ".x"), pair.control);
  }
}

// Another run holds the spool or the backup folder; this run's
// configuration names that folder in another way.
TEST(LockTest, ASpoolOrBackupFolderInUseIsLeftAloneHoweverItIsNamed) {
  struct Case {
    const char* name;
    std::string config;
    std::string locked;  // below the temp folder
    std::map<std::string, std::string> env;
    std::string named;  // the folder the message names
  };
  const Case cases[] = {
      {"the spool",
       "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\n",
       "c/SPOOL",
       {},
       "C:\\SPOOL"},
      {"the spool in another case",
       "c:\\spool\\\r\nC:\\WORK\r\nC:\\BACKUP\r\n",
       "c/SPOOL",
       {},
       "c:\\spool\\"},
      {"the spool by another drive",
       "S:\\\r\nC:\\WORK\r\nC:\\BACKUP\r\n",
       "c/SPOOL",
       {{"ATTXFER_DRIVE_S", "c/SPOOL"}},
       "S:\\"},
      {"the spool through a link",
       "C:\\LINK\r\nC:\\WORK\r\nC:\\BACKUP\r\n",
       "c/SPOOL",
       {},
       "C:\\LINK"},
      {"the backup folder",
       "C:\\SPOOL\r\nC:\\WORK\r\nC:\\WORK\\..\\BACKUP\r\n",
       "c/BACKUP",
       {},
       "C:\\WORK\\..\\BACKUP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.StandardLayout();
    if (e2e::kLinks) {
      fs::create_directory_symlink("SPOOL", folder.path() / "c" / "LINK");
    } else if (c.config.find("LINK") != std::string::npos) {
      continue;
    }
    folder.Write("attxfer.cfg", c.config + "user@example.org\r\n");
    const std::vector<e2e::SpoolPair> spool = SmallSpool();
    e2e::WritePairs(folder, spool);
    e2e::HeldLock lock(folder.path() / c.locked);
    ASSERT_TRUE(lock.held());
    ExpectTouchedNothing(folder, folder.Run({}, c.env), spool, c.named);
  }
}

#ifndef _WIN32
// A process of the binary running in `folder`, not waited for.
pid_t Start(const std::vector<std::string>& argv, const fs::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    // LeakSanitizer (in the sanitized build) refuses to run under ptrace.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}
#endif

// Two real runs: the first slowed down by strace (every rename waits), the
// second started from another folder while the first works, on the same
// spool and then on the same backup folder.
TEST(LockTest, ASecondRunFromAnotherFolderWaitsForTheNextTurn) {
  ATTXFER_SKIP_ON_WINDOWS("needs strace to slow a run down");
#ifndef _WIN32
  if (!e2e::StraceWorks())
    GTEST_SKIP() << "needs strace (ptrace) to slow a run down";
  for (const bool share_backup : {false, true}) {
    SCOPED_TRACE(share_backup ? "the same backup folder" : "the same spool");
    TempFolder first;
    first.StandardLayout();
    std::vector<e2e::SpoolPair> spool;
    for (int i = 0; i < 2; ++i) {
      spool.push_back(e2e::PairWithAttachment("0AAAB" + std::to_string(i),
                                              "f.bin", 2000 + 100 * i, 70 + i));
    }
    e2e::WritePairs(first, spool);
    TempFolder second;
    second.StandardLayout();
    const std::vector<e2e::SpoolPair> other = {
        e2e::PairWithAttachment("0AAAC1", "g.bin", 1500, 80)};
    if (share_backup) {
      e2e::WritePairs(second, other);
      second.Write(
          "attxfer.cfg",
          "C:\\SPOOL\r\nC:\\WORK\r\nF:\\BACKUP\r\nuser@example.org\r\n");
    } else {
      second.Write(
          "attxfer.cfg",
          "F:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
    }
    const std::map<std::string, std::string> env = {
        {"ATTXFER_DRIVE_F", (first.path() / "c").string()}};

    const pid_t slow = Start(
        {"strace", "-f", "-o", "/dev/null", "-e",
         "trace=rename,renameat,renameat2", "-e",
         "inject=rename,renameat,renameat2:delay_enter=40000", ATTXFER_BINARY},
        first.path());
    // The first run holds its locks from before its log exists.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (first.Log().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const e2e::RunResult refused = second.Run({}, env);
    int status = 0;
    const bool still_running = waitpid(slow, &status, WNOHANG) == 0;
    waitpid(slow, &status, 0);
    ASSERT_TRUE(still_running)
        << "the first run ended before the second started";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExpectTouchedNothing(second, refused,
                         share_backup ? other : std::vector<e2e::SpoolPair>{},
                         share_backup ? "F:\\BACKUP" : "F:\\SPOOL");

    // Its turn comes once the first has finished.
    const e2e::RunResult later = second.Run({}, env);
    EXPECT_EQ(later.status, 0) << later.out << later.err;
    e2e::ExpectOriginalsKept(first, spool);
    e2e::ExpectDeliveredOnce(first, spool);
    if (share_backup) {
      e2e::ExpectOriginalsKept(
          second, other, "c/SPOOL",
          "../" + first.path().filename().string() + "/c/BACKUP");
      e2e::ExpectDeliveredOnce(second, other);
    }
  }
#endif
}

}  // namespace
