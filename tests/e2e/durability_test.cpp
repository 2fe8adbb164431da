// What reaches the kernel, watched with strace: every original leaves the
// spool only after a flush of the disk that began once its new messages and
// its backup copy had their names; and a run killed at any rename or
// removal leaves nothing for good that the next run does not put right: no
// temporary file, no half pair, no lone original.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SpoolPair;
using e2e::TempFolder;

std::vector<SpoolPair> Spool() {
  const std::string photo = testing_support::RandomBytes(900, 2);
  const std::string doc = testing_support::RandomBytes(5000, 3);
  return {e2e::PairWithAttachment("0AB001", "a.bin", 3000, 1),
          {"0AB002",
           testing_support::MimeMessage("two", "Two files.\n",
                                        {{"photo.gif", "image/gif", photo},
                                         {"doc.pdf", "application/pdf", doc}}),
           testing_support::ControlFile("0AB002"),
           {photo, doc}},
          e2e::PairWithAttachment("0AB003", "b.png", 1200, 4),
          e2e::PlainPair("0AB004")};
}

// The environment of a traced run: LeakSanitizer (in the sanitized build)
// refuses to run under ptrace and would fail the run at its end.
const std::map<std::string, std::string> kTracedEnv = {
    {"ATTXFER_DRIVE_C", "c"}, {"ASAN_OPTIONS", "detect_leaks=0"}};

void WriteSpool(const TempFolder& folder, const std::vector<SpoolPair>& spool) {
  folder.StandardLayout();
  e2e::WritePairs(folder, spool);
}

// One system call of a trace written by strace -f.
struct Call {
  std::string pid;
  std::string name;    // "rename", "syncfs", ...
  std::string args;    // as printed
  bool starts = true;  // the call begins here (it may end later)
  bool ends = true;    // the call ends here (it may have begun earlier)
};

std::vector<Call> ReadTrace(const std::string& text) {
  std::vector<Call> calls;
  for (const std::string& line : e2e::SplitLines(text, false)) {
    Call call;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    call.pid = line.substr(0, blank);
    std::string rest = line.substr(blank + 1);
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (rest.rfind("<... ", 0) == 0) {
      const std::size_t end = rest.find(' ', 5);
      call.name = rest.substr(5, end - 5);
      call.starts = false;
    } else {
      const std::size_t paren = rest.find('(');
      if (paren == std::string::npos) continue;
      call.name = rest.substr(0, paren);
      call.args = rest.substr(paren);
      call.ends = rest.find("<unfinished ...>") == std::string::npos;
    }
    calls.push_back(call);
  }
  return calls;
}

// Every original's removal is preceded by a whole syncfs that began after
// the last name of its backup (the last of its replacements to take one:
// its new pairs are copied into the spool before it is backed up).
TEST(DurabilityTest, EveryOriginalLeavesOnlyAfterAFlushOfItsReplacements) {
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  TempFolder folder;
  const std::vector<SpoolPair> spool = Spool();
  WriteSpool(folder, spool);
  const e2e::RunResult r = testing_support::RunProgram(
      {"strace", "-f", "-qq", "-o", "trace.txt", "-e",
       "trace=syncfs,rename,renameat,renameat2,unlink,unlinkat",
       ATTXFER_BINARY},
      folder.path(), kTracedEnv);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Call> calls = ReadTrace(folder.Read("trace.txt"));
  int removed = 0;
  for (const SpoolPair& message : spool) {
    if (message.attachments.empty()) continue;
    SCOPED_TRACE(message.name);
    std::optional<std::size_t> backed_up;
    std::optional<std::size_t> removal;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Call& call = calls[i];
      if (call.name.rfind("rename", 0) == 0 &&
          call.args.find("\"c/BACKUP/" + message.name + ".x\")") !=
              std::string::npos) {
        backed_up = i;
      }
      if (call.name.rfind("unlink", 0) == 0 && !removal &&
          call.args.find("\"c/SPOOL/" + message.name + ".") !=
              std::string::npos) {
        removal = i;
      }
    }
    ASSERT_TRUE(backed_up.has_value());
    ASSERT_TRUE(removal.has_value());
    EXPECT_LT(*backed_up, *removal);
    bool flushed = false;
    for (std::size_t i = *backed_up + 1; i < *removal && !flushed; ++i) {
      if (calls[i].name != "syncfs" || !calls[i].starts) continue;
      if (calls[i].ends) {
        flushed = true;
        break;
      }
      for (std::size_t j = i + 1; j < *removal; ++j) {
        if (calls[j].name == "syncfs" && !calls[j].starts &&
            calls[j].pid == calls[i].pid) {
          flushed = true;
          break;
        }
      }
    }
    EXPECT_TRUE(flushed)
        << "no finished flush between the backup and the removal";
    ++removed;
  }
  EXPECT_EQ(removed, 3);
}

// After a run killed at its n-th rename (or removal), for every n the run
// reaches, the next run leaves no temporary file in the three folders, no
// half new pair and no lone original in the spool, and no mail lost: every
// original is in the spool or the backup byte for byte, and one that left
// the spool has each of its attachments delivered exactly once.
void KillAtEvery(const std::string& syscall) {
  const std::vector<SpoolPair> spool = Spool();
  int killed = 0;
  for (int n = 1; n < 200; ++n) {
    SCOPED_TRACE(syscall + " " + std::to_string(n));
    TempFolder folder;
    WriteSpool(folder, spool);
    const e2e::RunResult first = testing_support::RunProgram(
        {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
         "-e",
         "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(n),
         ATTXFER_BINARY},
        folder.path(), kTracedEnv);
    if (first.status == 0) break;                   // fewer than n such calls
    ASSERT_EQ(first.status, 128 + 9) << first.err;  // SIGKILL
    ++killed;
    const e2e::RunResult second = folder.Run({}, {{"ATTXFER_DRIVE_C", "c"}});
    ASSERT_EQ(second.status, 0) << second.err;
    for (const char* dir : {"c/SPOOL", "c/WORK", "c/BACKUP"}) {
      for (const std::string& name : folder.Files(dir)) {
        EXPECT_NE(name.rfind(".attxfer-", 0), 0u) << dir << "/" << name;
      }
    }
    const std::vector<std::string> names = folder.Files("c/SPOOL");
    const std::set<std::string> present(names.begin(), names.end());
    for (const std::string& name : names) {
      if (name.size() != 8 || name[6] != '.') continue;
      const std::string partner =
          name.substr(0, 7) + (name[7] == 'd' ? "x" : "d");
      EXPECT_TRUE(present.count(partner) != 0) << "half a pair: " << name;
    }
    e2e::ExpectOriginalsKept(folder, spool);
    e2e::ExpectDeliveredOnce(folder, spool);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(killed, 5);
}

TEST(DurabilityTest, AKillAtAnyRenameIsPutRightByTheNextRun) {
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  KillAtEvery("rename");
}

TEST(DurabilityTest, AKillAtAnyRemovalIsPutRightByTheNextRun) {
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  KillAtEvery("unlink");
}

}  // namespace
