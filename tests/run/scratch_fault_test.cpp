// Whole runs in-process with the work folder held by the overlay, its
// limits so small that every work file moves to a spill file, over a file
// system whose disk fills up: from the N-th write on (for every write of an
// undisturbed run, spill files' writes among them), and for the spill files
// alone. No N may lose mail or leave half a message in the spool, and a
// later run with room again finishes the work (support/mail_promise.h).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/storage/run_storage.h"
#include "rebuild/run_journal.h"
#include "support/faulty_file_system.h"
#include "support/mail_promise.h"
#include "support/memory_file_system.h"
#include "support/whole_run.h"

namespace {

using testing_support::BrokenPromises;
using testing_support::FolderByName;
using testing_support::MessageWith;
using testing_support::RandomBytes;
using testing_support::SpoolMessage;

constexpr dos::OverlayLimits kSpillEverything{/*file_in_memory=*/64,
                                              /*memory_total=*/256};

std::vector<SpoolMessage> Spool() {
  return {MessageWith(
              "0AAA01", "the file",
              {{"a.bin", "application/octet-stream", RandomBytes(3000, 1)}}),
          MessageWith("0AAA02", "two files",
                      {{"photo.gif", "image/gif", RandomBytes(700, 2)},
                       {"doc.pdf", "application/pdf", RandomBytes(5000, 3)}})};
}

class SpillingRun {
 public:
  SpillingRun() : faulty(memory) {
    memory.GiveStamps();
    testing_support::PutStandardSpool(memory, spool);
  }

  // The run over the faults cued on `faulty`, with every work file spilled
  // (or, for comparison, held in memory).
  int Run(const dos::OverlayLimits& limits = kSpillEverything) {
    return run_.Run(faulty, {dos::StorageKind::kHeldWorkFiles, limits});
  }
  // A later run with room again.
  int Rerun() { return run_.Run(memory); }

  std::vector<std::string> Broken() const {
    return BrokenPromises(FolderByName(memory, "c/spool"),
                          FolderByName(memory, "c/backup"), spool);
  }
  // What the work folder holds: nothing after a run that ended, spill files
  // included, but the run journal, which a run that left something half
  // done keeps for the next.
  std::size_t WorkFiles() const {
    std::map<std::string, std::string> files = memory.Files("c/work");
    files.erase("c/work/" + std::string(rebuild::journal::kFileName));
    return files.size();
  }
  bool JournalKept() const {
    return memory.HasFile("c/work/" + std::string(rebuild::journal::kFileName));
  }

  std::vector<SpoolMessage> spool = Spool();
  testing_support::MemoryFileSystem memory;
  testing_support::FaultyFileSystem faulty;

 private:
  testing_support::WholeRun run_;
};

TEST(ScratchFaultTest,
     DiskFullFromEveryWriteOnWithSpilledWorkFilesLosesNoMail) {
  std::size_t writes = 0;
  {
    SpillingRun undisturbed;
    ASSERT_EQ(0, undisturbed.Run());
    ASSERT_EQ(std::vector<std::string>{}, undisturbed.Broken());
    writes = undisturbed.faulty.writes();
    // The limits did what they are for: beside the spool, backup and log
    // writes of a run that holds its work in memory, spill files' writes.
    SpillingRun in_memory;
    ASSERT_EQ(0, in_memory.Run(dos::OverlayLimits{}));
    ASSERT_GT(writes, in_memory.faulty.writes() + 5);
  }
  std::vector<std::string> problems;
  for (std::size_t n = 0; n <= writes; ++n) {
    const std::string at = "N=" + std::to_string(n) + ": ";
    SpillingRun run;
    run.faulty.DiskFullAfterWrites(n);
    const int status = run.Run();
    if (status != 0 && status != 1 && status != 3) {
      problems.push_back(at + "status " + std::to_string(status));
    }
    if (run.WorkFiles() != 0)
      problems.push_back(at + "the work folder is not empty");
    for (const std::string& broken : run.Broken())
      problems.push_back(at + broken);
    if (run.Rerun() != 0) problems.push_back(at + "the rerun failed");
    for (const std::string& broken : run.Broken()) {
      problems.push_back(at + "after the rerun: " + broken);
    }
    for (const SpoolMessage& message : run.spool) {
      if (run.memory.HasFile("c/spool/" + message.name + ".d")) {
        problems.push_back(at + message.name + " not rebuilt by the rerun");
      }
    }
    for (const std::string& wrong : testing_support::NotDeliveredOnce(
             testing_support::FolderByName(run.memory, "c/spool"), run.spool)) {
      problems.push_back(at + "after the rerun: " + wrong);
    }
    if (run.JournalKept()) {
      problems.push_back(at + "the journal is left after the rerun");
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, problems);
}

// Every write to a spill file fails: the work the run could not hold is a
// failed command (or the error exit), never lost mail.
TEST(ScratchFaultTest, SpillFilesThatCannotBeWrittenLoseNoMail) {
  SpillingRun run;
  run.faulty.DiskFullFor("work/.attxfer-spill-");
  const int status = run.Run();
  EXPECT_TRUE(status == 1 || status == 3) << status;
  EXPECT_EQ(std::vector<std::string>{}, run.Broken());
  EXPECT_EQ(0u, run.WorkFiles());
  EXPECT_EQ(0, run.Rerun());
  EXPECT_EQ(std::vector<std::string>{}, run.Broken());
  EXPECT_FALSE(run.memory.HasFile("c/spool/0AAA01.d"));
}

}  // namespace
