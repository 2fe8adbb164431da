// The overlay that holds the work folder's files changes nothing a user can
// see: the same spool run in-process on the stack a run uses and on the
// plain stack (every work file written to the disk as it goes), over the
// host's file system in a temporary folder, gives the same exit status,
// screen, messages, run log, and the same files, byte for byte, in the
// spool, the backup folder and the work folder. The spools hold every path
// the overlay takes: copies held in memory, large ones left in the spool
// file kept open or moved to spill files, line-end round trips, the
// encoder's output as a view, the scan's fragment as parts of the work
// copy, a missing control file, an unknown encoding, mail that cannot be
// named, leftovers of an interrupted run and a file of the administrator's.
// And on the plain stack, where the work copies reach the work folder's
// disk, a full work disk is a failed command, never lost mail.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos/storage/host_file_system.h"
#include "dos/storage/run_storage.h"
#include "dos/storage/worker.h"
#include "support/host_programs.h"
#include "support/mail_data.h"
#include "support/whole_run.h"

namespace {

using dos::StorageKind;
using testing_support::ControlFile;
using testing_support::MimeMessage;
using testing_support::RandomBytes;
using testing_support::TempFolder;

std::string WithCrLf(const std::string& lf) {
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

void StandardLayout(const TempFolder& folder, const std::string& at = "") {
  for (const char* sub : {"c/SPOOL", "c/WORK", "c/BACKUP"}) {
    folder.MakeFolder(sub);
  }
  folder.Write(at + "attxfer.cfg",
               "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
}

void AddPair(const TempFolder& folder, const std::string& name,
             const std::string& data, bool with_control = true) {
  folder.Write("c/SPOOL/" + name + ".d", data);
  if (with_control) folder.Write("c/SPOOL/" + name + ".x", ControlFile(name));
}

// Mail of every kind the run treats differently.
void VariedSpool(const TempFolder& folder) {
  StandardLayout(folder);
  AddPair(folder, "0AB001",
          MimeMessage("one", "Hello,\nthe file.\n",
                      {{"data.bin", "application/octet-stream",
                        RandomBytes(3000, 1)}}));
  AddPair(folder, "0AB002",
          MimeMessage("three", "Three files.\n",
                      {{"photo.jpg", "image/jpeg", RandomBytes(5000, 2)},
                       {"notes.txt", "text/plain", "line one\nline two\n"},
                       {"song.mp3", "audio/mpeg", RandomBytes(700, 3), true}}));
  AddPair(folder, "0AB003", "From: x\nSubject: plain\n\nno attachment\n");
  AddPair(folder, "0AB004",
          WithCrLf(MimeMessage(
              "crlf", "Sent with CR LF.\n",
              {{"report.pdf", "application/pdf", RandomBytes(4000, 4)}})));
  AddPair(folder, "0AB005",
          MimeMessage("cr", "a lone\rCR in the text\n",
                      {{"clip.mp4", "video/mp4", RandomBytes(2500, 5)}}));
  AddPair(folder, "0AB006",
          MimeMessage(
              "no control", "Its control file is missing.\n",
              {{"lost.bin", "application/octet-stream", RandomBytes(900, 6)}}),
          /*with_control=*/false);
  std::string binhex = MimeMessage(
      "binhex", "An encoding nobody knows.\n",
      {{"old.hqx", "application/mac-binhex40", RandomBytes(600, 7)}});
  binhex.replace(binhex.find("Content-Transfer-Encoding: base64"),
                 std::string("Content-Transfer-Encoding: base64").size(),
                 "Content-Transfer-Encoding: x-binhex");
  AddPair(folder, "0AB007", binhex);
  // Larger than a file held in memory may be.
  AddPair(
      folder, "0AB008",
      MimeMessage("large", "A large one.\n",
                  {{"large.zip", "application/zip", RandomBytes(3 << 20, 8)},
                   {"small.gif", "image/gif", RandomBytes(1000, 9)}}));
  AddPair(folder, "0AB009",
          "From: x\nSubject: unnamed\nContent-Type: multipart/mixed; "
          "boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\ntext\n--b\nContent-Type: "
          "application/pdf\n"
          "Content-Transfer-Encoding: base64\n\nAAAA\n--b--\n");
  // A rebuilt message of an earlier run still waiting, an old backup of
  // another message of the same name, and what a killed run and the
  // administrator left in the work folder.
  AddPair(folder, "0C01AA", "From: earlier\n\nwaiting\n");
  folder.Write("c/BACKUP/0AB001.d", "an older message of that name\n");
  folder.Write("c/WORK/0OLD01.d", "left by a killed run\n");
  folder.Write("c/WORK/temp.txt", "left by a killed run\n");
  folder.Write("c/WORK/x.001", "left by a killed run\n");
  folder.Write("c/WORK/admin.doc", "the administrator's own file\n");
}

struct Outcome {
  int status = -1;
  std::vector<std::string> screen;
  std::vector<std::string> errors;
  std::vector<std::string> messages;  // the commands'
  std::string log;
  std::map<std::string, std::string> files;  // below the folder, but the log
};

// A run in-process over the host's files, on the stack `kind`, of a spool
// made by `make`. The run starts in the folder `cwd` below the test folder
// (where attxfer.cfg and the log are); drive C: is the folder "c". `done`
// is called before the folder goes.
Outcome RunOnce(const std::function<void(const TempFolder&)>& make,
                StorageKind kind, const std::string& cwd = "",
                const std::function<void(const TempFolder&)>& done = {}) {
  TempFolder folder;
  make(folder);
  testing_support::WholeRun run;
  run.current_dir = (folder.path() / cwd).lexically_normal().string();
  while (run.current_dir.size() > 1 && run.current_dir.back() == '/') {
    run.current_dir.pop_back();
  }
  run.env.values["ATTXFER_DRIVE_C"] = (folder.path() / "c").string();
  dos::HostFileSystem host;
  Outcome outcome;
  outcome.status = run.Run(host, kind);
  outcome.screen = run.console.screen;
  outcome.errors = run.console.errors;
  outcome.messages = run.console.messages;
  for (const std::string& name : folder.Files()) {
    if (name.ends_with(".log")) {
      outcome.log = folder.Read(name);
    } else {
      outcome.files[name] = folder.Read(name);
    }
  }
  // Messages name host paths: the test folder's differs from run to run.
  const std::string root = folder.path().string();
  for (std::vector<std::string>* lines :
       {&outcome.screen, &outcome.errors, &outcome.messages}) {
    for (std::string& text : *lines) {
      for (std::size_t at = text.find(root); at != std::string::npos;
           at = text.find(root, at)) {
        text.replace(at, root.size(), "@");
      }
    }
  }
  if (done) done(folder);
  return outcome;
}

void ExpectSameOutcome(const Outcome& held, const Outcome& plain) {
  EXPECT_EQ(held.status, plain.status);
  EXPECT_EQ(held.screen, plain.screen);
  EXPECT_EQ(held.errors, plain.errors);
  EXPECT_EQ(held.messages, plain.messages);
  EXPECT_TRUE(held.log == plain.log) << "the run logs differ";
  std::vector<std::string> names_held, names_plain;
  for (const auto& [name, bytes] : held.files) names_held.push_back(name);
  for (const auto& [name, bytes] : plain.files) names_plain.push_back(name);
  ASSERT_EQ(names_held, names_plain);
  for (const auto& [name, bytes] : held.files) {
    EXPECT_TRUE(bytes == plain.files.at(name)) << name << " differs";
  }
}

TEST(ScratchTest, VariedMailGivesTheSameRunOnBothStacks) {
  const Outcome held = RunOnce(VariedSpool, StorageKind::kHeldWorkFiles);
  const Outcome plain = RunOnce(VariedSpool, StorageKind::kPlain);
  ASSERT_EQ(held.status, 0) << testing::PrintToString(held.errors);
  ExpectSameOutcome(held, plain);
  // What the overlay held and what the run did not make.
  EXPECT_EQ(held.files.count("c/WORK/admin.doc"), 1u);
  EXPECT_EQ(held.files.count("c/SPOOL/0AB006.d"), 1u);
}

bool CanMountTmpfs() {
  TempFolder probe;
  probe.MakeFolder("run");
  const std::filesystem::path at = probe.path() / "run";
  if (!testing_support::MountTmpfs(at, "size=16k")) return false;
  testing_support::Unmount(at);
  return true;
}

// A run that ends through the error exit halfway (its log's disk fills up
// while the work folder holds every message): the same lines, the same
// files, and the same nothing left in the work folder.
TEST(ScratchTest, AnErrorExitHalfwayGivesTheSameRun) {
  if (!CanMountTmpfs()) {
    GTEST_SKIP() << "needs a tmpfs (root, or a user namespace) for a full disk";
  }
  auto make = [](const TempFolder& folder) {
    folder.MakeFolder("run");
    if (!testing_support::MountTmpfs(folder.path() / "run", "size=16k")) return;
    StandardLayout(folder, "run/");
    // Enough mail for more than one piece of the log.
    for (int i = 0; i < 60; ++i) {
      const std::string name = "0AB" + std::to_string(100 + i);
      AddPair(folder, name,
              MimeMessage("m", "Text.\n",
                          {{"f" + std::to_string(i) + ".bin",
                            "application/octet-stream",
                            RandomBytes(2000, static_cast<unsigned>(i))}}));
    }
  };
  auto unmount = [](const TempFolder& folder) {
    testing_support::Unmount(folder.path() / "run");
  };
  const Outcome held =
      RunOnce(make, StorageKind::kHeldWorkFiles, "run", unmount);
  const Outcome plain = RunOnce(make, StorageKind::kPlain, "run", unmount);
  EXPECT_EQ(held.status, 1) << testing::PrintToString(held.errors);
  ExpectSameOutcome(held, plain);
}

// Large messages, whose work takes threads of its own (the flushes, the
// early writeback, the backup copied ahead, the decoded attachments made
// as they are read), where no thread can be started (a task limit, no
// address space for a stack): every one of those does its work on the
// run's own thread, and the run is the same, byte for byte.
TEST(ScratchTest, ARunWhoseThreadsCannotStartIsTheSameRun) {
  auto make = [](const TempFolder& folder) {
    StandardLayout(folder);
    AddPair(
        folder, "0AB001",
        MimeMessage(
            "large", "A large one.\n",
            {{"large.zip", "application/zip", RandomBytes(3 << 20, 21)},
             {"other.pdf", "application/pdf", RandomBytes(1500 << 10, 22)}}));
    for (int i = 0; i < 12; ++i) {
      AddPair(folder, "0AB1" + std::to_string(10 + i),
              MimeMessage("small", "Text.\n",
                          {{"f.bin", "application/octet-stream",
                            RandomBytes(3000, 30 + i)}}));
    }
  };
  const Outcome threaded = RunOnce(make, StorageKind::kHeldWorkFiles);
  const std::size_t refused_before = dos::RefusedWorkersForTesting();
  dos::RefuseWorkersForTesting(true);
  const Outcome alone = RunOnce(make, StorageKind::kHeldWorkFiles);
  dos::RefuseWorkersForTesting(false);
  // Each threaded path was tried: the flusher, the writeback, the copies
  // ahead and the producers of the large message's attachments.
#ifdef _WIN32
  // The Windows host has no writeback and begins no copy ahead.
  EXPECT_GE(dos::RefusedWorkersForTesting() - refused_before, 2u);
#else
  EXPECT_GE(dos::RefusedWorkersForTesting() - refused_before, 4u);
#endif
  ASSERT_EQ(threaded.status, 0) << testing::PrintToString(threaded.errors);
  ExpectSameOutcome(threaded, alone);
}

// The work folder on a disk too small for one of the messages, on the
// plain stack (the work copies reach the work folder's disk only there, or
// where the work folder is the spool or the backup folder): the copy into
// it fails, the log says which command, file and reason, the run ends
// normally with status 3 and one line on standard error, and the message
// it could not take in waits in the spool, byte for byte.
TEST(ScratchTest, AFullWorkDiskOnThePlainStackIsStatusThreeAndLosesNothing) {
  if (!CanMountTmpfs()) {
    GTEST_SKIP() << "needs a tmpfs (root, or a user namespace) for a full disk";
  }
  std::string small, big;
  auto make = [&](const TempFolder& folder) {
    StandardLayout(folder);
    ASSERT_TRUE(
        testing_support::MountTmpfs(folder.path() / "c" / "WORK", "size=64k"));
    small = MimeMessage(
        "a file", "Here it is.\n",
        {{"data.bin", "application/octet-stream", RandomBytes(2000, 3)}});
    big = MimeMessage(
        "a file", "Here it is.\n",
        {{"data.bin", "application/octet-stream", RandomBytes(200 * 1024, 4)}});
    AddPair(folder, "0AB001", small);
    AddPair(folder, "0AB002", big);
  };
  auto unmount = [](const TempFolder& folder) {
    testing_support::Unmount(folder.path() / "c" / "WORK");
  };
  const Outcome r = RunOnce(make, StorageKind::kPlain, "", unmount);

  EXPECT_EQ(r.status, 3) << testing::PrintToString(r.errors);
  EXPECT_NE(r.log.find("\r\n ERROR: the command 'copy C:\\SPOOL\\0*.? "
                       "C:\\WORK' failed: error 61 (disk full) on "),
            std::string::npos);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.back().rfind(
                "attxfer: some mail stays in the spool for a later run: the "
                "command 'copy C:\\SPOOL\\0*.? C:\\WORK' failed: error 61 "
                "(disk full) on @/c/WORK/",
                0),
            0u)
      << r.errors.back();
  EXPECT_NE(r.errors.back().find("; see @/"), std::string::npos);
  // The big message stays; the small one, copied before the disk filled,
  // was rebuilt and backed up as it arrived.
  EXPECT_TRUE(r.files.at("c/SPOOL/0AB002.d") == big);
  EXPECT_EQ(r.files.count("c/SPOOL/0AB002.x"), 1u);
  if (r.files.count("c/SPOOL/0AB001.d") == 0) {
    EXPECT_TRUE(r.files.at("c/BACKUP/0AB001.d") == small);
  }
}

}  // namespace
