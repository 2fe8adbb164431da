// Whole runs in-process over a file system that keeps, beside what the run
// sees, what the disk would hold after a power cut (support/
// crash_file_system.h). The power is cut before every operation of a run
// (or a dense sample of them on a large spool); then a run starts from what
// survived, as after the machine came back. At every cut, what survived
// keeps the promise: every message is in the spool byte for byte, or in the
// backup byte for byte with each of its attachments in a whole new message
// in the spool. And the run after it leaves no temporary file, no half pair
// and no lone original anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/storage/forwarding_file_system.h"
#include "rebuild/run_journal.h"
#include "support/crash_file_system.h"
#include "support/mail_promise.h"
#include "support/memory_file_system.h"
#include "support/whole_run.h"

namespace {

using testing_support::CrashFileSystem;
using testing_support::FolderByName;
using testing_support::MemoryFileSystem;
using testing_support::MessageWith;
using testing_support::RandomBytes;
using testing_support::SpoolMessage;

// A run as main() makes it, over the file system given.
int RunOn(dos::FileSystem& fs) {
  testing_support::WholeRun run;
  return run.Run(fs);
}

// A rebuilt data file that is whole: its footer and every UU block it
// begins, to the end line.
bool WholeRebuiltMessage(const std::string& bytes) {
  return bytes.find(" This file attachment processed by:\n") !=
             std::string::npos &&
         bytes.find("\nbegin 644 ") != std::string::npos && bytes.size() >= 5 &&
         bytes.compare(bytes.size() - 5, 5, "\nend\n") == 0;
}

bool IsTemporary(const std::string& upper_name) {
  return upper_name.rfind(".ATTXFER-", 0) == 0;
}

const std::string kJournal = dos::UpperAsciiCopy(rebuild::journal::kFileName);

// What is wrong with `disk` right after a cut: a message is lost unless it
// is in the spool byte for byte, or in the backup byte for byte with each
// of its attachments in a whole new message in the spool. (A temporary
// file, half a pair, a lone original or an unfinished new message may
// stand there: the next run puts them right.)
std::vector<std::string> LostAtTheCut(const MemoryFileSystem& disk,
                                      const std::vector<SpoolMessage>& spool) {
  const std::map<std::string, std::string> in_spool =
      FolderByName(disk, "c/spool");
  const std::map<std::string, std::string> backup =
      FolderByName(disk, "c/backup");
  std::vector<std::string> payloads;
  for (const auto& [name, bytes] : in_spool) {
    if (name.rfind("0C", 0) == 0 && WholeRebuiltMessage(bytes)) {
      for (std::string& block : testing_support::UuDecodeBlocks(bytes)) {
        payloads.push_back(std::move(block));
      }
    }
  }
  const auto holds = [](const std::map<std::string, std::string>& folder,
                        const std::string& name, const std::string& bytes) {
    auto it = folder.find(name);
    return it != folder.end() && it->second == bytes;
  };
  std::vector<std::string> lost;
  for (const SpoolMessage& message : spool) {
    const std::string base = dos::UpperAsciiCopy(message.name);
    if (holds(in_spool, base + ".D", message.data) &&
        holds(in_spool, base + ".X", message.control)) {
      continue;
    }
    bool rebuilt = holds(backup, base + ".D", message.data) &&
                   holds(backup, base + ".X", message.control);
    for (const std::string& attachment : message.attachments) {
      auto it = std::find(payloads.begin(), payloads.end(), attachment);
      if (it == payloads.end()) {
        rebuilt = false;
      } else {
        payloads.erase(it);
      }
    }
    if (!rebuilt) lost.push_back(message.name + " is lost");
  }
  return lost;
}

// What is wrong with `disk` after the run that followed a cut: every
// message kept (mail_promise.h: no stray file, no half pair, no half UU
// block, no lone original), every rebuilt message whole, and no temporary
// file anywhere.
std::vector<std::string> WrongAfterTheNextRun(
    const MemoryFileSystem& disk, const std::vector<SpoolMessage>& spool) {
  const std::map<std::string, std::string> in_spool =
      FolderByName(disk, "c/spool");
  std::vector<std::string> problems = testing_support::BrokenPromises(
      in_spool, FolderByName(disk, "c/backup"), spool);
  for (std::string& wrong : testing_support::NotDeliveredOnce(in_spool, spool))
    problems.push_back(std::move(wrong));
  for (const auto& [name, bytes] : in_spool) {
    if (name.rfind("0C", 0) == 0 && name.size() > 2 &&
        name.compare(name.size() - 2, 2, ".D") == 0 &&
        !WholeRebuiltMessage(bytes)) {
      problems.push_back("rebuilt message " + name + " is empty or cut short");
    }
  }
  for (const char* folder : {"c/spool", "c/work", "c/backup"}) {
    for (const auto& [name, bytes] : FolderByName(disk, folder)) {
      if (IsTemporary(name) || name == kJournal) {
        problems.push_back(std::string("file ") + name + " left in " + folder);
      }
    }
  }
  return problems;
}

// How the sweeps treat the journal a cut leaves: as the disk holds it, or
// lost (the control: the next run then has only the names to go by).
enum class Journal { kKept, kLost };

// The disk after a cut, with the journal lost when `journal` says so.
MemoryFileSystem Survived(const CrashFileSystem& crash, Journal journal) {
  MemoryFileSystem disk = crash.Disk();
  const std::string path = "c/work/" + std::string(rebuild::journal::kFileName);
  if (journal == Journal::kLost && disk.HasFile(path)) disk.Remove(path);
  return disk;
}

struct Sweep {
  int cuts = 0;
  std::vector<std::string> problems;
};

// Cuts the power before every `step`-th operation of an undisturbed run of
// `spool`, then runs again from what survived.
Sweep CutEverywhere(const std::vector<SpoolMessage>& spool, std::size_t step,
                    bool ignore_flushes = false,
                    Journal journal = Journal::kKept) {
  std::size_t operations = 0;
  {
    MemoryFileSystem memory;
    testing_support::PutStandardSpool(memory, spool);
    CrashFileSystem crash(memory);
    EXPECT_EQ(0, RunOn(crash));
    operations = crash.operations();
  }
  EXPECT_GT(operations, 10u);
  Sweep sweep;
  for (std::size_t cut = 1; cut <= operations + 1; cut += step) {
    const std::string at = "cut before operation " + std::to_string(cut) + ": ";
    MemoryFileSystem memory;
    testing_support::PutStandardSpool(memory, spool);
    CrashFileSystem crash(memory);
    if (ignore_flushes) crash.IgnoreFlushes();
    crash.CutBefore(cut);
    RunOn(crash);
    ++sweep.cuts;
    MemoryFileSystem disk = Survived(crash, journal);
    for (const std::string& problem : LostAtTheCut(disk, spool)) {
      sweep.problems.push_back(at + problem);
    }
    const int status = RunOn(disk);
    if (status != 0) {
      sweep.problems.push_back(at + "the run after it ended with status " +
                               std::to_string(status));
    }
    for (const std::string& problem : WrongAfterTheNextRun(disk, spool)) {
      sweep.problems.push_back(at + "after the run that followed: " + problem);
    }
  }
  return sweep;
}

std::vector<SpoolMessage> OneAttachment() {
  return {MessageWith(
      "0AAA01", "the file",
      {{"a.bin", "application/octet-stream", RandomBytes(3000, 1)}})};
}

std::vector<SpoolMessage> SeveralAttachments() {
  return {
      MessageWith("0AAA01", "three files",
                  {{"a.bin", "application/octet-stream", RandomBytes(2000, 2)},
                   {"photo.gif", "image/gif", RandomBytes(700, 3)},
                   {"doc.pdf", "application/pdf", RandomBytes(4000, 4)}}),
      MessageWith("0AAA02", "one more",
                  {{"b.png", "image/png", RandomBytes(900, 5)}})};
}

std::vector<SpoolMessage> ManyMessages() {
  std::vector<SpoolMessage> spool;
  for (int i = 0; i < 24; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "0AB%03d", i);
    std::vector<testing_support::Attachment> attachments;
    for (int a = 0; a <= i % 3; ++a) {
      attachments.push_back(
          {"f" + std::to_string(a) + ".bin", "application/octet-stream",
           RandomBytes(300 + 97 * static_cast<std::size_t>(i + a),
                       static_cast<unsigned>(100 + i * 7 + a))});
    }
    spool.push_back(
        MessageWith(name, "message " + std::to_string(i), attachments));
  }
  return spool;
}

TEST(PowerCutTest, OneAttachmentLosesNothingAtAnyCut) {
  const Sweep sweep = CutEverywhere(OneAttachment(), 1);
  EXPECT_GT(sweep.cuts, 20);
  EXPECT_EQ(std::vector<std::string>{}, sweep.problems);
}

TEST(PowerCutTest, SeveralAttachmentsLoseNothingAtAnyCut) {
  const Sweep sweep = CutEverywhere(SeveralAttachments(), 1);
  EXPECT_EQ(std::vector<std::string>{}, sweep.problems);
}

TEST(PowerCutTest, ManyMessagesLoseNothingAtADenseSampleOfCuts) {
  const Sweep sweep = CutEverywhere(ManyMessages(), 7);
  RecordProperty("cuts", sweep.cuts);
  EXPECT_GT(sweep.cuts, 50);
  EXPECT_EQ(std::vector<std::string>{}, sweep.problems);
}

// Two cuts in a row: the run that puts right what the first cut left is cut
// too, at every `step`-th of its operations, and a run after that still
// finds every attachment delivered once and every original kept.
Sweep CutTwice(const std::vector<SpoolMessage>& spool, std::size_t first_step,
               std::size_t second_step) {
  std::size_t operations = 0;
  {
    MemoryFileSystem memory;
    testing_support::PutStandardSpool(memory, spool);
    CrashFileSystem crash(memory);
    RunOn(crash);
    operations = crash.operations();
  }
  Sweep sweep;
  for (std::size_t first = 1; first <= operations; first += first_step) {
    MemoryFileSystem memory;
    testing_support::PutStandardSpool(memory, spool);
    CrashFileSystem crash(memory);
    crash.CutBefore(first);
    RunOn(crash);
    const MemoryFileSystem after_first = crash.Disk();
    std::size_t second_operations = 0;
    {
      MemoryFileSystem copy = after_first;
      CrashFileSystem again(copy);
      RunOn(again);
      second_operations = again.operations();
    }
    for (std::size_t second = 1; second <= second_operations;
         second += second_step) {
      const std::string at = "cuts before operations " + std::to_string(first) +
                             " and " + std::to_string(second) + ": ";
      MemoryFileSystem copy = after_first;
      CrashFileSystem again(copy);
      again.CutBefore(second);
      RunOn(again);
      ++sweep.cuts;
      MemoryFileSystem disk = again.Disk();
      for (const std::string& problem : LostAtTheCut(disk, spool)) {
        sweep.problems.push_back(at + problem);
      }
      if (RunOn(disk) != 0) sweep.problems.push_back(at + "a failed run");
      for (const std::string& problem : WrongAfterTheNextRun(disk, spool)) {
        sweep.problems.push_back(at +
                                 "after the run that followed: " + problem);
      }
    }
  }
  return sweep;
}

TEST(PowerCutTest, TwoCutsInARowLoseNothingAndDeliverEachAttachmentOnce) {
  const Sweep sweep = CutTwice(SeveralAttachments(), 3, 4);
  RecordProperty("cuts", sweep.cuts);
  EXPECT_GT(sweep.cuts, 100);
  EXPECT_EQ(std::vector<std::string>{}, sweep.problems);
}

// The control: where the journal is lost with the power, the next run has
// only the names to go by. It loses nothing, but it delivers again what the
// cut run had delivered of the messages it had not finished.
TEST(PowerCutTest, WithoutTheJournalSomeCutDeliversTwice) {
  const Sweep sweep = CutEverywhere(ManyMessages(), 7, false, Journal::kLost);
  std::size_t twice = 0;
  for (const std::string& problem : sweep.problems) {
    EXPECT_EQ(problem.find(" is lost"), std::string::npos) << problem;
    if (problem.find(" delivered 2 times") != std::string::npos) ++twice;
  }
  RecordProperty("cuts", sweep.cuts);
  RecordProperty("attachments_delivered_twice", static_cast<int>(twice));
  EXPECT_GT(twice, 0u);
}

// The sweep can fail: with flushes that make nothing durable, as when a
// program writes and never flushes, some cut loses a message.
TEST(PowerCutTest, WithoutFlushesSomeCutLosesMail) {
  const Sweep sweep =
      CutEverywhere(OneAttachment(), 1, /*ignore_flushes=*/true);
  EXPECT_NE(std::vector<std::string>{}, sweep.problems);
}

// A flush the host could not finish (or could not begin): nothing is known
// to be on the disk, not even the journal's plan of what the run is about
// to make, so no message makes anything in the spool or the backup folder:
// each stays as it arrived, its failure logged as a failed command (the
// copy that would have delivered it), and the run ends with status 3. The
// next run, whose flushes work, rebuilds each message once.
class FailingFlushes : public dos::ForwardingFileSystem {
 public:
  FailingFlushes(dos::FileSystem& inner, bool at_start)
      : ForwardingFileSystem(inner), at_start_(at_start) {}
  std::unique_ptr<dos::PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override {
    if (at_start_)
      throw dos::DosError(dos::kPathNotFound, "flush " + dirs.front());
    struct Failed : dos::PendingFlush {
      bool Done() override { return true; }
      void Wait() override {
        throw dos::DosError(dos::kDeviceIoError, "flush: I/O error");
      }
    };
    return std::make_unique<Failed>();
  }

 private:
  bool at_start_;
};

TEST(PowerCutTest, AFailedFlushMakesNothing) {
  const std::vector<SpoolMessage> spool = SeveralAttachments();
  for (const bool at_start : {false, true}) {
    SCOPED_TRACE(at_start ? "the flush cannot begin" : "the flush fails");
    MemoryFileSystem memory;
    testing_support::PutStandardSpool(memory, spool);
    FailingFlushes failing(memory, at_start);
    EXPECT_EQ(3, RunOn(failing));
    std::map<std::string, std::string> expected;
    for (const SpoolMessage& message : spool) {
      expected[message.name + ".D"] = message.data;
      expected[message.name + ".X"] = message.control;
    }
    EXPECT_EQ(expected, FolderByName(memory, "c/spool"));
    EXPECT_EQ((std::map<std::string, std::string>{}),
              FolderByName(memory, "c/backup"));
    std::string log;
    for (const auto& [name, bytes] : FolderByName(memory, ".")) {
      if (name.ends_with(".LOG")) log = bytes;
    }
    // The line says what the host said (it once said "flush " and no more).
    for (const char* code : {"0C01AA", "0C01AB"}) {
      EXPECT_NE(log.find(" ERROR: the command 'copy C:\\WORK\\" +
                         std::string(code) + ".? C:\\SPOOL' failed: error " +
                         (at_start ? "76 (path not found): flush c/spool\r\n"
                                   : "57 (input/output error): flush: I/O "
                                     "error\r\n")),
                std::string::npos)
          << code << "\n"
          << log;
    }
    EXPECT_EQ(0, RunOn(memory));
    EXPECT_EQ(std::vector<std::string>{},
              testing_support::BrokenPromises(FolderByName(memory, "c/spool"),
                                              FolderByName(memory, "c/backup"),
                                              spool));
    EXPECT_EQ(std::vector<std::string>{},
              testing_support::NotDeliveredOnce(FolderByName(memory, "c/spool"),
                                                spool));
  }
}

}  // namespace
