// A run's open files and memory stay bounded however much mail waits: a
// backlog of hundreds of messages, more than the memory that holds work
// files takes, converts under a low open-file limit, and so does the next
// run over the rebuilt messages it left; the run never holds a quarter of
// its open files; and a message of 20,000 parts converts under a limit on
// the address space, with the mail behind it; and a backlog of 20,000
// messages peaks at what a run of a few hundred holds, give or take the
// few hundred bytes a message's records take.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <malloc.h>
#endif

#include <cstdio>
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

#ifdef ATTXFER_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// 300 messages of about 130 KiB each (40 MiB): more work copies than memory
// holds (16 MiB) or the host keeps open, so most of them leave memory.
std::vector<SpoolPair> Backlog() {
  std::vector<SpoolPair> pairs;
  for (int i = 0; i < 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "0B%04d", i);
    pairs.push_back(
        e2e::PairWithAttachment(name, "f" + std::to_string(i) + ".bin",
                                100 * 1000, static_cast<unsigned>(i)));
  }
  return pairs;
}

// attxfer under prlimit (util-linux), optionally under strace too. Windows
// has neither, and no open-file limit a run could meet (a process may hold
// millions of handles): there the run goes without one.
e2e::RunResult RunLimited(const TempFolder& folder, const std::string& limit,
                          const std::vector<std::string>& tracer = {}) {
#ifdef _WIN32
  (void)limit;
  (void)tracer;
  return folder.Run();
#endif
  std::vector<std::string> argv = {"prlimit", limit, "--"};
  argv.insert(argv.end(), tracer.begin(), tracer.end());
  argv.push_back(ATTXFER_BINARY);
  return testing_support::RunProgram(
      argv, folder.path(),
      {{"ATTXFER_DRIVE_C", "c"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

// The highest descriptor any call in an strace -f trace returned: the
// kernel gives the lowest free one, so this is one less than the most files
// the process had open at once.
int HighestDescriptor(const std::string& trace) {
  int highest = -1;
  for (const std::string& line : e2e::SplitLines(trace, false)) {
    const std::size_t equals = line.rfind(") = ");
    if (equals == std::string::npos) continue;
    if (line.find("fcntl(") != std::string::npos &&
        line.find("F_DUPFD") == std::string::npos) {
      continue;  // other fcntl calls return flags
    }
    highest = std::max(highest, std::atoi(line.c_str() + equals + 4));
  }
  return highest;
}

TEST(BoundedResourcesTest, ABacklogConvertsUnderALowOpenFileLimitRunAfterRun) {
  TempFolder folder;
  folder.StandardLayout();
  const std::vector<SpoolPair> backlog = Backlog();
  e2e::WritePairs(folder, backlog);
  // 64 open files: the process's own few, and a handful per kept file.
  const e2e::RunResult first = RunLimited(folder, "--nofile=64");
  ASSERT_EQ(first.status, 0) << first.err;
  e2e::ExpectOriginalsKept(folder, backlog);
  e2e::ExpectDeliveredOnce(folder, backlog);
  for (const SpoolPair& pair : backlog) {
    EXPECT_FALSE(folder.Exists("c/SPOOL/" + pair.name + ".d")) << pair.name;
  }
  // The next run takes the 300 rebuilt messages in (they have nothing to
  // rebuild) under the same limit.
  const e2e::RunResult second = RunLimited(folder, "--nofile=64");
  EXPECT_EQ(second.status, 0) << second.err;
  e2e::ExpectDeliveredOnce(folder, backlog);
}

TEST(BoundedResourcesTest, ARunNeverHoldsAQuarterOfItsOpenFiles) {
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  TempFolder folder;
  folder.StandardLayout();
  const std::vector<SpoolPair> backlog = Backlog();
  e2e::WritePairs(folder, backlog);
  const e2e::RunResult r = RunLimited(
      folder, "--nofile=1024",
      {"strace", "-f", "-qq", "-o", "trace.txt", "-e",
       "trace=open,openat,dup,dup2,dup3,fcntl,pipe2,eventfd2,memfd_create"});
  ASSERT_EQ(r.status, 0) << r.err;
  e2e::ExpectDeliveredOnce(folder, backlog);
  const int highest = HighestDescriptor(folder.Read("trace.txt"));
  EXPECT_GT(highest, 2);  // the trace was read
  EXPECT_LT(highest + 1, 1024 / 4);
}

// One message of `parts` tiny base64 attachments (about 110 bytes each).
[[maybe_unused]] SpoolPair ManyParts(const std::string& name, int parts) {
  SpoolPair pair;
  pair.name = name;
  pair.control = "U uucp gateway\nF D.many\nI D.many\nC rmail user\n";
  pair.data =
      "From: sender@example.com\nTo: user@example.org\nSubject: parts\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"BB\"\n\n"
      "--BB\nContent-Type: text/plain\n\nmany parts\n";
  for (int i = 0; i < parts; ++i) {
    pair.data += "--BB\nContent-Type: application/octet-stream; name=\"p" +
                 std::to_string(i) +
                 ".bin\"\nContent-Transfer-Encoding: base64\n\naGVsbG8K\n";
  }
  pair.data += "--BB--\n";
  return pair;
}

[[maybe_unused]] std::size_t NewMessages(const TempFolder& folder) {
  std::size_t count = 0;
  for (const std::string& file : folder.Files("c/SPOOL")) {
    if (file.starts_with("0C") && file.ends_with(".d")) ++count;
  }
  return count;
}

TEST(BoundedResourcesTest, TwentyThousandPartsConvertUnderAnAddressSpaceLimit) {
  ATTXFER_SKIP_ON_WINDOWS(
      "prlimit is Linux's, and wine takes many minutes for 40,000 new files "
      "in one folder");
  if (kSanitized) {
    GTEST_SKIP() << "a sanitized binary reserves far more address space "
                    "than the program";
  }
  TempFolder folder;
  folder.StandardLayout();
  const std::vector<SpoolPair> spool = {
      ManyParts("0AAAA1", 20000),
      e2e::PairWithAttachment("0AAAA2", "after.bin", 3000, 9)};
  e2e::WritePairs(folder, spool);
  // ulimit -v 100000 (KiB), as a cron job may run with.
  const e2e::RunResult r = RunLimited(folder, "--as=102400000");
  ASSERT_EQ(r.status, 0) << r.err;
  e2e::ExpectOriginalsKept(folder, spool);
  EXPECT_FALSE(folder.Exists("c/SPOOL/0AAAA1.d"));
  EXPECT_FALSE(folder.Exists("c/SPOOL/0AAAA2.d"));
  EXPECT_EQ(NewMessages(folder), 20001u);
  EXPECT_TRUE(e2e::LogLinesWith(folder, "error 7").empty());
}

// Message `i` of the large backlog: one attachment of 3000 bytes, as the
// benchmark's smaller ones.
SpoolPair BacklogMessage(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "0%05d", i);
  return e2e::PairWithAttachment(name, "f" + std::to_string(i) + ".bin", 3000,
                                 static_cast<unsigned>(i));
}

// Every message of a spool is taken in, then scanned, then rebuilt, so what
// the run keeps of a message lives from its intake to its rebuild: its work
// copies, what the scan made of it, its table entry, its names in the
// folders, and the records of the copies made of it. At about 5 KiB a
// message, 20,000 of them peaked at 105 MiB.
TEST(BoundedResourcesTest, TwentyThousandMessagesPeakUnder64MiB) {
  ATTXFER_SKIP_ON_WINDOWS(
      "wine takes many minutes for 40,000 new files in one folder");
  if (kSanitized) {
    GTEST_SKIP() << "a sanitized binary holds much more than the program";
  }
  constexpr int kMessages = 20000;
  TempFolder folder;
  folder.StandardLayout();
  for (int i = 0; i < kMessages; ++i) {
    e2e::WritePairs(folder, {BacklogMessage(i)});
  }
#ifdef __GLIBC__
  // The run's peak counts what this process held when it forked.
  malloc_trim(0);
#endif
  const e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(r.peak_kib, 64 * 1024) << "peak memory in KiB";
  EXPECT_EQ(NewMessages(folder), static_cast<std::size_t>(kMessages));
  EXPECT_TRUE(e2e::LogLinesWith(folder, "error ").empty());
  // The first and the last message as samples of the rest, each
  // delivered once and in the backup folder as it arrived.
  const std::vector<SpoolPair> samples = {BacklogMessage(0),
                                          BacklogMessage(kMessages - 1)};
  e2e::ExpectOriginalsKept(folder, samples);
  for (const SpoolPair& pair : samples) {
    EXPECT_FALSE(folder.Exists("c/SPOOL/" + pair.name + ".d")) << pair.name;
  }
  std::vector<std::vector<std::string>> rebuilt(samples.size());
  for (const std::string& file : folder.Files("c/SPOOL")) {
    if (!file.starts_with("0C") || !file.ends_with(".d")) continue;
    const std::string bytes = folder.Read("c/SPOOL/" + file);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const std::string text =
          "the file f" + std::to_string(std::stoi(samples[i].name.substr(1))) +
          ".bin.";
      if (bytes.find(text) != std::string::npos) rebuilt[i].push_back(bytes);
    }
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(rebuilt[i].size(), 1u) << samples[i].name;
    EXPECT_EQ(e2e::DecodedBlocks(rebuilt[i].front()), samples[i].attachments)
        << samples[i].name;
  }
}

}  // namespace
