// Whole runs as a small office's administrator meets them: from cron, with
// a configuration saved by Notepad, with the dry run before the real one,
// and with logs that grep and less can read.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"
#include "support/platform_skips.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;
using testing_support::ControlFile;
using testing_support::MimeMessage;

// The run log a run started `minutes` from now (UTC) writes: MMDDHHMM.log.
std::string LogNameIn(int minutes) {
  const std::time_t when = std::time(nullptr) + 60 * minutes;
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &when);
#else
  gmtime_r(&when, &utc);
#endif
  char name[16];
  std::strftime(name, sizeof name, "%m%d%H%M.log", &utc);
  return name;
}

// The usual cron line sends standard output away and mails whatever reaches
// standard error: a run that ends well must leave it empty, whatever the
// built-in commands said. They say it on the screen, as on DOS.
TEST(AdministratorTest, ARunThatEndsWellLeavesStandardErrorEmpty) {
  struct Case {
    const char* name;
    bool undecodable;  // else an empty spool
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"empty spool", false, {"File not found", "File not found"}},
      {"undecodable part",
       true,
       {"Unknown transfer encoding, the body is written as it stands: "
        "photo.hqx",
        "Unknown transfer encoding, the body is written as it stands: "
        "photo.hqx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.StandardLayout();
    if (c.undecodable) {
      folder.Write("c/SPOOL/0AAAA1.d", e2e::UnknownEncodingMessage());
      folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
    }
    // As cron runs it: through the shell, standard output to /dev/null (on
    // Windows, which has no sh, as a scheduled task runs it: standard
    // output goes wherever, standard error is what is looked at).
#ifdef _WIN32
    const e2e::RunResult cron = folder.Run({"-C", folder.path().string()});
#else
    const e2e::RunResult cron = testing_support::RunProgram(
        {"sh", "-c", "exec \"$0\" -C \"$1\" > /dev/null", ATTXFER_BINARY,
         folder.path().string()},
        folder.path());
#endif
    EXPECT_EQ(cron.status, 0) << cron.err;
    EXPECT_EQ(cron.err, "");

    // The same run again, its screen kept: the messages are there.
    TempFolder again;
    again.StandardLayout();
    if (c.undecodable) {
      again.Write("c/SPOOL/0AAAA1.d", e2e::UnknownEncodingMessage());
      again.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
    }
    const e2e::RunResult r = again.Run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> screen = SplitLines(r.out, false);
    std::vector<std::string> shown;
    for (const std::string& line : screen) {
      if (std::find(c.messages.begin(), c.messages.end(), line) !=
          c.messages.end()) {
        shown.push_back(line);
      }
    }
    EXPECT_EQ(shown, c.messages) << r.out;
  }
}

// A folder quoted from attxfer.cfg on standard error shows what the file
// holds: a byte-order mark that is not the file's first bytes, and a tab
// after a folder, cannot be seen as they are.
TEST(AdministratorTest, StandardErrorShowsInvisibleBytesOfTheConfiguration) {
  struct Case {
    const char* name;
    std::string cfg;
    std::string reason;  // the stderr line up to "; see "
  };
  TempFolder folder;
  const Case cases[] = {
      {"a mark before the second folder",
       "C:\\SPOOL\r\n\xEF\xBB\xBF"
       "C:\\WORK\r\nC:\\BACKUP\r\nu@x.org\r\n",
       "attxfer: attxfer.cfg: '\\xEF\\xBB\\xBFC:\\WORK' is no folder with a "
       "drive letter, such as C:\\SPOOL"},
      {"a tab after the spool folder",
       "C:\\SPOOL\t\r\nC:\\WORK\r\nC:\\BACKUP\r\nu@x.org\r\n",
       "attxfer: C:\\SPOOL\\x09 is not a folder (looked for " +
           e2e::ForPerson(folder.path() / "c" / "SPOOL") + "\\x09)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.StandardLayout();
    folder.Write("attxfer.cfg", c.cfg);
    const e2e::RunResult r = folder.Run();
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> err = SplitLines(r.err, false);
    ASSERT_EQ(err.size(), 1u) << r.err;
    EXPECT_EQ(err[0].substr(0, err[0].find("; see ")), c.reason);
  }
}

// A run's log cut inside a line (the disk that holds it filled up), then
// added to by the next run: that run's lines begin on a line of their own,
// so grep and a reader find its opening line where a line begins.
TEST(AdministratorTest, ALogCutInsideALineIsAddedToOnANewLine) {
  const std::map<std::string, std::string> utc = {{"TZ", "UTC"}};
  TempFolder folder;
  folder.StandardLayout();
  folder.Write("c/SPOOL/0AAAA1.d", e2e::UnknownEncodingMessage());
  folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  ASSERT_EQ(folder.Run({}, utc).status, 0);
  std::string cut = folder.Log();
  cut.resize(cut.size() / 2);
  while (cut.back() == '\r' || cut.back() == '\n') cut.pop_back();
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().extension() == ".log") std::filesystem::remove(entry);
  }
  // The next run adds to the log of its minute, whichever that is.
  for (int minutes = 0; minutes < 3; ++minutes) {
    folder.Write(LogNameIn(minutes), cut);
  }
  const e2e::RunResult r = folder.Run({}, utc);
  EXPECT_EQ(r.status, 0) << r.err;

  int added_to = 0;
  for (int minutes = 0; minutes < 3; ++minutes) {
    const std::string log = folder.Read(LogNameIn(minutes));
    if (log == cut) continue;
    ++added_to;
    EXPECT_EQ(log.compare(0, cut.size(), cut), 0);
    std::size_t opens = 0;
    for (std::size_t at = 0;
         (at = log.find("OPEN #9: ", at)) != std::string::npos; at += 9) {
      ++opens;
      EXPECT_TRUE(at == 0 || log.compare(at - 2, 2, "\r\n") == 0)
          << log.substr(at < 40 ? 0 : at - 40, 80);
    }
    EXPECT_EQ(opens, 2u);
    EXPECT_NE(log.find("\r\nOPEN #9: " + LogNameIn(minutes) +
                       " for append as #9\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(added_to, 1);
}

// A notice address the run cannot use notifies nobody: one warning on
// standard error, naming the address and the configuration, and one line in
// the log; the run goes on as before (the control file of an attachment that
// is missing gets no address). An empty fourth line asks for none.
TEST(AdministratorTest, AnUnusableNoticeAddressIsWarnedOf) {
  struct Case {
    std::string address;
    std::string fault;  // "" for no warning
  };
  const Case cases[] = {
      {"root", "has no \"@\""},
      {"postmaster@localhost", "has no \".\""},
      {"a@b.c", "is shorter than six characters"},
      {"", ""},
      {"user@example.org", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    TempFolder folder;
    folder.StandardLayout(c.address);
    folder.Write("c/SPOOL/0AAAA1.d", testing_support::NestedForwards());
    folder.Write("c/SPOOL/0AAAA1.x", ControlFile("0AAAA1") + "Z fifth line\n");
    const e2e::RunResult r = folder.Run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder.Files("c/SPOOL"),
              (std::vector<std::string>{
                  "0C01AA.d", "0C01AA.x", "0C01AB.d", "0C01AB.x", "0C01AC.d",
                  "0C01AC.x", "0C01AD.d", "0C01AD.x", "0C01AE.d", "0C01AE.x"}));
    // The fifth forward's attachment is missing: the trap writes its
    // control file again.
    const bool used = c.address == "user@example.org";
    EXPECT_EQ(folder.Read("c/SPOOL/0C01AE.x"),
              "U uucp gateway\nF D.gatewC01AE\nI D.gatewC01AE\nC rmail "
              "user\nZ fifth line" +
                  std::string(used ? " user@example.org" : "") + "\n");
    const std::vector<std::string> log = folder.LogLines();
    const std::string log_line = " The notice address '" + c.address + "' " +
                                 c.fault + ", so it is not used.";
    if (c.fault.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(std::find(log.begin(), log.end(), log_line), log.end());
      continue;
    }
    EXPECT_EQ(r.err, "attxfer: warning: the notice address '" + c.address +
                         "' in " +
                         e2e::ForPerson(folder.path() / "attxfer.cfg") + " " +
                         c.fault +
                         ", so it is not used: no notice goes out for an "
                         "attachment that cannot be decoded.\n");
    // Right after the address test, as the rest of the log stands.
    const auto at =
        std::find(log.begin(), log.end(), " Checking for valid e-mail address");
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(*(at + 1), log_line);
  }
}

// The line on standard error up to where it says where more is told: the
// real run names its log, a dry run says that it writes none.
std::string Reason(const e2e::RunResult& r) {
  const std::vector<std::string> err = SplitLines(r.err, false);
  if (err.empty()) return "";
  const std::string& last = err.back();
  for (const char* tail : {"; see ", "; a dry run writes no log"}) {
    const std::size_t at = last.find(tail);
    if (at != std::string::npos) return last.substr(0, at);
  }
  return last;
}

// The dry run's last line, which says what it would deliver.
std::string Prediction(const e2e::RunResult& dry) {
  const std::vector<std::string> out = SplitLines(dry.out, false);
  return out.empty() ? "" : out.back();
}

// An ordinary user (the machine's "nobody"; the tests run as root, whom no
// permission stops) meets folders it may not write: the dry run, on its
// private copy, must end as the real run then does, with its status and its
// reason, and never point at a log it does not write.
TEST(AdministratorTest, ADryRunAsAnOrdinaryUserEndsAsTheRealRun) {
  ATTXFER_SKIP_ON_WINDOWS(
      "needs root, runuser and the user nobody; Windows grants by access "
      "lists");
#ifndef _WIN32
  if (::geteuid() != 0 || ::access("/usr/sbin/runuser", X_OK) != 0 ||
      testing_support::RunProgram({"id", "nobody"}, "/").status != 0) {
    GTEST_SKIP() << "needs root, runuser and the user nobody";
  }
  struct Case {
    const char* name;
    const char* read_only;  // a folder, or the log, the user may not write
    // The spool a shared folder with the sticky bit, its mail root's: the
    // user may add new messages there but not remove the originals.
    bool sticky_spool;
    int status;  // the real run's
    // What it did: originals rebuilt and removed, new messages, staying.
    int rebuilt, added, stay;
  };
  const Case cases[] = {
      {"all writable", nullptr, false, 0, 2, 2, 1},
      {"read-only backup folder", "c/BACKUP", false, 1, 0, 0, 3},
      {"read-only spool", "c/SPOOL", false, 1, 0, 0, 3},
      {"read-only work folder", "c/WORK", false, 1, 0, 0, 3},
      {"read-only folder for the log", ".", false, 1, 0, 0, 3},
      {"sticky spool of another user's mail", nullptr, true, 3, 0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.StandardLayout();
    e2e::WritePairs(folder,
                    {e2e::PairWithAttachment("0AAAA1", "a.pdf", 3000, 1),
                     e2e::PairWithAttachment("0AAAA2", "b.pdf", 4000, 2),
                     e2e::PlainPair("0AAAA3")});
    const std::string top = folder.path().string();
    ASSERT_EQ(
        testing_support::RunProgram({"chown", "-R", "nobody", top}, "/").status,
        0);
    if (c.sticky_spool) {
      const std::string spool = (folder.path() / "c/SPOOL").string();
      ASSERT_EQ(testing_support::RunProgram({"chown", "-R", "root", spool}, "/")
                    .status,
                0);
      ASSERT_EQ(
          testing_support::RunProgram({"chmod", "1777", spool}, "/").status, 0);
    }
    if (c.read_only != nullptr) {
      ASSERT_EQ(
          testing_support::RunProgram(
              {"chmod", "a-w", (folder.path() / c.read_only).string()}, "/")
              .status,
          0);
    }
    const auto as_nobody = [&](std::vector<std::string> args) {
      std::vector<std::string> argv = {"runuser", "-u", "nobody", "--",
                                       e2e::BinaryForAnyUser()};
      argv.insert(argv.end(), args.begin(), args.end());
      return testing_support::RunProgram(argv, folder.path());
    };
    const e2e::RunResult dry = as_nobody({"--dry-run"});
    const e2e::RunResult real = as_nobody({});
    // Root can remove what nobody made, whatever the modes.
    EXPECT_EQ(real.status, c.status) << real.err;
    EXPECT_EQ(dry.status, real.status) << dry.err;
    EXPECT_EQ(Reason(dry), Reason(real));
    EXPECT_EQ(dry.err.find("; see "), std::string::npos) << dry.err;
    EXPECT_EQ(Prediction(dry),
              "attxfer --dry-run: 3 messages in the spool: " +
                  std::to_string(c.rebuilt) + " would be rebuilt into " +
                  std::to_string(c.added) +
                  " new messages (one an attachment), " +
                  std::to_string(c.stay) + " would stay; nothing was changed.");
    int data_files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.path() / "c/SPOOL")) {
      if (entry.path().extension() == ".d") ++data_files;
    }
    EXPECT_EQ(data_files, c.added + c.stay);
  }
#endif
}

// The configuration's folder on a small disk of its own, the drive with the
// mail on another with room: a run holds its work files in memory and
// spills what does not fit next to its work folder (here the decoded
// attachments of a message with more large ones than are decoded only as
// they are read), and a dry run must do the same, not charge what it holds
// to the configuration's disk, so that it predicts the real run.
TEST(AdministratorTest,
     ADryRunWithTheConfigurationOnASmallDiskPredictsTheRealRun) {
  TempFolder folder;
  folder.MakeFolder("cfg");
  e2e::Tmpfs small(folder.path() / "cfg", "size=256k");
  if (!small.mounted()) GTEST_SKIP() << small.why();
  folder.MakeFolder("drive/SPOOL");
  folder.MakeFolder("drive/WORK");
  folder.MakeFolder("drive/BACKUP");
  folder.Write("cfg/attxfer.cfg",
               "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
  std::vector<testing_support::Attachment> files;
  for (unsigned i = 0; i < 18; ++i) {
    files.push_back({"f" + std::to_string(i) + ".bin",
                     "application/octet-stream",
                     testing_support::RandomBytes(2300 * 1024, i)});
  }
  folder.Write("drive/SPOOL/0AAAA1.d", MimeMessage("many", "Here.\n", files));
  folder.Write("drive/SPOOL/0AAAA1.x", ControlFile("0AAAA1"));
  const std::map<std::string, std::string> env = {
      {"ATTXFER_DRIVE_C", (folder.path() / "drive").string()}};
  const std::string cfg = (folder.path() / "cfg").string();

  const e2e::RunResult dry = folder.Run({"-C", cfg, "--dry-run"}, env);
  const e2e::RunResult real = folder.Run({"-C", cfg}, env);
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(dry.status, real.status) << dry.err;
  EXPECT_EQ(Reason(dry), Reason(real));
  EXPECT_EQ(Prediction(dry),
            "attxfer --dry-run: 1 messages in the spool: 1 would be rebuilt "
            "into 18 new messages (one an attachment), 0 would stay; nothing "
            "was changed.");
  EXPECT_EQ(folder.Files("drive/SPOOL").size(), 36u);
}

}  // namespace
