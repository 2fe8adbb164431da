// The overlay that holds the work folder's files changes nothing a user can
// see: the same spool run with it and without it (ATTXFER_TEST_NO_OVERLAY,
// every work file written to the disk as it goes) gives the same exit
// status, screen, messages, run log, and the same files, byte for byte, in
// the spool, the backup folder and the work folder. The spools hold every
// path the overlay takes: copies held in memory, large ones left in the
// spool file kept open or moved to spill files, line-end round trips, the
// encoder's output as a view, the scan's fragment as parts of the work
// copy, a missing control file, an unknown encoding, mail that cannot be
// named, leftovers of an interrupted run and a file of the administrator's.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/mail_data.h"

namespace {

using e2e::TempFolder;
using testing_support::ControlFile;
using testing_support::MimeMessage;
using testing_support::RandomBytes;

std::string WithCrLf(const std::string& lf) {
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

void AddPair(const TempFolder& folder, const std::string& name,
             const std::string& data, bool with_control = true) {
  folder.Write("c/SPOOL/" + name + ".d", data);
  if (with_control) folder.Write("c/SPOOL/" + name + ".x", ControlFile(name));
}

// Mail of every kind the run treats differently.
void VariedSpool(const TempFolder& folder) {
  folder.StandardLayout();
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
  e2e::RunResult result;
  std::string log;
  std::map<std::string, std::string> files;  // below the folder, but the log
};

// Runs a spool made by `make`, with or without the overlay. `cwd` is the
// folder below the test folder the run starts in; `env` adds to the run's
// environment (a value "@..." names a path below the test folder); `done`
// is called before the folder goes.
Outcome RunOnce(const std::function<void(const TempFolder&)>& make,
                bool overlay, const std::string& cwd = "",
                std::map<std::string, std::string> env = {},
                const std::function<void(const TempFolder&)>& done = {}) {
  TempFolder folder;
  make(folder);
  for (auto& [key, value] : env) {
    if (!value.empty() && value[0] == '@')
      value = folder.path().string() + value.substr(1);
  }
  if (!overlay) env["ATTXFER_TEST_NO_OVERLAY"] = "1";
  Outcome outcome;
  if (cwd.empty()) {
    outcome.result = folder.Run({}, env);
    outcome.log = folder.Log();
  } else {
    outcome.result =
        testing_support::RunProgram({ATTXFER_BINARY}, folder.path() / cwd, env);
    for (const std::string& name : folder.Files(cwd)) {
      if (name.ends_with(".log")) outcome.log = folder.Read(cwd + "/" + name);
    }
  }
  for (const std::string& name : folder.Files()) {
    if (!name.ends_with(".log")) outcome.files[name] = folder.Read(name);
  }
  // Messages name host paths: the test folder's differs from run to run.
  for (std::string* text : {&outcome.result.out, &outcome.result.err}) {
    const std::string root = folder.path().string();
    for (std::size_t at = text->find(root); at != std::string::npos;
         at = text->find(root, at)) {
      text->replace(at, root.size(), "@");
    }
  }
  if (done) done(folder);
  return outcome;
}

void ExpectSameOutcome(const Outcome& with, const Outcome& without) {
  EXPECT_EQ(with.result.status, without.result.status);
  EXPECT_EQ(with.result.out, without.result.out);
  EXPECT_EQ(with.result.err, without.result.err);
  EXPECT_TRUE(with.log == without.log) << "the run logs differ";
  std::vector<std::string> names_with, names_without;
  for (const auto& [name, bytes] : with.files) names_with.push_back(name);
  for (const auto& [name, bytes] : without.files) names_without.push_back(name);
  ASSERT_EQ(names_with, names_without);
  for (const auto& [name, bytes] : with.files) {
    EXPECT_TRUE(bytes == without.files.at(name)) << name << " differs";
  }
}

TEST(ScratchTest, VariedMailGivesTheSameRunWithAndWithoutTheOverlay) {
  const Outcome with = RunOnce(VariedSpool, true);
  const Outcome without = RunOnce(VariedSpool, false);
  ASSERT_EQ(with.result.status, 0) << with.result.err;
  ExpectSameOutcome(with, without);
  // What the overlay held and what the run did not make.
  EXPECT_EQ(with.files.count("c/WORK/admin.doc"), 1u);
  EXPECT_EQ(with.files.count("c/SPOOL/0AB006.d"), 1u);
}

// A run that ends through the error exit halfway (its log's disk fills up
// while the work folder holds every message): the same lines, the same
// files, and the same nothing left in the work folder.
TEST(ScratchTest, AnErrorExitHalfwayGivesTheSameRun) {
  auto make = [](const TempFolder& folder) {
    folder.MakeFolder("run");
    if (mount("tmpfs", (folder.path() / "run").c_str(), "tmpfs", 0,
              "size=16k") != 0)
      return;
    folder.Write("run/attxfer.cfg",
                 "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
    folder.MakeFolder("c/SPOOL");
    folder.MakeFolder("c/WORK");
    folder.MakeFolder("c/BACKUP");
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
  TempFolder probe;
  probe.MakeFolder("run");
  if (mount("tmpfs", (probe.path() / "run").c_str(), "tmpfs", 0, "size=16k") !=
      0) {
    GTEST_SKIP() << "needs a tmpfs (root, or a user namespace) for a full disk";
  }
  umount2((probe.path() / "run").c_str(), MNT_DETACH);
  auto unmount = [](const TempFolder& folder) {
    umount2((folder.path() / "run").c_str(), MNT_DETACH);
  };
  auto run = [&](bool overlay) {
    return RunOnce(make, overlay, "run", {{"ATTXFER_DRIVE_C", "@/c"}}, unmount);
  };
  const Outcome with = run(true);
  const Outcome without = run(false);
  EXPECT_EQ(with.result.status, 1) << with.result.err;
  ExpectSameOutcome(with, without);
}

}  // namespace
