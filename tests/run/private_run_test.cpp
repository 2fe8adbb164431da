// A whole run over the private copy of every folder (what a dry run runs
// on): nothing changes in the file system below, not even a
// log, while the copy, read through the overlay, holds exactly what a real
// run leaves: the same log, spool, backup and work folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dos/storage/run_storage.h"
#include "support/mail_promise.h"
#include "support/memory_file_system.h"
#include "support/whole_run.h"

namespace {

using testing_support::MessageWith;
using testing_support::RandomBytes;
using testing_support::SpoolMessage;

std::vector<SpoolMessage> Spool() {
  return {MessageWith(
              "0AAA01", "the file",
              {{"a.bin", "application/octet-stream", RandomBytes(3000, 1)}}),
          MessageWith("0AAA02", "two files",
                      {{"photo.gif", "image/gif", RandomBytes(700, 2)},
                       {"doc.pdf", "application/pdf", RandomBytes(5000, 3)}}),
          {"0AAA03",
           "From: x\nSubject: plain\n\nNo attachment.\n",
           testing_support::ControlFile("0AAA03"),
           {},
           ""}};
}

// Every file below `dir` as `fs` shows it, by path.
std::map<std::string, std::string> Files(dos::FileSystem& fs,
                                         const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const dos::DirEntry& entry : fs.List(dir)) {
    const std::string path = dir == "." ? entry.name : dir + "/" + entry.name;
    if (entry.is_directory) {
      files.merge(Files(fs, path));
    } else {
      files[path] = dos::ReadWholeFile(fs, path);
    }
  }
  return files;
}

TEST(PrivateRunTest,
     AWholeRunOnAPrivateCopyChangesNothingAndSeesWhatARealRunLeaves) {
  testing_support::MemoryFileSystem real;
  testing_support::PutStandardSpool(real, Spool());
  ASSERT_EQ(0, testing_support::WholeRun().Run(real));

  testing_support::MemoryFileSystem untouched;
  testing_support::PutStandardSpool(untouched, Spool());
  const std::map<std::string, std::string> before = untouched.Files();
  dos::RunStorage preview(untouched, dos::StorageKind::kPrivateCopy);
  ASSERT_EQ(0, testing_support::WholeRun().Run(preview));

  EXPECT_EQ(before, untouched.Files());
  EXPECT_EQ(real.Files(), Files(preview.fs(), "."));
}

}  // namespace
