// Whole runs on mail longer than the classic design could count or hold:
// every count is wide enough for any message the program can read, and the
// table dump shows the wider number in its usual format; lines of any
// length are read, decoded and copied in pieces, so memory stays flat, and
// a message that cannot be handled within the bound stays in the spool.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;

// 70,000 text lines before the attachment: the classic 16-bit count wrapped,
// and its later saturating form cut the text part at 32,765 lines without a
// word.
TEST(LongMailTest, TextPartBeyondA16BitCountComesOutWhole) {
  TempFolder folder;
  folder.StandardLayout();
  std::string text;
  for (int i = 1; i <= 70000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string payload = testing_support::RandomBytes(2000, 11);
  e2e::SpoolPair pair{
      "0AAAA1",
      testing_support::MimeMessage(
          "long", text, {{"data.bin", "application/octet-stream", payload}}),
      testing_support::ControlFile("0AAAA1"),
      {payload}};
  e2e::WritePairs(folder, {pair});

  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, {pair});
  e2e::ExpectDeliveredOnce(folder, {pair});

  // TextLines is the marker line's number less two.
  const std::vector<std::string> lines = SplitLines(pair.data, false);
  std::size_t marker = 0;
  while (lines[marker].rfind("Content-Type: application/", 0) != 0) ++marker;
  const std::string text_lines = std::to_string(marker + 1 - 2);
  EXPECT_EQ(e2e::LogLinesWith(folder, " '0AAAA1  ' "),
            std::vector<std::string>{
                " '0AAAA1  ' 'data    ' 'bin' 'binary' ' 1 ' ' " + text_lines +
                " ' 'data.bin                                          '"});

  const std::vector<std::string> rebuilt =
      SplitLines(folder.Read("c/SPOOL/0C01AA.d"), false);
  std::size_t at = 0;
  for (int i = 1; i <= 70000; ++i) {
    const std::string want = "line " + std::to_string(i);
    while (at < rebuilt.size() && rebuilt[at] != want) ++at;
    ASSERT_LT(at, rebuilt.size()) << "the rebuilt message lacks " << want;
  }
}

// Runs the binary in `folder` with only PATH in its environment; returns
// its exit status and its peak resident memory in KiB (on Windows its peak
// working set, or -1 where the host cannot tell).
#ifdef _WIN32
std::pair<int, long> RunMeasured(const TempFolder& folder) {
  const e2e::RunResult r = folder.Run();
  return {r.status, r.peak_kib};
}
#else
std::pair<int, long> RunMeasured(const TempFolder& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    const char* path = std::getenv("PATH");
    std::string path_variable =
        std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    char* const argv[] = {const_cast<char*>(ATTXFER_BINARY), nullptr};
    char* const envp[] = {path_variable.data(), nullptr};
    execve(ATTXFER_BINARY, argv, envp);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          usage.ru_maxrss};
}
#endif

// The spool of the long-line test, made the same way each time it is asked
// for (so the test can let go of its tens of megabytes while the run is
// measured).
struct LongSpool {
  std::vector<e2e::SpoolPair> pairs;
  std::string huge_line;
};

LongSpool MakeLongSpool() {
  LongSpool spool;
  std::string& huge_line = spool.huge_line;
  huge_line.reserve(10 << 20);
  while (huge_line.size() < (10u << 20)) huge_line += "a long line of text, ";
  // An attachment that is one base64 line, the message's last, unended.
  const std::string big = testing_support::RandomBytes(36 << 20, 12);
  std::string one_line = testing_support::Base64(big);
  std::erase(one_line, '\n');
  std::string data = testing_support::MimeMessage("one line", "Hello.\n", {});
  data.resize(data.rfind("--------------0123456789ABCDEF--"));
  data +=
      "--------------0123456789ABCDEF\nContent-Type: application/octet-stream; "
      "name=\"big.bin\"\nContent-Transfer-Encoding: base64\n\n" +
      one_line;
  spool.pairs.push_back(
      {"0AAAA1", data, testing_support::ControlFile("0AAAA1"), {big}});
  // A text attachment holding a 10 MB line, copied through whole.
  const std::string small = testing_support::RandomBytes(500, 13);
  spool.pairs.push_back(
      {"0AAAA2",
       testing_support::MimeMessage(
           "text", "Two files.\n",
           {{"a.bin", "application/octet-stream", small},
            {"log.txt", "text/plain", "first\n" + huge_line + "\nlast\n"}}),
       testing_support::ControlFile("0AAAA2"),
       {small}});
  // A 10 MB line before the first attachment: the rebuild would hold it.
  const std::string kept = testing_support::RandomBytes(600, 14);
  spool.pairs.push_back({"0AAAA3",
                         testing_support::MimeMessage(
                             "long text", huge_line + "\n",
                             {{"c.bin", "application/octet-stream", kept}}),
                         testing_support::ControlFile("0AAAA3"),
                         {kept}});
  // A control file no UUCP writes.
  const std::string control_kept = testing_support::RandomBytes(700, 15);
  spool.pairs.push_back(
      {"0AAAA4",
       testing_support::MimeMessage(
           "long control", "Hi.\n",
           {{"d.bin", "application/octet-stream", control_kept}}),
       testing_support::ControlFile("0AAAA4") + std::string(2 << 20, 'C') +
           "\n",
       {control_kept}});
  spool.pairs.push_back(e2e::PairWithAttachment("0AAAA5", "e.bin", 800, 16));
  return spool;
}

// A 48 MB base64 line without a line end took about four times its size
// in memory, so under a memory limit every run failed with error 7 and no
// other mail was rebuilt either.
TEST(LongMailTest, AnyLineLengthKeepsMemoryFlat) {
  TempFolder folder;
  folder.StandardLayout();
  e2e::WritePairs(folder, MakeLongSpool().pairs);
#ifdef __GLIBC__
  // The run's peak counts what this process held when it forked: the
  // spool's megabytes go back to the system first.
  malloc_trim(0);
#endif
  const auto [status, peak_kib] = RunMeasured(folder);
  ASSERT_EQ(status, 0);
  const LongSpool spool = MakeLongSpool();
  e2e::ExpectOriginalsKept(folder, spool.pairs);
  e2e::ExpectDeliveredOnce(folder, spool.pairs);
  for (const char* name : {"0AAAA1", "0AAAA2", "0AAAA5"}) {
    EXPECT_FALSE(folder.Exists(std::string("c/SPOOL/") + name + ".d")) << name;
  }
  EXPECT_EQ(folder.Read("c/SPOOL/0AAAA3.d"), spool.pairs[2].data);
  EXPECT_EQ(folder.Read("c/SPOOL/0AAAA4.x"), spool.pairs[3].control);
  EXPECT_EQ(
      e2e::LogLinesWith(folder, " so it is skipped: "),
      std::vector<std::string>{
          " Message file 'C:\\WORK\\0AAAA3.d' has more text before its first "
          "attachment than a run holds (8 MiB), so it is skipped: del "
          "C:\\WORK\\0AAAA3.?"});
  EXPECT_EQ(e2e::LogLinesWith(folder, " KiB, so message "),
            std::vector<std::string>{
                " Control file 'C:\\WORK\\0AAAA4.x' is larger than 64 KiB, so "
                "message "
                "0AAAA4 stays in the incoming directory as it arrived."});
  // The text attachment's long line arrived whole.
  bool found = false;
  for (const std::string& file : folder.Files("c/SPOOL")) {
    if (file.ends_with(".d") &&
        folder.Read("c/SPOOL/" + file).find("\n" + spool.huge_line + "\n") !=
            std::string::npos) {
      found = true;
    }
  }
  EXPECT_TRUE(found)
      << "no rebuilt message holds the text attachment's long line";
#ifdef _WIN32
  if (peak_kib <= 0) {
    GTEST_SKIP() << "peak memory not checked: the host did not tell it";
  }
#endif
#ifdef ATTXFER_SANITIZED
  GTEST_SKIP() << "peak memory " << peak_kib / 1024
               << " MiB not checked: a sanitized binary holds much more than "
                  "the program";
#else
  EXPECT_LT(peak_kib, 32 * 1024) << "peak memory in KiB";
#endif
}

}  // namespace
