// What the overlay promises beyond the file-system contract (which it also
// passes, file_system_contract_test.cpp): the files a run makes in a
// scratch folder stay off the host until WriteOut and then appear whole with
// their times; files that were there before are the host's at once; memory
// stays within its limits; a copy of a host file is read from the file the
// host keeps open, and refused once that file was changed in place; a whole
// copy is known without reading either file; a private copy changes nothing
// on the host; lines and parts appended by reference are the same bytes.
#include "dos/storage/overlay/overlay_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dos/channels.h"
#include "dos/commands/line_ends.h"
#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "dos/host_paths.h"
#include "dos/host_platform.h"
#include "dos/storage/forwarding_file_system.h"
#include "support/command_copy.h"
#include "support/expect_dos_error.h"
#include "support/faulty_file_system.h"
#include "support/host_programs.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using testing_support::ExpectDosError;
using testing_support::TempFolder;

void Put(FileSystem& fs, const std::string& path, std::string_view bytes) {
  std::unique_ptr<WriteStream> out = fs.OpenWrite(path, /*append=*/false);
  out->Write(bytes);
  out->Close();
}

using testing_support::CopyAsTheCommandDoes;

std::string Pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(seed + i * 7 + (i >> 9));
  }
  return bytes;
}

class OverlayTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const {
    return (folder_.path() / name).string();
  }
  // The files below `dir` on the host. On Windows a spill file has a name
  // while it is open (there are no files without one): a hidden name that
  // no listing of the run shows (WindowsHostTest), left out here too.
  std::vector<std::string> OnHost(const std::string& dir) const {
    std::vector<std::string> files = folder_.Files(dir);
#ifdef _WIN32
    std::erase_if(files, [](const std::string& name) {
      return HostBaseName(name).starts_with(".attxfer-spill-");
    });
#endif
    return files;
  }

  TempFolder folder_;
  HostFileSystem host_;
};

TEST_F(OverlayTest, ScratchFilesStayOffTheHostUntilWriteOut) {
  folder_.Write("work/before.txt", "there before the run\n");
  OverlayFileSystem fs(host_);
  fs.KeepScratch(At("work"));
  const std::string work = At("work");

  Put(fs, JoinHostPath(work, "a.txt"), "line one\nline two\n");
  CopyAsTheCommandDoes(fs, JoinHostPath(work, "a.txt"),
                       JoinHostPath(work, "b.txt"));
  ASSERT_TRUE(fs.RewriteLineEnds(JoinHostPath(work, "b.txt"), LineEnds::kCrLf));
  Put(fs, JoinHostPath(work, "gone.txt"), "made and removed\n");
  fs.Remove(JoinHostPath(work, "gone.txt"));
  // Large enough to leave memory for a spill file, which has no name.
  Put(fs, JoinHostPath(work, "big.bin"), Pattern(3 << 20, 1));
  EXPECT_EQ((std::vector<std::string>{"before.txt"}), OnHost("work"));

  // The file that was there is the host's: changed and removed at once.
  Put(fs, JoinHostPath(work, "before.txt"), "changed\n");
  EXPECT_EQ("changed\n", folder_.Read("work/before.txt"));
  fs.SetModificationTime(JoinHostPath(work, "a.txt"), 1000000000);

  EXPECT_TRUE(fs.WriteOut().empty());
  EXPECT_EQ(
      (std::vector<std::string>{"a.txt", "b.txt", "before.txt", "big.bin"}),
      OnHost("work"));
  EXPECT_EQ("line one\nline two\n", folder_.Read("work/a.txt"));
  EXPECT_EQ("line one\r\nline two\r\n", folder_.Read("work/b.txt"));
  EXPECT_TRUE(folder_.Read("work/big.bin") == Pattern(3 << 20, 1));
  struct stat st;
  ASSERT_EQ(0, ::stat(At("work/a.txt").c_str(), &st));
  EXPECT_EQ(1000000000, st.st_mtime);

  fs.Remove(JoinHostPath(work, "before.txt"));
  EXPECT_FALSE(folder_.Exists("work/before.txt"));
}

// Refuses to put a file onto a name that ends so (permission denied).
class RefusingFileSystem : public ForwardingFileSystem {
 public:
  RefusingFileSystem(FileSystem& inner, std::string tail)
      : ForwardingFileSystem(inner), tail_(std::move(tail)) {}
  void Rename(const std::string& from, const std::string& to) override {
    Check(to);
    ForwardingFileSystem::Rename(from, to);
  }
  void Replace(const std::string& temp, const std::string& path) override {
    Check(path);
    ForwardingFileSystem::Replace(temp, path);
  }

 private:
  void Check(const std::string& to) const {
    if (to.ends_with(tail_)) throw DosError(kPermissionDenied, "refused " + to);
  }
  std::string tail_;
};

// A file that cannot be written out is named; the others are written, and
// no hidden name stays behind.
TEST_F(OverlayTest, WriteOutNamesWhatItCouldNotWrite) {
  testing_support::MemoryFileSystem memory;
  memory.AddDirectory("work");
  RefusingFileSystem refusing(memory, "/lost.txt");
  OverlayFileSystem fs(refusing);
  fs.KeepScratch("work");
  Put(fs, "work/kept.txt", "kept\n");
  Put(fs, "work/lost.txt", "lost\n");
  const std::vector<OverlayFileSystem::Failure> failures = fs.WriteOut();
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ("work/lost.txt", failures[0].path);
  EXPECT_EQ(kPermissionDenied, failures[0].number);
  EXPECT_EQ((std::map<std::string, std::string>{{"work/kept.txt", "kept\n"}}),
            memory.Files("work"));
}

TEST_F(OverlayTest, MemoryStaysWithinItsLimits) {
  const OverlayLimits limits{/*file_in_memory=*/4096, /*memory_total=*/16384};
  OverlayFileSystem fs(host_, OverlayFileSystem::Mode::kPassThrough, limits);
  fs.KeepScratch(folder_.path().string());
  for (int i = 0; i < 40; ++i) {
    Put(fs, At("f" + std::to_string(i)), Pattern(3000, static_cast<char>(i)));
  }
  Put(fs, At("large"), Pattern(100000, 'L'));
  EXPECT_LE(fs.PeakMemory(), limits.memory_total);
  for (int i = 0; i < 40; ++i) {
    EXPECT_TRUE(ReadWholeFile(fs, At("f" + std::to_string(i))) ==
                Pattern(3000, static_cast<char>(i)));
  }
  EXPECT_TRUE(ReadWholeFile(fs, At("large")) == Pattern(100000, 'L'));
  EXPECT_EQ(std::vector<std::string>{}, OnHost(""));
}

// A copy of a host file into the scratch folder too big for memory is the
// host's file, kept open: it reads the bytes of the copy after the file was
// removed, and refuses them (57) once the file was changed in place.
TEST_F(OverlayTest, AKeptCopyIsTheHostFileAsItWasCopied) {
  const OverlayLimits limits{/*file_in_memory=*/16, /*memory_total=*/64};
  OverlayFileSystem fs(host_, OverlayFileSystem::Mode::kPassThrough, limits);
  folder_.Write("spool/removed.d", Pattern(50000, 'r'));
  folder_.Write("spool/changed.d", Pattern(50000, 'c'));
  folder_.MakeFolder("work");
  fs.KeepScratch(At("work"));
  for (const char* name : {"removed.d", "changed.d"}) {
    CopyAsTheCommandDoes(fs, At("spool/") + name, At("work/") + name);
  }
  ASSERT_EQ(0, ::unlink(At("spool/removed.d").c_str()));
  folder_.Write("spool/changed.d", Pattern(50000, 'C'));
  EXPECT_TRUE(ReadWholeFile(fs, At("work/removed.d")) == Pattern(50000, 'r'));
#ifdef _WIN32
  // Windows keeps no original open (Keep answers nullptr): the copy was
  // made when it was asked for, and keeps the bytes it had then.
  EXPECT_TRUE(ReadWholeFile(fs, At("work/changed.d")) == Pattern(50000, 'c'));
#else
  ExpectDosError(kDeviceIoError,
                 [&] { ReadWholeFile(fs, At("work/changed.d")); });
#endif
  EXPECT_EQ(std::vector<std::string>{}, OnHost("work"));
}

// Counts the files opened for reading below the overlay.
class CountingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    ++opened;
    return ForwardingFileSystem::OpenRead(path);
  }
  int opened = 0;
};

// A whole copy the overlay made is known for one without reading either
// file, until one of them changes; a copy over a target that holds the
// source already is known too (so the copy command can leave it).
TEST_F(OverlayTest, AWholeCopyIsKnownWithoutReading) {
  CountingFileSystem counting(host_);
  OverlayFileSystem fs(counting);
  folder_.Write("spool/0AB.d", "the message\n");
  folder_.MakeFolder("backup");
  CopyAsTheCommandDoes(fs, At("spool/0AB.d"), At("backup/0AB.d"));
  const int opened = counting.opened;
  EXPECT_TRUE(fs.IsCopyOf(At("backup/0AB.d"), At("spool/0AB.d")));
  EXPECT_TRUE(SameContent(fs, At("spool/0AB.d"), At("backup/0AB.d")));
  EXPECT_EQ(opened, counting.opened);

  // Another file of the same bytes is the same, but no copy.
  folder_.Write("spool/0AC.d", "the message\n");
  EXPECT_FALSE(fs.IsCopyOf(At("backup/0AB.d"), At("spool/0AC.d")));
  EXPECT_TRUE(SameContent(fs, At("spool/0AC.d"), At("backup/0AB.d")));
  // A change through the overlay ends what it knows.
  Put(fs, At("spool/0AB.d"), "changed\n");
  EXPECT_FALSE(fs.IsCopyOf(At("backup/0AB.d"), At("spool/0AB.d")));
  EXPECT_FALSE(SameContent(fs, At("spool/0AB.d"), At("backup/0AB.d")));
}

// A whole copy of a host file into a scratch folder keeps the source's
// size, time and identity as the host learned them at the opening, before
// any byte was read: a file still being written, grown after that, differs
// from them, though it is the same file. The record is given once, is no
// record of the same bytes (the work file is compared with its original as
// that is now), goes with a rename and ends with a write.
TEST_F(OverlayTest, AWholeCopyKeepsItsSourceAsOpened) {
  folder_.Write("spool/0AB.d", "the first part\n");
  folder_.Write("spool/0AC.d", "another\n");
  folder_.MakeFolder("work");
  OverlayFileSystem fs(host_);
  fs.KeepScratch(At("work"));
  ASSERT_EQ(host_.TellsInfoWhenOpened(), fs.KeepsOpenedInfo(At("work")));
  if (!host_.TellsInfoWhenOpened()) {
    GTEST_SKIP() << "the host learns nothing when it opens a file";
  }
  EXPECT_FALSE(fs.KeepsOpenedInfo(At("spool")));  // not held: no record
  const FileInfo before = host_.Info(At("spool/0AB.d"));

  const std::string work = At("work/0AB.d");
  {
    std::unique_ptr<ReadStream> in = fs.OpenRead(At("spool/0AB.d"));
    // The writer goes on between the opening and the copy's read.
    std::ofstream(At("spool/0AB.d"), std::ios::app) << "and the rest\n";
    std::unique_ptr<WriteStream> out = fs.CreateNew(At("work/.attxfer-1.tmp"));
    ASSERT_NE(nullptr, out);
    fs.Copy(*in, *out);
    in.reset();
    out->Close();
    fs.Replace(At("work/.attxfer-1.tmp"), work);
  }
  const FileInfo now = host_.Info(At("spool/0AB.d"));
  EXPECT_FALSE(fs.IsCopyOf(work, At("spool/0AB.d")));
  EXPECT_FALSE(fs.TakeSourceAsOpened(work, At("spool/0AC.d")));
  const std::optional<FileInfo> opened =
      fs.TakeSourceAsOpened(work, At("spool/0AB.d"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(before.size, opened->size);
  EXPECT_EQ(before.mtime, opened->mtime);
  EXPECT_FALSE(opened->identity.empty());
  EXPECT_EQ(before.identity, opened->identity);
  EXPECT_EQ(now.identity, opened->identity);
  EXPECT_NE(now.size, opened->size);
  EXPECT_FALSE(fs.TakeSourceAsOpened(work, At("spool/0AB.d")));

  CopyAsTheCommandDoes(fs, At("spool/0AC.d"), At("work/0AC.d"));
  Put(fs, At("work/0AC.d"), "rewritten\n");
  EXPECT_FALSE(fs.TakeSourceAsOpened(At("work/0AC.d"), At("spool/0AC.d")));
}

// What is known of the whole copies made stays with the files it speaks
// of: a run copies every message under a hidden name of its own, renames
// it, and removes the original, and each path touched was followed to the
// end of the run (of 20,000 messages, hundreds of thousands of paths). A
// copy whose files are still as they were stays known; the reader of its
// source is gone before its target takes its name, as in the copy command.
TEST_F(OverlayTest, WhatIsKnownOfCopiesDoesNotGrowWithTheFilesCopied) {
  OverlayFileSystem fs(host_);
  folder_.MakeFolder("backup");
  const auto copy = [&](const std::string& name, int number) {
    std::unique_ptr<ReadStream> in = fs.OpenRead(At("spool/" + name));
    const std::string temp =
        At("backup/.attxfer-" + std::to_string(100000 + number) + ".tmp");
    std::unique_ptr<WriteStream> out = fs.CreateNew(temp);
    ASSERT_NE(nullptr, out);
    fs.Copy(*in, *out);
    in.reset();
    out->Close();
    fs.Replace(temp, At("backup/" + name));
  };
  folder_.Write("spool/0KEEP.d", "kept\n");
  copy("0KEEP.d", 0);
  for (int i = 1; i <= 2000; ++i) {
    const std::string name = "0M" + std::to_string(i) + ".d";
    folder_.Write("spool/" + name, "message " + std::to_string(i) + "\n");
    copy(name, i);
    ASSERT_TRUE(fs.IsCopyOf(At("backup/" + name), At("spool/" + name)));
    fs.Remove(At("spool/" + name));
  }
  EXPECT_LT(fs.FollowedPaths(), 200u);
  EXPECT_TRUE(fs.IsCopyOf(At("backup/0KEEP.d"), At("spool/0KEEP.d")));
  EXPECT_FALSE(fs.IsCopyOf(At("backup/0M1.d"), At("spool/0M1.d")));
}

TEST_F(OverlayTest, APrivateCopyChangesNothingOnTheHost) {
  folder_.Write("spool/0AB.d", "mail\n");
  folder_.Write("spool/0AB.x", "control\n");
  folder_.MakeFolder("backup");
  OverlayFileSystem fs(host_, OverlayFileSystem::Mode::kPrivate);
  CopyAsTheCommandDoes(fs, At("spool/0AB.d"), At("backup/0AB.d"));
  fs.Remove(At("spool/0AB.d"));
  fs.Rename(At("spool/0AB.x"), At("spool/0AC.x"));
  Put(fs, At("spool/0AC.x"), "new control\n");
  fs.MakeDirectory(At("spool/sub"));
  Put(fs, At("spool/sub/inside"), "inside\n");

  EXPECT_EQ(EntryKind::kNone, fs.Stat(At("spool/0AB.d")));
  EXPECT_EQ("mail\n", ReadWholeFile(fs, At("backup/0AB.d")));
  EXPECT_EQ("new control\n", ReadWholeFile(fs, At("spool/0AC.x")));
  EXPECT_EQ("inside\n", ReadWholeFile(fs, At("spool/sub/inside")));
  EXPECT_EQ((std::vector<std::string>{"spool/0AB.d", "spool/0AB.x"}),
            OnHost(""));
  EXPECT_EQ("mail\n", folder_.Read("spool/0AB.d"));
  EXPECT_EQ("control\n", folder_.Read("spool/0AB.x"));
}

// The current folder "." is a folder like the others in a private copy:
// asking what it is keeps the copy's picture of it (a dry run's log lives
// there).
TEST_F(OverlayTest, APrivateCopyKeepsItsFilesInTheCurrentFolder) {
  OverlayFileSystem fs(host_, OverlayFileSystem::Mode::kPrivate);
  const std::string name = "attxfer-private-test.log";
  ASSERT_EQ(EntryKind::kNone, host_.Stat(name));
  Put(fs, name, "the preview's log\r\n");
  EXPECT_EQ(EntryKind::kDirectory, fs.Stat("."));
  EXPECT_EQ(EntryKind::kFile, fs.Stat(name));
  EXPECT_EQ("the preview's log\r\n", ReadWholeFile(fs, name));
  EXPECT_EQ(EntryKind::kNone, host_.Stat(name));
}

// Lines copied by Channels as they were read, and the encoded attachment
// appended whole, are parts of the files they came from: the same bytes,
// and no memory for them.
TEST_F(OverlayTest, LinesAndFilesAppendedByReferenceAreTheSameBytes) {
  testing_support::MemoryFileSystem memory;
  memory.AddDirectory("c/work");
  OverlayFileSystem fs(memory);
  fs.KeepScratch("c/work");
  std::string message;
  for (int i = 0; i < 5000; ++i)
    message += "line " + std::to_string(i) + "\r\n";
  message += "a lone\rCR and a bare\nLF\r\n";
  Put(fs, "c/work/in.txt", message);
  Put(fs, "c/work/lines.txt", "one\r\ntwo\r\n");
  const std::size_t held = fs.MemoryInUse();

  DosPaths paths(fs, DriveMap{{'C', "c"}});
  Channels channels(paths);
  channels.OpenInput(1, "C:\\WORK\\IN.TXT");
  channels.OpenOutput(2, "C:\\WORK\\OUT.TXT");
  channels.WriteLine(2, "first");
  std::string expected = "first\r\n";
  std::string line;
  while (!channels.Eof(1)) {
    channels.ReadLine(1, line);
    channels.WriteLine(2, line);
    expected += line + "\r\n";
  }
  channels.Close(1);
  channels.OpenInput(3, "C:\\WORK\\LINES.TXT");
  channels.CopyLines(3, 2);
  expected += "one\r\ntwo\r\n";
  channels.Close(3);
  // Lines read as heads of a few bytes and written in pieces: the head,
  // the rest as it is read, the line's end.
  channels.OpenInput(1, "C:\\WORK\\IN.TXT");
  std::string head;
  while (!channels.Eof(1)) {
    const bool more = channels.ReadLineHead(1, head, 4);
    channels.Write(2, head);
    expected += head;
    if (more) {
      channels.ReadRest(1, [&](std::string_view piece) {
        channels.Write(2, piece);
        expected += piece;
      });
    }
    channels.Write(2, "\r\n");
    expected += "\r\n";
  }
  channels.Close(1);
  channels.Close(2);
  EXPECT_TRUE(ReadWholeFile(fs, "c/work/OUT.TXT") == expected);
  EXPECT_LT(fs.MemoryInUse(), held + 1024);
}

// A file made of parts of another is still being written while its writer
// is open, whatever its last part is: a copy made then is bytes of its own
// and keeps them when the file goes on. (It shared the file's parts, so
// what was written later appeared in the copy too.)
TEST_F(OverlayTest, ACopyOfAFileStillBeingWrittenKeepsItsBytes) {
  testing_support::MemoryFileSystem memory;
  memory.AddDirectory("c/work");
  OverlayFileSystem fs(memory);
  fs.KeepScratch("c/work");
  const std::string source = Pattern(5000, 'a');
  Put(fs, "c/work/in.txt", source);
  std::unique_ptr<WriteStream> growing = fs.OpenWrite("c/work/grow.txt", false);
  {
    std::unique_ptr<ReadStream> in = fs.OpenRead("c/work/in.txt");
    ASSERT_TRUE(fs.AppendPart(*in, 100, 1000, *growing));
  }
  {
    std::unique_ptr<ReadStream> in = fs.OpenRead("c/work/grow.txt");
    std::unique_ptr<WriteStream> out = fs.OpenWrite("c/work/copy.txt", false);
    fs.Copy(*in, *out);
    out->Close();
  }
  const std::string copied = ReadWholeFile(fs, "c/work/copy.txt");
  growing->Write("written after the copy");
  growing->Close();
  EXPECT_TRUE(ReadWholeFile(fs, "c/work/copy.txt") == copied);
  EXPECT_TRUE(ReadWholeFile(fs, "c/work/grow.txt") ==
              source.substr(100, 1000) + "written after the copy");
}

// A copy of a host file learns as it is first read whether it holds CR LF
// ends and bare LF ends; a line-end round trip trusts what it learned, so a
// CR LF that only one read of a piece shows (at the very end, or split
// between two pieces) must still be seen.
TEST_F(OverlayTest, LineEndsLearnedFromAReadGiveTheConvertersBytes) {
  const std::string plain = std::string(4095, 'a');
  const std::string cases[] = {
      plain + "\r\n" + "b\nc\n",  // CR LF split between two pieces
      "a\nb\n" + plain + "\r\n",  // CR LF the last two bytes
      plain + "\r" + "x\ny\n",    // a lone CR at a piece's end
      "a\r\nb\r\nc\n",            // both, in one piece
      std::string(10000, '\r'),   // CRs and no line feed
      // Too large for memory: the host's file, its views made on a thread.
      std::string(3 << 20, 'a') + "\r\nb\nc\r" + plain + "\n",
  };
  folder_.MakeFolder("spool");
  folder_.MakeFolder("work");
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(bytes.size() - 8)));
    OverlayFileSystem fs(host_);
    fs.KeepScratch(At("work"));
    folder_.Write("spool/m.d", bytes);
    CopyAsTheCommandDoes(fs, At("spool/m.d"), At("work/m.d"));
    {
      std::unique_ptr<ReadStream> in = fs.OpenRead(At("work/m.d"));
      char piece[4096];
      std::string read;
      for (std::size_t got; (got = in->Read(piece, sizeof piece)) > 0;) {
        read.append(piece, got);
      }
      ASSERT_TRUE(read == bytes);
    }
    std::string expected = bytes;
    for (LineEnds to : {LineEnds::kCrLf, LineEnds::kLf}) {
      if (fs.RewriteLineEnds(At("work/m.d"), to)) {
        expected =
            to == LineEnds::kCrLf ? Unix2Dos(expected) : Dos2Unix(expected);
      }
      EXPECT_TRUE(ReadWholeFile(fs, At("work/m.d")) == expected);
    }
    EXPECT_TRUE(expected == Dos2Unix(Unix2Dos(bytes)));
  }
}

// Makes the ASCII letters of its source upper-case, counting its runs;
// with `fail_after`, fails (57) before it would make more bytes than that.
class UpperCase : public Derivation {
 public:
  explicit UpperCase(std::optional<std::size_t> fail_after = std::nullopt)
      : fail_after_(fail_after) {}
  void Produce(ReadStream& source, WriteStream& out) const override {
    ++runs;
    char buf[1000];
    std::size_t made = 0;
    for (std::size_t got; (got = source.Read(buf, sizeof buf)) > 0;) {
      for (std::size_t i = 0; i < got; ++i) {
        if (buf[i] >= 'a' && buf[i] <= 'z')
          buf[i] = static_cast<char>(buf[i] - 32);
      }
      if (fail_after_ && made + got > *fail_after_) {
        throw DosError(kDeviceIoError, "made up");
      }
      out.Write(std::string_view(buf, got));
      made += got;
    }
  }
  mutable std::atomic<int> runs{0};

 private:
  std::optional<std::size_t> fail_after_;
};

std::string UpperCased(std::string bytes) {
  for (char& c : bytes) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return bytes;
}

// Counts the spill files made below the overlay; offers the overlay what
// its host offers (a layer passes on the seam alone).
class SpillCounting : public ForwardingFileSystem, public HostExtras {
 public:
  explicit SpillCounting(HostFileSystem& host)
      : ForwardingFileSystem(host), host_(host) {}
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& dir) override {
    ++spills;
    return ForwardingFileSystem::CreateSpillFile(dir);
  }
  std::unique_ptr<HeldBytes> Keep(
      std::unique_ptr<ReadStream>& stream) override {
    return host_.Keep(stream);
  }
  void PrepareCopy(const std::string& source, const std::string& dir) override {
    host_.PrepareCopy(source, dir);
  }
  int spills = 0;

 private:
  HostFileSystem& host_;
};

// A file derived from one too large for memory (a decoded attachment of a
// large message) is made as it is read, on a thread of its own: it is
// neither held nor spilled, it gives the derivation's bytes each time it
// is read (its source may be gone from the folder by then), its size is
// known once it was read whole, a reader may stop early, and a failure of
// the derivation reaches the reader. Of a small file the bytes are made
// at once, by the caller.
TEST_F(OverlayTest, AFileDerivedFromALargeOneIsMadeAsItIsRead) {
  const OverlayLimits limits{/*file_in_memory=*/16 * 1024,
                             /*memory_total=*/64 * 1024};
  SpillCounting counting(host_);
  OverlayFileSystem fs(counting, OverlayFileSystem::Mode::kPassThrough, limits);
  std::string message;
  while (message.size() < (3u << 20)) {
    message += "a line of mail " + std::to_string(message.size()) + "\n";
  }
  folder_.Write("spool/m.d", message);
  folder_.MakeFolder("work");
  fs.KeepScratch(At("work"));
  CopyAsTheCommandDoes(fs, At("spool/m.d"), At("work/m.d"));
  ASSERT_TRUE(fs.RewriteLineEnds(At("work/m.d"), LineEnds::kCrLf));
  auto upper = std::make_shared<UpperCase>();
  ASSERT_TRUE(fs.WriteDerived(At("work/m.d"), At("work/m.up"), upper));
  fs.Remove(At("work/m.d"));
  EXPECT_EQ(0, upper->runs);

  const std::string expected = UpperCased(Unix2Dos(message));
  EXPECT_TRUE(ReadWholeFile(fs, At("work/m.up")) == expected);
  EXPECT_EQ(expected.size(), fs.Info(At("work/m.up")).size);
  EXPECT_EQ(1, upper->runs);
  EXPECT_TRUE(ReadWholeFile(fs, At("work/m.up")) == expected);
  {
    std::unique_ptr<ReadStream> in = fs.OpenRead(At("work/m.up"));
    char some[100];
    ASSERT_EQ(sizeof some, in->Read(some, sizeof some));
    EXPECT_EQ(expected.substr(0, sizeof some), std::string(some, sizeof some));
  }
#ifdef _WIN32
  // The work copy itself is spilled there: no original is kept open.
  EXPECT_EQ(1, counting.spills);
#else
  EXPECT_EQ(0, counting.spills);
#endif
  EXPECT_LE(fs.PeakMemory(), limits.memory_total);

  CopyAsTheCommandDoes(fs, At("spool/m.d"), At("work/n.d"));
  ASSERT_TRUE(
      fs.WriteDerived(At("work/n.d"), At("work/n.up"),
                      std::make_shared<UpperCase>(std::size_t{1} << 20)));
  ExpectDosError(kDeviceIoError, [&] { ReadWholeFile(fs, At("work/n.up")); });

  folder_.Write("spool/s.d", "small");
  CopyAsTheCommandDoes(fs, At("spool/s.d"), At("work/s.d"));
  EXPECT_FALSE(fs.WriteDerived(At("work/s.d"), At("work/s.up"), upper));
  // Out of memory too, but small: a thread would cost more than it saves.
  folder_.Write("spool/t.d", std::string(100 * 1024, 't'));
  CopyAsTheCommandDoes(fs, At("spool/t.d"), At("work/t.d"));
  EXPECT_FALSE(fs.WriteDerived(At("work/t.d"), At("work/t.up"), upper));
  EXPECT_EQ(std::vector<std::string>{}, OnHost("work"));
}

// Each byte of its input as a line of its own ("x" CR LF), or with LF
// alone: the shape of the UU encoding, lines ended by CR LF only.
class ByteLines : public ByteTransform {
 public:
  explicit ByteLines(bool lf) : lf_(lf) {}
  void Feed(std::string_view in, std::string& out) override {
    for (char c : in) {
      out += c == '\r' || c == '\n' ? '.' : c;
      out += lf_ ? "\n" : "\r\n";
    }
  }
  void Finish(std::string&) override {}

 private:
  bool lf_;
};

// dos2unix.com of a file made of text and of lines appended by reference
// rewrites the text and makes the lines with LF ends at once; the bytes
// are those the converter makes of the whole, also where a CR at the end
// of one part meets a LF at the start of the next.
TEST_F(OverlayTest, AFileOfTextAndLinesTakesLfEndsPartByPart) {
  testing_support::MemoryFileSystem memory;
  memory.AddDirectory("c/work");
  OverlayFileSystem fs(memory);
  fs.KeepScratch("c/work");
  Put(fs, "c/work/data.bin", "abc\r\n");
  const TransformMaker lines{[] { return std::make_unique<ByteLines>(false); },
                             /*lines=*/true,
                             [] { return std::make_unique<ByteLines>(true); }};
  ASSERT_TRUE(fs.WriteTransformed("c/work/data.bin", "c/work/data.001", lines));
  struct Case {
    const char* name;
    std::string before;  // text written before the lines
    std::string after;   // and after them
  };
  const Case cases[] = {
      {"text with CR LF ends", "one\r\ntwo\r\n", ""},
      {"a CR before the lines, a LF after them", "one\r", "\nthree\r\n"},
      {"lone CRs and bare LFs", "a\rb\nc\r\n", "\r\r\n\n"},
      {"the lines alone", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<WriteStream> out = fs.OpenWrite("c/work/temp.txt", false);
    out->Write(c.before);
    {
      std::unique_ptr<ReadStream> in = fs.OpenRead("c/work/data.001");
      ASSERT_TRUE(fs.AppendLines(*in, *out));
    }
    out->Write(c.after);
    out->Close();
    const std::string whole = ReadWholeFile(fs, "c/work/temp.txt");
    ASSERT_EQ(c.before + "a\r\nb\r\nc\r\n.\r\n.\r\n" + c.after, whole);
    ASSERT_TRUE(fs.RewriteLineEnds("c/work/temp.txt", LineEnds::kLf));
    EXPECT_EQ(Dos2Unix(whole), ReadWholeFile(fs, "c/work/temp.txt"));
  }
}

}  // namespace
}  // namespace dos
