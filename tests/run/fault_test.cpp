// Whole runs in-process over a file system that fails on cue: the disk full
// from the N-th write on (for every write of the run), permission denied on
// one path, a file vanishing between the listing and the opening. Each run
// must end through the right branch, and no mail may be lost: every message
// is still in the spool byte for byte, or rebuilt and saved in the backup
// folder byte for byte (support/mail_promise.h). Every test runs on the
// stack a run uses (the work files held in memory) and on the plain one
// (every work file on the disk), where the faults of work files are met
// too.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/storage/forwarding_file_system.h"
#include "dos/storage/run_storage.h"
#include "rebuild/run_journal.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/mail_data.h"
#include "support/mail_promise.h"
#include "support/memory_file_system.h"
#include "support/whole_run.h"

namespace dos {
// The stacks by name in the tests' report.
void PrintTo(StorageKind kind, std::ostream* out) {
  *out << (kind == StorageKind::kPlain ? "the plain stack" : "the run's stack");
}
}  // namespace dos

namespace {

using dos::StorageKind;
using testing_support::BrokenPromises;
using testing_support::FaultyFileSystem;
using testing_support::FolderByName;
using testing_support::MemoryFileSystem;
using testing_support::MessageWith;
using testing_support::PromiseOptions;
using testing_support::RandomBytes;
using testing_support::SpoolMessage;

constexpr char kNormalExit[] = "Finished running ATTXFER.  Normal exit.";
const std::string kJournal = dos::UpperAsciiCopy(rebuild::journal::kFileName);
// Either exit (the normal one with status 0 or 3), for a fault whose
// effects the run meets only later.
constexpr int kEither = -1;

// Four messages: one attachment, two attachments, none, and one in a
// folder of its own type; every attachment's bytes are different.
std::vector<SpoolMessage> Spool() {
  std::vector<SpoolMessage> spool;
  spool.push_back(MessageWith(
      "0AAA01", "the file",
      {{"a.bin", "application/octet-stream", RandomBytes(3000, 1)}}));
  spool.push_back(
      MessageWith("0AAA02", "two files",
                  {{"photo.gif", "image/gif", RandomBytes(700, 2)},
                   {"doc.pdf", "application/pdf", RandomBytes(5000, 3)}}));
  spool.push_back(
      {"0AAA03",
       "From: sender@example.org\nSubject: plain\n\nNo attachment.\n",
       testing_support::ControlFile("0AAA03"),
       {},
       ""});
  spool.push_back(MessageWith(
      "0AAA04", "a song", {{"song.mp3", "audio/mpeg", RandomBytes(1200, 4)}}));
  return spool;
}

// Files that commands write go under a temporary name and are renamed into
// place, so a cue on the final name never meets their writes; this cue
// fails the rename instead (permission denied), as when the target folder
// refuses the new name.
class RenameRefusingFileSystem : public dos::ForwardingFileSystem {
 public:
  explicit RenameRefusingFileSystem(dos::FileSystem& inner)
      : ForwardingFileSystem(inner) {}

  // Renames onto a path that ends with `tail` (ASCII case ignored) throw 70:
  // every one, or (with `nth`, 1-based) only the nth of them. A Replace is
  // such a rename too.
  void RefuseRenameOnto(std::string tail, int nth = 0) {
    refused_.push_back({std::move(tail), nth});
  }

  void Rename(const std::string& from, const std::string& to) override {
    CheckRename(to);
    inner().Rename(from, to);
  }
  void Replace(const std::string& temp, const std::string& path) override {
    CheckRename(path);
    inner().Replace(temp, path);
  }

 private:
  void CheckRename(const std::string& to) {
    for (Refusal& refusal : refused_) {
      if (!EndsWithIgnoringCase(to, refusal.tail)) continue;
      ++refusal.seen;
      if (refusal.nth == 0 || refusal.nth == refusal.seen) {
        throw dos::DosError(dos::kPermissionDenied,
                            "rename onto " + to + " (cued)");
      }
    }
  }
  static bool EndsWithIgnoringCase(const std::string& text,
                                   const std::string& tail) {
    return tail.size() <= text.size() &&
           dos::EqualsIgnoreCase(
               std::string_view(text).substr(text.size() - tail.size()), tail);
  }

  struct Refusal {
    std::string tail;
    int nth;
    int seen = 0;
  };
  std::vector<Refusal> refused_;
};

// One run of the whole program over a spool in memory, on the stack of
// `kind` over the faults (the folder listings kept above them, as a run
// keeps the host's).
class FaultyRun {
 public:
  FaultyRun(std::vector<SpoolMessage> spool, StorageKind kind)
      : spool_(std::move(spool)), kind_(kind), faulty(memory), renames(faulty) {
    memory.GiveStamps();
    testing_support::PutStandardSpool(memory, spool_);
  }

  // The run with the faults cued on `faulty` and `renames`.
  int Run() { return run_.Run(renames, kind_); }
  // A later run on the same files, nothing failing.
  int Rerun() { return run_.Run(memory, kind_); }

  bool OnScreen(const std::string& line) const {
    const std::vector<std::string>& screen = run_.console.screen;
    return std::find(screen.begin(), screen.end(), line) != screen.end();
  }

  bool OnScreenStartingWith(const std::string& start) const {
    return std::any_of(
        run_.console.screen.begin(), run_.console.screen.end(),
        [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
  const std::vector<std::string>& screen() const { return run_.console.screen; }
  const std::vector<std::string>& errors() const { return run_.console.errors; }
  const std::vector<std::string>& messages() const {
    return run_.console.messages;
  }

  std::vector<std::string> Broken(const PromiseOptions& options = {}) const {
    return BrokenPromises(FolderByName(memory, "c/spool"),
                          FolderByName(memory, "c/backup"), spool_, options);
  }

  // What the work folder holds, but the run journal, which a run that left
  // something half done keeps for the next (JournalKept).
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FolderByName(memory, "c/work")) {
      if (name != kJournal) names.push_back(name);
    }
    return names;
  }
  bool JournalKept() const {
    return FolderByName(memory, "c/work").count(kJournal) != 0;
  }
  // Where an attachment reached the spool other than once.
  std::vector<std::string> NotOnce() const {
    return testing_support::NotDeliveredOnce(FolderByName(memory, "c/spool"),
                                             spool_);
  }

  // The run log (the clock stands on 28 September, 14:05).
  std::string Log() const { return memory.FileBytes("09281405.log"); }

  // Whether the message left the spool (it was rebuilt).
  bool LeftSpool(const std::string& name) const {
    return !memory.HasFile("c/spool/" + name + ".d");
  }

 private:
  std::vector<SpoolMessage> spool_;
  StorageKind kind_;
  testing_support::WholeRun run_;

 public:
  MemoryFileSystem memory;
  FaultyFileSystem faulty;
  RenameRefusingFileSystem renames;
};

class FaultTest : public ::testing::TestWithParam<StorageKind> {};

INSTANTIATE_TEST_SUITE_P(Stacks, FaultTest,
                         ::testing::Values(StorageKind::kHeldWorkFiles,
                                           StorageKind::kPlain),
                         [](const auto& info) {
                           return info.param == StorageKind::kPlain
                                      ? "Plain"
                                      : "HeldWorkFiles";
                         });

// The last lines of a screen or message record, for failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  constexpr std::size_t kShown = 12;
  std::string text;
  const std::size_t from = lines.size() > kShown ? lines.size() - kShown : 0;
  for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

TEST_P(FaultTest, UndisturbedRunRebuildsEveryMessageWithAttachments) {
  FaultyRun run(Spool(), GetParam());
  EXPECT_EQ(0, run.Run()) << Joined(run.screen());
  EXPECT_TRUE(run.OnScreen(kNormalExit));
  EXPECT_EQ(std::vector<std::string>{}, run.Broken());
  EXPECT_EQ(
      (std::vector<bool>{true, true, false, true}),
      (std::vector<bool>{run.LeftSpool("0AAA01"), run.LeftSpool("0AAA02"),
                         run.LeftSpool("0AAA03"), run.LeftSpool("0AAA04")}));
}

// Mail that arrived with CR LF line ends (or a lone CR) is converted in the
// work folder for the scan and the rebuild; the backup must still hold it
// as it arrived.
TEST_P(FaultTest, BackupHoldsOriginalsWhateverTheirLineEnds) {
  std::vector<SpoolMessage> spool = Spool();
  spool[0].data = testing_support::CrLf(spool[0].data);
  // A lone CR ends a line for the scan: the text after it stays whole.
  spool[3].data.insert(spool[3].data.find("please"), "a lone\rCR\n");
  spool[3].text = "CR\nplease find a song.\n\n";
  FaultyRun run(spool, GetParam());
  EXPECT_EQ(0, run.Run()) << Joined(run.screen());
  EXPECT_EQ(std::vector<std::string>{}, run.Broken());
  EXPECT_TRUE(run.LeftSpool("0AAA01"));
  EXPECT_TRUE(run.LeftSpool("0AAA04"));
}

// The disk fills up after N writes and stays full, for every N from none
// to all the writes of an undisturbed run. Short of that the run ends
// through the unrecoverable branch (at the latest when the log is closed);
// with room for every write it ends normally. A run afterwards with room
// again finishes the work. No N may lose mail, nor leave a half-written
// file in the spool.
TEST_P(FaultTest, DiskFullFromEveryWriteOnLosesNoMail) {
  std::size_t writes = 0;
  {
    FaultyRun undisturbed(Spool(), GetParam());
    ASSERT_EQ(0, undisturbed.Run());
    writes = undisturbed.faulty.writes();
  }
  ASSERT_GT(writes, 10u);

  std::vector<std::string> problems;
  for (std::size_t n = 0; n <= writes; ++n) {
    const std::string at = "N=" + std::to_string(n) + ": ";
    FaultyRun run(Spool(), GetParam());
    run.faulty.DiskFullAfterWrites(n);
    const int status = run.Run();
    if (n < writes) {
      // Mostly 61; a command that failed unnoticed can leave a file short
      // or unconverted, which a later stage meets as another failure.
      if (status != 1 || !run.OnScreenStartingWith(" Unrecoverable error ")) {
        problems.push_back(at + "status " + std::to_string(status) +
                           " without the unrecoverable lines");
      }
    } else if (status != 0 || !run.OnScreen(kNormalExit)) {
      problems.push_back(at + "room for every write, yet status " +
                         std::to_string(status));
    }
    for (const std::string& broken : run.Broken())
      problems.push_back(at + broken);
    for (const std::string& name : run.WorkFiles()) {
      problems.push_back(at + "left in the work folder: " + name);
    }

    // With room again, the next run finishes what this one left, and
    // every attachment is in the spool once.
    if (run.Rerun() != 0) problems.push_back(at + "the rerun failed");
    for (const std::string& broken : run.Broken()) {
      problems.push_back(at + "after the rerun: " + broken);
    }
    for (const std::string& wrong : run.NotOnce()) {
      problems.push_back(at + "after the rerun: " + wrong);
    }
    if (run.JournalKept()) {
      problems.push_back(at + "the journal is left after the rerun");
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
  std::function<void(FaultyRun&)> cue;
  int status;
  const char* screen_line;  // a line the screen must show; null for none
  // A command's message that shows the fault was met; null for none.
  const char* command_message;
  PromiseOptions promise;
  // A fault of a file the stack a run uses holds in memory (a work file):
  // only the plain stack meets it.
  bool work_file = false;
};

const FaultCase kCases[] = {
    // Failures of files the run itself opens end it, before or while mail
    // is touched; the spool keeps everything it has not finished.
    {"run log cannot be created",
     [](FaultyRun& r) { r.faulty.DenyOpen(".log"); },
     1,
     nullptr,
     nullptr,
     {}},
    {"run log's disk is full",
     [](FaultyRun& r) { r.faulty.DiskFullFor(".log"); },
     1,
     " Unrecoverable error 61 ",
     nullptr,
     {}},
    {"temp.txt cannot be opened",
     [](FaultyRun& r) { r.faulty.DenyOpen("work/temp.txt"); },
     1,
     " Unrecoverable error 70 ",
     nullptr,
     {},
     true},
    {"temp.txt's disk is full",
     [](FaultyRun& r) { r.faulty.DiskFullFor("work/temp.txt"); },
     1,
     " Unrecoverable error 61 ",
     nullptr,
     {},
     true},
    {"mime.txt cannot be opened",
     [](FaultyRun& r) { r.faulty.DenyOpen("work/mime.txt"); },
     1,
     " Unrecoverable error 70 ",
     nullptr,
     {},
     true},
    {"work copy of a message cannot be read",
     [](FaultyRun& r) { r.faulty.DenyOpen("work/0AAA02.d"); },
     1,
     " Unrecoverable error 70 ",
     "Access denied",
     {},
     true},

    // A command the host fails is logged and counted; the run goes on and
    // ends normally with status 3, and what the command did not do must
    // never cost a message: a message it concerns stays in the spool whole.
    {"a spool message cannot be read",
     [](FaultyRun& r) { r.faulty.DenyOpen("spool/0AAA02.d"); },
     3,
     kNormalExit,
     "Access denied",
     {}},
    {"the backup copy cannot be created",
     [](FaultyRun& r) { r.faulty.DenyOpen("backup/.attxfer-"); },
     3,
     kNormalExit,
     "Access denied",
     {}},
    {"the backup folder's disk is full",
     [](FaultyRun& r) { r.faulty.DiskFullFor("c/backup/"); },
     3,
     kNormalExit,
     "Insufficient disk space",
     {}},
    {"the rebuilt pair cannot be copied into the spool",
     [](FaultyRun& r) { r.faulty.DenyOpen("spool/.attxfer-"); },
     3,
     kNormalExit,
     "Access denied",
     {}},
    {"the spool's disk is full",
     [](FaultyRun& r) { r.faulty.DiskFullFor("c/spool/"); },
     3,
     kNormalExit,
     "Insufficient disk space",
     {}},
    {"the encoder's output cannot be put in place",
     [](FaultyRun& r) { r.renames.RefuseRenameOnto("work/a.001"); },
     3,
     kNormalExit,
     "Access denied",
     {},
     true},
    {"the decoded attachment cannot be put in place",
     [](FaultyRun& r) { r.renames.RefuseRenameOnto("work/a.bin"); },
     3,
     kNormalExit,
     "Access denied",
     {},
     true},
    // Renames onto the work copy of 0AAA01.d: the intake's copy (1), the
    // scan's conversion to CR LF (2, see below), its conversion back (3).
    {"the conversion back after the scan fails",
     [](FaultyRun& r) { r.renames.RefuseRenameOnto("work/0AAA01.d", 3); },
     kEither,
     nullptr,
     "Access denied",
     {},
     true},

    // Files vanishing between a listing and the opening.
    {"a spool data file vanishes after the listing",
     [](FaultyRun& r) { r.faulty.VanishBeforeOpen("spool/0AAA02.d", 1); },
     0,
     kNormalExit,
     "File not found",
     {{"0AAA02.D"}, false}},
    {"a spool control file vanishes after the listing",
     [](FaultyRun& r) { r.faulty.VanishBeforeOpen("spool/0AAA02.x", 1); },
     0,
     "ERROR: The '0AAA02.x' file is missing.",
     "File not found",
     {{"0AAA02.X"}, false}},
    {"the work copy of a control file vanishes",
     [](FaultyRun& r) { r.faulty.VanishBeforeOpen("work/0AAA02.x", 1); },
     0,
     "ERROR: The '0AAA02.x' file is missing.",
     nullptr,
     {},
     true},
    {"the work copy of a message vanishes before the scan",
     [](FaultyRun& r) { r.faulty.VanishBeforeOpen("work/0AAA01.d", 1); },
     0,
     kNormalExit,
     "File not found",
     {},
     true},
    {"the decoder's input vanishes",
     [](FaultyRun& r) { r.faulty.VanishBeforeOpen("work/mime.txt", 1); },
     0,
     kNormalExit,
     "File not found",
     {},
     true},
    {"a decoded attachment vanishes before the encoder reads it",
     [](FaultyRun& r) { r.faulty.VanishBeforeOpen("work/a.bin", 1); },
     0,
     "ERROR: The 'a.001' file is missing.",
     nullptr,
     {{}, /*note_accounts_for_attachment=*/true},
     true},
};

TEST_P(FaultTest, EachFaultEndsThroughItsBranchAndLosesNoMail) {
  for (const FaultCase& c : kCases) {
    if (c.work_file && GetParam() != StorageKind::kPlain) continue;
    SCOPED_TRACE(c.name);
    FaultyRun run(Spool(), GetParam());
    c.cue(run);
    const int status = run.Run();
    if (c.status == kEither) {
      EXPECT_TRUE(status == 0 || status == 3
                      ? run.OnScreen(kNormalExit)
                      : status == 1 &&
                            run.OnScreenStartingWith(" Unrecoverable error "))
          << status << "\n"
          << Joined(run.screen());
    } else {
      EXPECT_EQ(c.status, status)
          << Joined(run.screen()) << Joined(run.errors());
    }
    if (c.screen_line != nullptr) {
      EXPECT_TRUE(run.OnScreen(c.screen_line)) << c.screen_line << "\n"
                                               << Joined(run.screen());
    }
    // Standard error takes the program's own lines only; the commands'
    // messages are the screen's.
    for (const std::string& line : run.errors()) {
      EXPECT_EQ(line.rfind("attxfer: ", 0), 0u) << line;
    }
    if (c.command_message != nullptr) {
      EXPECT_NE(std::find(run.messages().begin(), run.messages().end(),
                          std::string(c.command_message)),
                run.messages().end())
          << c.command_message << "\n"
          << Joined(run.messages());
    }
    if (status == 3) {
      // The log says which command failed and why, and so does the one
      // line on standard error, last of all.
      EXPECT_NE(run.Log().find("\r\n ERROR: the command '"), std::string::npos)
          << run.Log();
      ASSERT_FALSE(run.errors().empty());
      EXPECT_EQ(run.errors().back().rfind(
                    "attxfer: some mail stays in the spool for a later run: "
                    "the command '",
                    0),
                0u)
          << run.errors().back();
    }
    EXPECT_EQ(std::vector<std::string>{}, run.Broken(c.promise));
    // Either exit leaves nothing of the run in the work folder.
    EXPECT_EQ(std::vector<std::string>{}, run.WorkFiles());
  }
}

// The scan's conversion of a message to CR LF fails unnoticed: read up to
// CR, the message is one long line, and the rebuilt message would carry the
// attachment without the message's headers and text. Either the message
// stays in the spool, or it is rebuilt with its text.
TEST_P(FaultTest, FailedConversionForTheScanKeepsTheMessageText) {
  FaultyRun run(Spool(), GetParam());
  run.renames.RefuseRenameOnto("work/0AAA01.d", 2);
  const int status = run.Run();
  EXPECT_TRUE(status == 0 || status == 1 || status == 3) << status;
  EXPECT_EQ(std::vector<std::string>{}, run.Broken());
}

}  // namespace
