// The run journal end to end: a run killed again and again, and then run to
// its end, delivers every attachment exactly once and keeps every original
// in the backup byte for byte; the repair pass removes nothing the journal
// does not show a run made (mail named like a new message, a later
// message's control file); an original that changes after its backup was
// copied stays in the spool; and a run log whose flush fails ends with
// status 3.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"
#include "support/platform_skips.h"

namespace {

using e2e::SpoolPair;
using e2e::TempFolder;

const std::string kJournal = "c/WORK/.attxfer.journal";

// Sixteen messages of one to three attachments, and two without any.
std::vector<SpoolPair> Spool() {
  std::vector<SpoolPair> spool;
  for (int i = 0; i < 16; ++i) {
    const std::string name =
        "0AB0" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    std::vector<testing_support::Attachment> files;
    std::vector<std::string> bytes;
    for (int a = 0; a <= i % 3; ++a) {
      bytes.push_back(testing_support::RandomBytes(
          200 + 37 * static_cast<std::size_t>(i + a),
          static_cast<unsigned>(1000 + 10 * i + a)));
      files.push_back({"f" + std::to_string(a) + ".bin",
                       "application/octet-stream", bytes.back()});
    }
    spool.push_back({name,
                     testing_support::MimeMessage(name, "Files.\n", files),
                     testing_support::ControlFile(name), bytes});
  }
  spool.push_back(e2e::PlainPair("0AB100"));
  spool.push_back(e2e::PlainPair("0AB101"));
  return spool;
}

struct Sequence {
  int kills = 0;
  int delivered_more_than_once = 0;  // attachments, after the last run
};

// Runs `spool` killed after the n-th command for each n of `kills` in turn
// (a run that ends first is just a run), then once to its end. With
// `lose_journal`, the journal a kill leaves is removed before the next run:
// the control, a run that has only names to go by.
Sequence KillAndFinish(const std::vector<SpoolPair>& spool,
                       const std::vector<int>& kills, bool lose_journal) {
  TempFolder folder;
  folder.StandardLayout();
  e2e::WritePairs(folder, spool);
  Sequence sequence;
  for (int n : kills) {
    const e2e::RunResult run =
        folder.Run({}, {{"ATTXFER_TEST_KILL_AFTER", std::to_string(n)}});
    if (run.status == 0) continue;
    EXPECT_EQ(run.status, 128 + 9 /* SIGKILL */) << run.err;
    ++sequence.kills;
    if (lose_journal) std::filesystem::remove(folder.path() / kJournal);
  }
  const e2e::RunResult last = folder.Run();
  EXPECT_EQ(last.status, 0) << last.err;
  e2e::ExpectOriginalsKept(folder, spool);
  const std::multiset<std::string> delivered =
      e2e::DeliveredAttachments(folder);
  std::set<std::string> seen;
  for (const SpoolPair& pair : spool) {
    for (const std::string& attachment : pair.attachments) {
      if (delivered.count(attachment) > 1 && seen.insert(attachment).second) {
        ++sequence.delivered_more_than_once;
      }
    }
  }
  if (!lose_journal) {
    e2e::ExpectDeliveredOnce(folder, spool);
    // Nothing of the runs is left in the work folder, the journal neither.
    EXPECT_EQ(folder.Files("c/WORK"), std::vector<std::string>{});
  }
  return sequence;
}

// Kill points drawn the same way every time (a small LCG): each sequence
// kills most runs before they could finish, and some late.
std::vector<std::vector<int>> KillSequences() {
  std::vector<std::vector<int>> sequences;
  unsigned state = 12345;
  for (int s = 0; s < 6; ++s) {
    std::vector<int> kills;
    for (int k = 0; k < 10; ++k) {
      state = state * 1103515245u + 12345u;
      kills.push_back(1 + static_cast<int>((state >> 8) % 250));
    }
    sequences.push_back(kills);
  }
  return sequences;
}

TEST(JournalTest, KilledAgainAndAgainEachAttachmentArrivesOnce) {
  const std::vector<SpoolPair> spool = Spool();
  int kills = 0;
  for (const std::vector<int>& sequence : KillSequences()) {
    const Sequence result = KillAndFinish(spool, sequence, false);
    kills += result.kills;
    EXPECT_EQ(result.delivered_more_than_once, 0);
    if (HasFailure()) return;
  }
  RecordProperty("kills", kills);
  EXPECT_GT(kills, 40);
}

// The control: without the journal, the same kills deliver attachments
// twice (the originals a killed run had rebuilt but not yet removed are
// rebuilt again), though no mail is lost.
TEST(JournalTest, WithoutTheJournalTheSameKillsDeliverTwice) {
  const std::vector<SpoolPair> spool = Spool();
  int twice = 0;
  for (const std::vector<int>& sequence : KillSequences()) {
    twice += KillAndFinish(spool, sequence, true).delivered_more_than_once;
  }
  RecordProperty("delivered_more_than_once", twice);
  EXPECT_GT(twice, 0);
}

// Pairs named like the program's new messages, with one empty file, are
// mail the program did not make: no journal shows it made them, so they
// stay whole, and the new messages of this run take other names.
TEST(JournalTest, MailNamedLikeANewMessageIsLeftAlone) {
  TempFolder folder;
  folder.StandardLayout();
  const SpoolPair message = e2e::PairWithAttachment("0AB001", "a.bin", 900, 7);
  e2e::WritePairs(folder, {message});
  const std::map<std::string, std::string> foreign = {
      {"c/SPOOL/0C01AA.d", ""},
      {"c/SPOOL/0C01AA.x", testing_support::ControlFile("0C01AA")},
      {"c/SPOOL/0c99zz.d", "From: x\nSubject: not ours\n\nkeep me\n"},
      {"c/SPOOL/0c99zz.x", ""}};
  for (const auto& [path, bytes] : foreign) folder.Write(path, bytes);
  // Also after a killed run, whose journal names other new messages.
  const e2e::RunResult killed =
      folder.Run({}, {{"ATTXFER_TEST_KILL_AFTER", "12"}});
  ASSERT_EQ(killed.status, 128 + 9 /* SIGKILL */);
  const e2e::RunResult run = folder.Run();
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [path, bytes] : foreign) {
    ASSERT_TRUE(folder.Exists(path)) << path;
    EXPECT_EQ(folder.Read(path), bytes) << path;
  }
  EXPECT_TRUE(folder.Exists("c/SPOOL/0C01AB.d"));
  e2e::ExpectDeliveredOnce(folder, {message});
}

// Spool names come round again: a later message's control file that
// arrives before its data file, with the same bytes as the backed-up one of
// that name, is a message of its own, not a leftover of a run; it stays,
// and once its data file is there it is rebuilt, the earlier backup kept.
TEST(JournalTest, ALaterMessagesControlFileIsNotTakenForALeftover) {
  TempFolder folder;
  folder.StandardLayout();
  const SpoolPair first = e2e::PairWithAttachment("0AB001", "a.bin", 900, 7);
  e2e::WritePairs(folder, {first});
  ASSERT_EQ(folder.Run().status, 0);
  ASSERT_EQ(folder.Read("c/BACKUP/0AB001.x"), first.control);

  const SpoolPair later = e2e::PairWithAttachment("0AB001", "b.bin", 700, 8);
  ASSERT_EQ(later.control, first.control);
  folder.Write("c/SPOOL/0AB001.x", later.control);
  const e2e::RunResult between = folder.Run();
  ASSERT_EQ(between.status, 0) << between.err;
  ASSERT_TRUE(folder.Exists("c/SPOOL/0AB001.x"));
  EXPECT_EQ(folder.Read("c/SPOOL/0AB001.x"), later.control);

  folder.Write("c/SPOOL/0AB001.d", later.data);
  ASSERT_EQ(folder.Run().status, 0);
  EXPECT_FALSE(folder.Exists("c/SPOOL/0AB001.d"));
  EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d"), later.data);
  EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d01"), first.data);
  const std::multiset<std::string> delivered =
      e2e::DeliveredAttachments(folder);
  EXPECT_EQ(delivered.count(first.attachments[0]), 1u);
  EXPECT_EQ(delivered.count(later.attachments[0]), 1u);
}

#ifndef _WIN32
// The process of the attxfer binary working in `folder` (the child of a
// tracer), or 0.
pid_t ProgramIn(const TempFolder& folder) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (!error && cwd == folder.path() &&
        exe.filename() == std::filesystem::path(ATTXFER_BINARY).filename()) {
      return static_cast<pid_t>(std::stol(pid));
    }
  }
  return 0;
}

// Whether the process is stopped (by a signal, or at a stop of its tracer).
bool Stopped(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0) {
      return line.find("(stopped)") != std::string::npos ||
             line.find("(tracing stop)") != std::string::npos;
    }
  }
  return false;
}

// Runs the program in `folder` under strace, which stops it (SIGSTOP) at its
// `count`-th call of `syscall` ("syncfs": a flush; with `path`, only the
// calls on that file, relative to the folder, count); once it stands still,
// `change` runs while it does, and then the run goes on. `ready`: what must
// be there before it counts as stopped where the test wants it, asked with
// the program's process (bounded: a run that never gets there is let go
// after half a minute, and the test's checks fail).
e2e::RunResult RunStoppedAt(const TempFolder& folder,
                            const std::string& syscall, int count,
                            const std::function<bool(pid_t)>& ready,
                            const std::function<void()>& change,
                            const std::string& path = "") {
  e2e::RunResult result;
  std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
  if (!path.empty()) command.insert(command.end(), {"-P", path});
  command.insert(
      command.end(),
      {"-e", "trace=" + syscall, "-e",
       "inject=" + syscall + ":signal=SIGSTOP:when=" + std::to_string(count),
       ATTXFER_BINARY});
  std::thread run([&] {
    result = testing_support::RunProgram(
        command, folder.path(),
        {{"ATTXFER_DRIVE_C", "c"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  });
  pid_t pid = 0;
  for (int i = 0; i < 3000; ++i) {
    pid = ProgramIn(folder);
    if (pid != 0 && ready(pid) && Stopped(pid)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  change();
  // Let it go on; a stop that came after this is let go too.
  while (pid != 0 && ProgramIn(folder) == pid) {
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.join();
  return result;
}

// The number of the system call the process stands in (/proc/PID/syscall),
// or -1 when it runs.
long SyscallOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return -1;
  return number;
}

// A message whose writer put its control file down first and has written
// the first kWritten bytes of its data file so far.
constexpr std::size_t kWritten = 1000;
SpoolPair HalfWritten(const TempFolder& folder) {
  folder.StandardLayout();
  const SpoolPair whole = e2e::PairWithAttachment("0AB001", "a.bin", 1500, 9);
  folder.Write("c/SPOOL/0AB001.x", whole.control);
  folder.Write("c/SPOOL/0AB001.d", whole.data.substr(0, kWritten));
  return whole;
}

// ... and finishes it in place.
void FinishWriting(const TempFolder& folder, const SpoolPair& whole) {
  std::ofstream out(folder.path() / "c/SPOOL/0AB001.d",
                    std::ios::binary | std::ios::app);
  out << whole.data.substr(kWritten);
}

// The run that met the file changed left it in the spool, whole, and
// nothing beside it.
void ExpectOnlyTheOriginalStays(const TempFolder& folder,
                                const SpoolPair& whole) {
  EXPECT_EQ(folder.Read("c/SPOOL/0AB001.d"), whole.data);
  EXPECT_EQ(folder.Read("c/SPOOL/0AB001.x"), whole.control);
  EXPECT_EQ(folder.Files("c/SPOOL"),
            (std::vector<std::string>{"0AB001.d", "0AB001.x"}));
}

// After the run that left it, the next run rebuilds the message as it is
// now, whole; the backup holds it so, and the spool's new messages hold its
// attachment once, whole, and nothing made of the cut part.
void ExpectRebuiltWhole(const TempFolder& folder, const SpoolPair& whole) {
  const e2e::RunResult second = folder.Run();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(folder.Exists("c/SPOOL/0AB001.d"));
  EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d"), whole.data);
  const std::multiset<std::string> delivered =
      e2e::DeliveredAttachments(folder);
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered.count(whole.attachments[0]), 1u);
}
#endif

// A data file still being written when the run copies it: its backup holds
// what was there then; the writer finishes it in place before the removal,
// and the original, no longer what the backup holds, stays in the spool for
// the next run, which rebuilds it whole; the new message the run made of
// the cut part leaves the spool again. The run is stopped at the flush that
// comes between the backup and the removal.
TEST(JournalTest, AnOriginalThatChangedAfterItsBackupStays) {
  ATTXFER_SKIP_ON_WINDOWS("needs strace to stop a run at its flush");
#ifndef _WIN32
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  TempFolder folder;
  const SpoolPair whole = HalfWritten(folder);
  const std::string written = whole.data.substr(0, kWritten);

  const e2e::RunResult first = RunStoppedAt(
      folder, "syncfs", 2,
      [&](pid_t) { return folder.Exists("c/BACKUP/0AB001.d"); },
      [&] {
        EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d"), written);
        FinishWriting(folder, whole);
      });
  ASSERT_EQ(first.status, 0) << first.err;
  ExpectOnlyTheOriginalStays(folder, whole);
  EXPECT_EQ(e2e::LogLinesWith(folder, "changed in the incoming directory"),
            (std::vector<std::string>{
                " 0AB001.d changed in the incoming directory after this run"
                " read it, so it stays there."}));
  EXPECT_EQ(e2e::LogLinesWith(folder, "withdrawn"),
            (std::vector<std::string>{"del C:\\SPOOL\\0C01AA.? - withdrawn "
                                      "from the incoming directory."}));

  // The next run rebuilds it as it is now; the backup keeps both.
  ExpectRebuiltWhole(folder, whole);
#endif
}

// A data file still being written when the run reads it (its control file
// put down first), finished before the run comes to its backup: nothing
// made of what the run read (it is cut short) stays in the spool, the
// original stays as it is now, and the next run rebuilds it whole, its
// attachment once. The run is stopped at its first flush (after the intake
// read the spool, before anything of the message is made), or at its first
// rename (its first new message going into the spool, before the backup).
// A stop counts once the journal shows the run got there: a traced run
// stands still for its tracer at other calls too.
TEST(JournalTest, AnOriginalThatChangedAfterTheRunReadItStays) {
  ATTXFER_SKIP_ON_WINDOWS("needs strace to stop a run at a system call");
#ifndef _WIN32
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  // Where it is stopped, and the journal's line that shows it got there (a
  // stop of the tracer's own, at any system call, does not count).
  const std::pair<std::string, std::string> stops[] = {
      {"syncfs", "plan 0AB001 "}, {"rename", "make 0AB001 "}};
  for (const auto& stop : stops) {
    // Named, not a structured binding: clang 14 lets no lambda capture one.
    const std::string& syscall = stop.first;
    const std::string& line = stop.second;
    SCOPED_TRACE("stopped at the first " + syscall);
    TempFolder folder;
    const SpoolPair whole = HalfWritten(folder);

    const e2e::RunResult first = RunStoppedAt(
        folder, syscall, 1,
        [&](pid_t) {
          return folder.Exists(kJournal) &&
                 folder.Read(kJournal).find(line) != std::string::npos;
        },
        [&] {
          EXPECT_FALSE(folder.Exists("c/BACKUP/0AB001.d"));
          FinishWriting(folder, whole);
        });
    ASSERT_EQ(first.status, 0) << first.err;
    ExpectOnlyTheOriginalStays(folder, whole);
    EXPECT_EQ(
        e2e::LogLinesWith(folder, "changed in the incoming directory").size(),
        1u);

    ExpectRebuiltWhole(folder, whole);
  }
#endif
}

// A message of two attachments whose writer put its control file down
// first and has written its data file as far as the middle of the second
// attachment: the first is whole in what a run reads now.
SpoolPair TwoAttachmentsWrittenAsFarAsTheSecond(const TempFolder& folder,
                                                std::size_t& written) {
  folder.StandardLayout();
  const std::vector<std::string> bytes = {
      testing_support::RandomBytes(300, 21),
      testing_support::RandomBytes(1500, 22)};
  const SpoolPair whole{"0AB001",
                        testing_support::MimeMessage(
                            "0AB001", "Files.\n",
                            {{"a.bin", "application/octet-stream", bytes[0]},
                             {"b.bin", "application/octet-stream", bytes[1]}}),
                        testing_support::ControlFile("0AB001"), bytes};
  written = whole.data.find("b.bin") + 600;
  folder.Write("c/SPOOL/0AB001.x", whole.control);
  folder.Write("c/SPOOL/0AB001.d", whole.data.substr(0, written));
  return whole;
}

// The new message a run's journal shows it made whole of the first entry
// of 0AB001, or "".
std::string MadeOfFirstEntry(const TempFolder& folder) {
  if (!folder.Exists(kJournal)) return "";
  const std::string journal = folder.Read(kJournal);
  const std::string made = "made 0AB001 1 ";
  const std::size_t at = journal.find(made);
  return at == std::string::npos ? "" : journal.substr(at + made.size(), 6);
}

// A run killed after it delivered a new message made of a data file still
// being written (its first attachment, whole in what the run read), before
// it backed the message up; the writer then finishes the data file. Where it
// is still the same file, only written to, the next run withdraws what the
// killed run made of the cut part (the journal shows that run made it) and
// rebuilds the message whole: each attachment arrives once. Where another
// file took the name (written beside it and renamed over it), the new
// message is the only copy of the message it came from, and stays.
TEST(JournalTest, WhatAKilledRunMadeOfAFileStillBeingWrittenLeaves) {
  for (const bool same_file : {true, false}) {
    SCOPED_TRACE(same_file ? "written to in place" : "another file");
    TempFolder folder;
    std::size_t written = 0;
    SpoolPair whole;
    std::string made;
    // Killed after ever more commands, until one is killed with the new
    // message of the first entry made (its "made" line is on the disk).
    for (int n = 1; n < 200 && made.empty(); ++n) {
      std::filesystem::remove_all(folder.path() / "c");
      whole = TwoAttachmentsWrittenAsFarAsTheSecond(folder, written);
      const e2e::RunResult killed =
          folder.Run({}, {{"ATTXFER_TEST_KILL_AFTER", std::to_string(n)}});
      ASSERT_EQ(killed.status, 128 + 9 /* SIGKILL */) << killed.err;
      made = MadeOfFirstEntry(folder);
    }
    ASSERT_FALSE(made.empty());
    ASSERT_TRUE(folder.Exists("c/SPOOL/" + made + ".d"));
    const std::string made_bytes = folder.Read("c/SPOOL/" + made + ".d");
    ASSERT_EQ(e2e::DeliveredAttachments(folder).count(whole.attachments[0]),
              1u);
    if (same_file) {
      std::ofstream out(folder.path() / "c/SPOOL/0AB001.d",
                        std::ios::binary | std::ios::app);
      out << whole.data.substr(written);
    } else {
      folder.Write("c/SPOOL/0AB001.new", whole.data);
      std::filesystem::rename(folder.path() / "c/SPOOL/0AB001.new",
                              folder.path() / "c/SPOOL/0AB001.d");
    }

    const e2e::RunResult next = folder.Run();
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(folder.Exists("c/SPOOL/0AB001.d"));
    EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d"), whole.data);
    const std::vector<std::string> withdrawn = e2e::LogLinesWith(
        folder, "changed in the incoming directory after an interrupted run");
    if (same_file) {
      EXPECT_EQ(withdrawn.size(), 1u);
      e2e::ExpectDeliveredOnce(folder, {whole});
    } else {
      EXPECT_EQ(withdrawn.size(), 0u);
      ASSERT_TRUE(folder.Exists("c/SPOOL/" + made + ".d"));
      EXPECT_EQ(folder.Read("c/SPOOL/" + made + ".d"), made_bytes);
      EXPECT_EQ(e2e::DeliveredAttachments(folder).count(whole.attachments[1]),
                1u);
    }
  }
}

// A run killed after it delivered every new message of a data file still
// being written (its first attachment whole in what it read, its second cut
// short), before it removed the original: the next run's repair finds the
// file as that run read it, and would have it only backed up and removed.
// The writer finishes it right after the repair, before the intake reads
// the spool: the new messages of the cut part leave the spool, and the
// message is rebuilt whole, each attachment once. The next run is stopped
// as it opens its journal for appending, the repair's last step (the second
// opening of the journal, once the repair has removed the temporary file
// the killed run left in the backup folder).
TEST(JournalTest, AFileWrittenToBetweenTheRepairAndTheIntakeIsRebuiltWhole) {
  ATTXFER_SKIP_ON_WINDOWS("needs strace to stop a run at a system call");
#ifndef _WIN32
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  TempFolder folder;
  std::size_t written = 0;
  SpoolPair whole;
  const auto all_made = [&] {
    return folder.Exists(kJournal) &&
           folder.Read(kJournal).find("made 0AB001 2 ") != std::string::npos &&
           folder.Exists("c/SPOOL/0AB001.d");
  };
  // Killed after ever more commands, until one is killed with both new
  // messages made (their "made" lines on the disk) and the original there.
  // (A message after it has the run make more before the removal.)
  const SpoolPair after = e2e::PairWithAttachment("0AB002", "c.bin", 700, 23);
  for (int n = 1; n < 200 && !all_made(); ++n) {
    std::filesystem::remove_all(folder.path() / "c");
    whole = TwoAttachmentsWrittenAsFarAsTheSecond(folder, written);
    e2e::WritePairs(folder, {after});
    const e2e::RunResult killed =
        folder.Run({}, {{"ATTXFER_TEST_KILL_AFTER", std::to_string(n)}});
    ASSERT_EQ(killed.status, 128 + 9 /* SIGKILL */) << killed.err;
  }
  ASSERT_TRUE(all_made());
  const std::string temp = "c/BACKUP/.attxfer-0AB001.d-000001.tmp";
  folder.Write(temp, "");

  const e2e::RunResult next = RunStoppedAt(
      folder, "openat", 2,
      [&](pid_t pid) {
        return !folder.Exists(temp) && SyscallOf(pid) == SYS_openat;
      },
      [&] {
        std::ofstream out(folder.path() / "c/SPOOL/0AB001.d",
                          std::ios::binary | std::ios::app);
        out << whole.data.substr(written);
      },
      kJournal);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_FALSE(folder.Exists("c/SPOOL/0AB001.d"));
  EXPECT_EQ(folder.Read("c/BACKUP/0AB001.d"), whole.data);
  EXPECT_EQ(
      e2e::LogLinesWith(
          folder, "changed in the incoming directory after an interrupted run")
          .size(),
      1u);
  e2e::ExpectDeliveredOnce(folder, {whole, after});
#endif
}

// The last flush of a run is the run log's. One that fails (strace makes
// every flush fail with EIO; a spool without attachments has no other)
// is no success: status 3 and the one line on standard error.
TEST(JournalTest, AFailingFlushOfTheRunLogEndsWithStatus3) {
  if (!e2e::StraceWorks()) GTEST_SKIP() << "strace cannot trace a child here";
  TempFolder folder;
  folder.StandardLayout();
  e2e::WritePairs(folder, {e2e::PlainPair("0AB001")});
  const e2e::RunResult run = testing_support::RunProgram(
      {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=syncfs", "-e",
       "inject=syncfs:error=EIO", ATTXFER_BINARY},
      folder.path(),
      {{"ATTXFER_DRIVE_C", "c"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(run.status, 3) << run.err;
  const std::vector<std::string> lines = e2e::SplitLines(run.err, false);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("attxfer: the flush of the run log failed: "
                               "error 57 (",
                               0),
            0u)
      << run.err;
  EXPECT_NE(lines.back().find("; see " + folder.path().string() + "/"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.out.find("Finished running ATTXFER.  Normal exit.") !=
              std::string::npos);
}

}  // namespace
