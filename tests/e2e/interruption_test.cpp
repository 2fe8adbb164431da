// A run killed at any point (SIGKILL after its N-th command line, for every
// N the run reaches) and then run again loses no mail: every original is
// either still in the spool, byte for byte, or rebuilt into messages whose
// UU blocks give back each of its attachments exactly once and saved in the
// backup folder, byte for byte; and no half-written message ever stands in
// the spool.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/mail_data.h"

namespace {

using e2e::TempFolder;
using testing_support::Attachment;
using testing_support::ControlFile;
using testing_support::MimeMessage;
using testing_support::RandomBytes;

struct Original {
  std::string name;
  std::string data;
  std::string control;
  std::vector<std::string> binaries;  // what the rebuilt UU blocks must give
};

std::vector<Original> Spool() {
  std::vector<Original> spool;
  spool.push_back({"0AAAA1",
                   MimeMessage("one", "Hello,\nthe file.\n",
                               {{"data.bin", "application/octet-stream",
                                 RandomBytes(3000, 1)}}),
                   ControlFile("0AAAA1"),
                   {RandomBytes(3000, 1)}});
  spool.push_back(
      {"0AAAA2",
       MimeMessage("three", "Three files.\n",
                   {{"photo.jpg", "image/jpeg", RandomBytes(5000, 2)},
                    {"notes.txt", "text/plain", "line one\nline two\n"},
                    {"song.mp3", "audio/mpeg", RandomBytes(700, 3), true}}),
       ControlFile("0AAAA2"),
       {RandomBytes(5000, 2), RandomBytes(700, 3)}});
  spool.push_back({"0AAAA3",
                   "From: x\nSubject: plain\n\nno attachment\n",
                   ControlFile("0AAAA3"),
                   {}});
  return spool;
}

void WriteSpool(const TempFolder& folder, const std::vector<Original>& spool) {
  folder.StandardLayout();
  for (const Original& o : spool) {
    folder.Write("c/SPOOL/" + o.name + ".d", o.data);
    folder.Write("c/SPOOL/" + o.name + ".x", o.control);
  }
}

bool IsShort(const std::string& name) {
  std::size_t dot = name.find('.');
  return name.find('/') == std::string::npos && dot != 0 &&
         name.find('.', dot + 1) == std::string::npos &&
         (dot == std::string::npos ? name.size() <= 8
                                   : dot <= 8 && name.size() - dot - 1 <= 3);
}

// Rebuilt files of a complete, uninterrupted run, by name.
std::map<std::string, std::string> ReferenceOutput(
    const std::vector<Original>& spool) {
  TempFolder folder;
  WriteSpool(folder, spool);
  e2e::RunResult r = folder.Run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, std::string> out;
  for (const std::string& name : folder.Files("c/SPOOL"))
    if (name.rfind("0C", 0) == 0) out[name] = folder.Read("c/SPOOL/" + name);
  return out;
}

// After an interrupted run: every spool file a mail reader can see is an
// original as it arrived or a whole rebuilt file.
void ExpectNoHalfWrittenFile(
    const TempFolder& folder, const std::vector<Original>& spool,
    const std::map<std::string, std::string>& reference) {
  std::map<std::string, std::string> originals;
  for (const Original& o : spool) {
    originals[o.name + ".d"] = o.data;
    originals[o.name + ".x"] = o.control;
  }
  for (const std::string& name : folder.Files("c/SPOOL")) {
    if (!IsShort(name)) continue;  // a temporary name, invisible to DOS
    SCOPED_TRACE(name);
    std::string bytes = folder.Read("c/SPOOL/" + name);
    if (originals.count(name)) {
      EXPECT_EQ(bytes, originals[name]);
    } else {
      ASSERT_TRUE(reference.count(name));
      EXPECT_EQ(bytes, reference.at(name));
    }
  }
  for (const std::string& name : folder.Files("c/BACKUP")) {
    if (!IsShort(name)) continue;
    SCOPED_TRACE("backup " + name);
    ASSERT_TRUE(originals.count(name));
    EXPECT_EQ(folder.Read("c/BACKUP/" + name), originals[name]);
  }
}

// After the run that followed: nothing lost.
void ExpectNothingLost(const TempFolder& folder,
                       const std::vector<Original>& spool) {
  std::multiset<std::string> delivered;
  for (const std::string& name : folder.Files("c/SPOOL")) {
    if (name.rfind("0C", 0) != 0 || name.size() < 2 ||
        name.substr(name.size() - 2) != ".d")
      continue;
    for (std::string& block :
         e2e::DecodedBlocks(folder.Read("c/SPOOL/" + name)))
      delivered.insert(block);
  }
  for (const Original& o : spool) {
    SCOPED_TRACE(o.name);
    bool in_spool = folder.Exists("c/SPOOL/" + o.name + ".d");
    if (o.binaries.empty()) {
      ASSERT_TRUE(in_spool);
      EXPECT_EQ(folder.Read("c/SPOOL/" + o.name + ".d"), o.data);
      continue;
    }
    EXPECT_FALSE(in_spool)
        << "a message with attachments is left after a normal run";
    EXPECT_EQ(folder.Read("c/BACKUP/" + o.name + ".d"), o.data);
    EXPECT_EQ(folder.Read("c/BACKUP/" + o.name + ".x"), o.control);
    // Once: what the killed run delivered is not delivered again.
    for (const std::string& binary : o.binaries)
      EXPECT_EQ(delivered.count(binary), 1u);
  }
}

TEST(InterruptionTest, KilledAtEveryCommandAndRunAgainLosesNothing) {
  const std::vector<Original> spool = Spool();
  const std::map<std::string, std::string> reference = ReferenceOutput(spool);
  ASSERT_FALSE(reference.empty());
  int killed_runs = 0;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE("killed after command " + std::to_string(n));
    TempFolder folder;
    WriteSpool(folder, spool);
    e2e::RunResult first =
        folder.Run({}, {{"ATTXFER_TEST_KILL_AFTER", std::to_string(n)}});
    if (first.status == 0) break;  // the run ends before its n-th command
    ASSERT_EQ(first.status, 128 + 9) << first.out << first.err;
    ++killed_runs;
    ExpectNoHalfWrittenFile(folder, spool, reference);
    e2e::RunResult second = folder.Run();
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    ExpectNothingLost(folder, spool);
    // And what the two runs delivered is what one run delivers, name for
    // name and byte for byte: a message the killed run had half delivered
    // got its missing entries, built as that run would have built them.
    std::map<std::string, std::string> delivered;
    for (const std::string& name : folder.Files("c/SPOOL"))
      if (name.rfind("0C", 0) == 0)
        delivered[name] = folder.Read("c/SPOOL/" + name);
    EXPECT_EQ(delivered, reference);
    // Nothing of either run is left in the work folder: the killed run's
    // work files never reached the disk, and the second run cleans up.
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(killed_runs, 20);
}

}  // namespace
