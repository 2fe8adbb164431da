// Whole runs in-process over a file system that fails on cue: the disk full
// from the N-th write on (for every write of the run), permission denied on
// one path, a file vanishing between the listing and the opening. Each run
// must end through the right branch, and no mail may be lost: every message
// is still in the spool byte for byte, or rebuilt and saved in the backup
// folder byte for byte (support/mail_promise.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "run/run_sequence.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/mail_promise.h"
#include "support/memory_file_system.h"

namespace {

using testing_support::BrokenPromises;
using testing_support::CapturingConsole;
using testing_support::FaultyFileSystem;
using testing_support::FixedClock;
using testing_support::FolderByName;
using testing_support::MapEnvironment;
using testing_support::MemoryFileSystem;
using testing_support::MessageWith;
using testing_support::PromiseOptions;
using testing_support::PseudoRandomBytes;
using testing_support::SpoolMessage;

constexpr char kNormalExit[] = "Finished running ATTXFER.  Normal exit.";

// Four messages: one attachment, two attachments, none, and one in a
// folder of its own type; every attachment's bytes are different.
std::vector<SpoolMessage> Spool() {
  std::vector<SpoolMessage> spool;
  spool.push_back(MessageWith(
      "0AAA01", "the file",
      {{"a.bin", "application/octet-stream", PseudoRandomBytes(3000, 1)}}));
  spool.push_back(MessageWith(
      "0AAA02", "two files",
      {{"photo.gif", "image/gif", PseudoRandomBytes(700, 2)},
       {"doc.pdf", "application/pdf", PseudoRandomBytes(5000, 3)}}));
  spool.push_back({"0AAA03",
                   "From: sender@example.org\nSubject: plain\n\nNo attachment.\n",
                   testing_support::ControlFile("0AAA03"),
                   {}});
  spool.push_back(MessageWith(
      "0AAA04", "a song",
      {{"song.mp3", "audio/mpeg", PseudoRandomBytes(1200, 4)}}));
  return spool;
}

// One run of the whole program over a spool in memory.
class FaultyRun {
 public:
  explicit FaultyRun(std::vector<SpoolMessage> spool)
      : spool_(std::move(spool)), faulty(memory) {
    memory.AddFile("attxfer.cfg",
                   "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
    memory.AddDirectory("c/spool");
    memory.AddDirectory("c/work");
    memory.AddDirectory("c/backup");
    for (const SpoolMessage& message : spool_) {
      memory.AddFile("c/spool/" + message.name + ".d", message.data);
      memory.AddFile("c/spool/" + message.name + ".x", message.control);
    }
    env.values["ATTXFER_DRIVE_C"] = "c";
  }

  // The run with the faults cued on `faulty`.
  int Run() { return RunOn(faulty); }
  // A later run on the same files, nothing failing.
  int Rerun() { return RunOn(memory); }

  bool OnScreen(const std::string& line) const {
    return std::find(console.screen.begin(), console.screen.end(), line) !=
           console.screen.end();
  }

  std::vector<std::string> Broken(const PromiseOptions& options = {}) const {
    return BrokenPromises(FolderByName(memory, "c/spool"),
                          FolderByName(memory, "c/backup"), spool_, options);
  }

  // Whether the message left the spool (it was rebuilt).
  bool LeftSpool(const std::string& name) const {
    return !memory.HasFile("c/spool/" + name + ".d");
  }

 private:
  int RunOn(dos::FileSystem& fs) {
    dos::Platform platform{fs, console, clock, env, "."};
    char program[] = "attxfer";
    char* argv[] = {program, nullptr};
    return run::Main(platform, 1, argv);
  }

  std::vector<SpoolMessage> spool_;

 public:
  MemoryFileSystem memory;
  FaultyFileSystem faulty;
  CapturingConsole console;
  FixedClock clock;
  MapEnvironment env;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(FaultTest, UndisturbedRunRebuildsEveryMessageWithAttachments) {
  FaultyRun run(Spool());
  EXPECT_EQ(0, run.Run()) << Joined(run.console.screen);
  EXPECT_TRUE(run.OnScreen(kNormalExit));
  EXPECT_EQ(std::vector<std::string>{}, run.Broken());
  EXPECT_EQ((std::vector<bool>{true, true, false, true}),
            (std::vector<bool>{run.LeftSpool("0AAA01"), run.LeftSpool("0AAA02"),
                               run.LeftSpool("0AAA03"), run.LeftSpool("0AAA04")}));
}

// The disk fills up after N writes and stays full, for every N from none
// to all the writes of an undisturbed run. Short of that the run ends
// through the unrecoverable branch (at the latest when the log is closed);
// with room for every write it ends normally. A run afterwards with room
// again finishes the work. No N may lose mail, nor leave a half-written
// file in the spool.
TEST(FaultTest, DiskFullFromEveryWriteOnLosesNoMail) {
  std::size_t writes = 0;
  {
    FaultyRun undisturbed(Spool());
    ASSERT_EQ(0, undisturbed.Run());
    writes = undisturbed.faulty.writes();
  }
  ASSERT_GT(writes, 10u);

  std::vector<std::string> problems;
  for (std::size_t n = 0; n <= writes; ++n) {
    const std::string at = "N=" + std::to_string(n) + ": ";
    FaultyRun run(Spool());
    run.faulty.DiskFullAfterWrites(n);
    const int status = run.Run();
    if (n < writes) {
      if (status != 1 || !run.OnScreen(" Unrecoverable error 61 ")) {
        problems.push_back(at + "status " + std::to_string(status) +
                           " without the unrecoverable error 61");
      }
    } else if (status != 0 || !run.OnScreen(kNormalExit)) {
      problems.push_back(at + "room for every write, yet status " +
                         std::to_string(status));
    }
    for (const std::string& broken : run.Broken()) problems.push_back(at + broken);

    // With room again, the next run finishes what this one left.
    if (run.Rerun() != 0) problems.push_back(at + "the rerun failed");
    for (const std::string& broken : run.Broken()) {
      problems.push_back(at + "after the rerun: " + broken);
    }
    for (const char* name : {"0AAA01", "0AAA02", "0AAA04"}) {
      if (!run.LeftSpool(name)) {
        problems.push_back(at + name + " not rebuilt by the rerun");
      }
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, problems);
}

// One fault, cued on the file system before the run.
struct FaultCase {
  const char* name;
  std::function<void(FaultyFileSystem&)> cue;
  int status;
  const char* screen_line;  // a line the screen must show; null for none
  // A command's message that shows the fault was met; null for none.
  const char* error_line;
  PromiseOptions promise;
};

const FaultCase kCases[] = {
    // Failures of files the run itself opens end it, before or while mail
    // is touched; the spool keeps everything it has not finished.
    {"run log cannot be created",
     [](FaultyFileSystem& fs) { fs.DenyOpen(".log"); }, 1, nullptr, nullptr,
     {}},
    {"run log's disk is full",
     [](FaultyFileSystem& fs) { fs.DiskFullFor(".log"); }, 1,
     " Unrecoverable error 61 ", nullptr, {}},
    {"temp.txt cannot be opened",
     [](FaultyFileSystem& fs) { fs.DenyOpen("work/temp.txt"); }, 1,
     " Unrecoverable error 70 ", nullptr, {}},
    {"temp.txt's disk is full",
     [](FaultyFileSystem& fs) { fs.DiskFullFor("work/temp.txt"); }, 1,
     " Unrecoverable error 61 ", nullptr, {}},
    {"mime.txt cannot be opened",
     [](FaultyFileSystem& fs) { fs.DenyOpen("work/mime.txt"); }, 1,
     " Unrecoverable error 70 ", nullptr, {}},
    {"work copy of a message cannot be read",
     [](FaultyFileSystem& fs) { fs.DenyOpen("work/0AAA02.d"); }, 1,
     " Unrecoverable error 70 ", "Access denied", {}},

    // Failed commands are not noticed: the run goes on and ends normally,
    // and what a command did not do must never cost a message.
    {"a spool message cannot be read",
     [](FaultyFileSystem& fs) { fs.DenyOpen("spool/0AAA02.d"); }, 0,
     kNormalExit, "Access denied", {}},
    {"the backup copy cannot be created",
     [](FaultyFileSystem& fs) { fs.DenyOpen("backup/.attxfer-"); }, 0,
     kNormalExit, "Access denied", {}},
    {"the backup folder's disk is full",
     [](FaultyFileSystem& fs) { fs.DiskFullFor("c/backup/"); }, 0, kNormalExit,
     "Insufficient disk space", {}},
    {"the rebuilt pair cannot be copied into the spool",
     [](FaultyFileSystem& fs) { fs.DenyOpen("spool/.attxfer-"); }, 0,
     kNormalExit, "Access denied", {}},
    {"the spool's disk is full",
     [](FaultyFileSystem& fs) { fs.DiskFullFor("c/spool/"); }, 0, kNormalExit,
     "Insufficient disk space", {}},
    {"the encoder's output cannot be written",
     [](FaultyFileSystem& fs) { fs.DiskFullFor(".001"); }, 0,
     "ERROR: The 'a.001' file is missing.", "Insufficient disk space",
     {{}, /*note_accounts_for_attachment=*/true}},

    // Files vanishing between a listing and the opening.
    {"a spool data file vanishes after the listing",
     [](FaultyFileSystem& fs) { fs.VanishBeforeOpen("spool/0AAA02.d", 1); }, 0,
     kNormalExit, "File not found", {{"0AAA02.D"}, false}},
    {"a spool control file vanishes after the listing",
     [](FaultyFileSystem& fs) { fs.VanishBeforeOpen("spool/0AAA02.x", 1); }, 0,
     "ERROR: The '0AAA02.x' file is missing.", "File not found",
     {{"0AAA02.X"}, false}},
    {"the work copy of a control file vanishes",
     [](FaultyFileSystem& fs) { fs.VanishBeforeOpen("work/0AAA02.x", 1); }, 0,
     "ERROR: The '0AAA02.x' file is missing.", nullptr, {}},
    {"the work copy of a message vanishes before the scan",
     [](FaultyFileSystem& fs) { fs.VanishBeforeOpen("work/0AAA01.d", 1); }, 1,
     " Unrecoverable error 53 ", nullptr, {}},
    {"the decoder's input vanishes",
     [](FaultyFileSystem& fs) { fs.VanishBeforeOpen("work/mime.txt", 1); }, 0,
     kNormalExit, "File not found", {}},
    {"a decoded attachment vanishes before the encoder reads it",
     [](FaultyFileSystem& fs) { fs.VanishBeforeOpen("work/a.bin", 1); }, 0,
     "ERROR: The 'a.001' file is missing.", nullptr,
     {{}, /*note_accounts_for_attachment=*/true}},
};

TEST(FaultTest, EachFaultEndsThroughItsBranchAndLosesNoMail) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    FaultyRun run(Spool());
    c.cue(run.faulty);
    EXPECT_EQ(c.status, run.Run()) << Joined(run.console.screen)
                                   << Joined(run.console.errors);
    if (c.screen_line != nullptr) {
      EXPECT_TRUE(run.OnScreen(c.screen_line))
          << c.screen_line << "\n" << Joined(run.console.screen);
    }
    if (c.error_line != nullptr) {
      EXPECT_NE(std::find(run.console.errors.begin(), run.console.errors.end(),
                          std::string(c.error_line)),
                run.console.errors.end())
          << c.error_line << "\n" << Joined(run.console.errors);
    }
    EXPECT_EQ(std::vector<std::string>{}, run.Broken(c.promise));
  }
}

}  // namespace
