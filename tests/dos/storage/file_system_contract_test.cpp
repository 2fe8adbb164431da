// One suite run against the host file system (in a temporary folder) and
// against the in-memory one, so tests over MemoryFileSystem see the host's
// error numbers; and against every stack a run is given (run_storage.h)
// over them: the plain one (folder listings kept), the one a run uses with
// the folder held as a work folder (files in memory; with limits of a few
// bytes, every file in spill files or files the host keeps open), and the
// private copy of a dry run. None of them changes an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dos/commands/line_ends.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/host_platform.h"
#include "dos/storage/file_system.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/storage/run_storage.h"
#include "support/expect_dos_error.h"
#include "support/host_programs.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using testing_support::ExpectDosError;

struct HostSetup {
  testing_support::TempFolder folder;
  HostFileSystem fs;
  std::string root = folder.path().string();
};

struct MemorySetup {
  MemorySetup() { fs.MakeDirectory(root); }
  testing_support::MemoryFileSystem fs;
  std::string root = "t";
};

template <typename Platform>
class FileSystemContractTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) {
    return JoinHostPath(setup_.root, name);
  }
  void Put(const std::string& name, std::string_view bytes,
           bool append = false) {
    std::unique_ptr<WriteStream> out = fs().OpenWrite(Path(name), append);
    out->Write(bytes);
    out->Close();
    out->Close();  // harmless twice
  }
  std::string Get(const std::string& name) {
    return ReadWholeFile(fs(), Path(name));
  }
  FileSystem& fs() { return setup_.fs; }

  Platform setup_;
};

// The stacks a run is given (run_storage.h): the plain one (kept listings
// over the host), the one a run uses with its work folder (here the test's
// folder) held in memory, the same with limits that put every byte of a
// held file in a spill file (or leave it in the host's file), and the
// private copy of a dry run.
constexpr OverlayLimits kTinyLimits{/*file_in_memory=*/16, /*memory_total=*/64};

struct PlainHostSetup {
  HostSetup host;
  RunStorage storage{host.fs, StorageKind::kPlain};
  FileSystem& fs = storage.fs();
  std::string root = host.root;
};

struct PlainMemorySetup {
  PlainMemorySetup() {
    memory.GiveStamps();
    memory.AddDirectory(root);
  }
  std::string root = "t";
  testing_support::MemoryFileSystem memory;
  RunStorage storage{memory, StorageKind::kPlain};
  FileSystem& fs = storage.fs();
};

struct HeldHostSetup {
  HeldHostSetup() { storage.work_folder_holder()->KeepScratch(root); }
  HostSetup host;
  RunStorage storage{host.fs};
  FileSystem& fs = storage.fs();
  std::string root = host.root;
};

struct SpillingHostSetup {
  SpillingHostSetup() { storage.work_folder_holder()->KeepScratch(root); }
  HostSetup host;
  RunStorage storage{host.fs, {StorageKind::kHeldWorkFiles, kTinyLimits}};
  FileSystem& fs = storage.fs();
  std::string root = host.root;
};

struct SpillingMemorySetup {
  SpillingMemorySetup() {
    memory.AddDirectory(root);
    storage.work_folder_holder()->KeepScratch(root);
  }
  std::string root = "t";
  testing_support::MemoryFileSystem memory;
  RunStorage storage{memory, {StorageKind::kHeldWorkFiles, kTinyLimits}};
  FileSystem& fs = storage.fs();
};

// A private copy changes nothing on the host: the folder stays empty.
struct PrivateHostSetup {
  ~PrivateHostSetup() {
    EXPECT_EQ(std::vector<DirEntry>{}.size(), host.fs.List(root).size());
  }
  HostSetup host;
  RunStorage storage{host.fs, StorageKind::kPrivateCopy};
  FileSystem& fs = storage.fs();
  std::string root = host.root;
};

struct PrivateMemorySetup {
  PrivateMemorySetup() { memory.AddDirectory(root); }
  ~PrivateMemorySetup() { EXPECT_EQ(0u, memory.List(root).size()); }
  std::string root = "t";
  testing_support::MemoryFileSystem memory;
  RunStorage storage{memory, StorageKind::kPrivateCopy};
  FileSystem& fs = storage.fs();
};

using Setups =
    ::testing::Types<HostSetup, MemorySetup, PlainHostSetup, PlainMemorySetup,
                     HeldHostSetup, SpillingHostSetup, SpillingMemorySetup,
                     PrivateHostSetup, PrivateMemorySetup>;
TYPED_TEST_SUITE(FileSystemContractTest, Setups);

TYPED_TEST(FileSystemContractTest, WritesReadsAndAppends) {
  std::string binary(
      "a\0b\r\n\x1a\xff"
      "end",
      10);
  this->Put("one.bin", binary);
  EXPECT_EQ(binary, this->Get("one.bin"));
  EXPECT_EQ(10u, this->fs().Info(this->Path("one.bin")).size);
  this->Put("one.bin", "more", /*append=*/true);
  EXPECT_EQ(binary + "more", this->Get("one.bin"));
  this->Put("one.bin", "new");
  EXPECT_EQ("new", this->Get("one.bin"));
  this->Put("fresh.txt", "x", /*append=*/true);
  EXPECT_EQ("x", this->Get("fresh.txt"));
}

TYPED_TEST(FileSystemContractTest, ReadsInPiecesAndReturnsZeroAtTheEnd) {
  this->Put("f", "abcdef");
  std::unique_ptr<ReadStream> in = this->fs().OpenRead(this->Path("f"));
  char buf[4];
  EXPECT_EQ(4u, in->Read(buf, 4));
  EXPECT_EQ("abcd", std::string(buf, 4));
  EXPECT_EQ(2u, in->Read(buf, 4));
  EXPECT_EQ(0u, in->Read(buf, 4));
}

// Copy moves what is left of the input after what the output already has
// (buffered or not), and leaves both streams usable; the host does it in
// the kernel where it can.
TYPED_TEST(FileSystemContractTest, CopyMovesTheRestOfTheInput) {
  std::string big;
  for (int i = 0; big.size() < 300 * 1024 + 7; ++i) {
    big += std::to_string(i) + '\0' + "\r\n";
  }
  this->Put("src", big);
  this->Put("empty", "");
  std::unique_ptr<ReadStream> in = this->fs().OpenRead(this->Path("src"));
  char head[10];
  ASSERT_EQ(10u, in->Read(head, 10));
  std::unique_ptr<WriteStream> out =
      this->fs().OpenWrite(this->Path("dst"), /*append=*/false);
  out->Write("prefix");
  this->fs().Copy(*in, *out);
  EXPECT_EQ(0u, in->Read(head, 10));
  std::unique_ptr<ReadStream> empty = this->fs().OpenRead(this->Path("empty"));
  this->fs().Copy(*empty, *out);
  out->Write("suffix");
  out->Close();
  EXPECT_TRUE(this->Get("dst") == "prefix" + big.substr(10) + "suffix");

  // Onto the end of a file opened for appending.
  in = this->fs().OpenRead(this->Path("src"));
  out = this->fs().OpenWrite(this->Path("empty"), /*append=*/true);
  this->fs().Copy(*in, *out);
  out->Close();
  EXPECT_TRUE(this->Get("empty") == big);
}

TYPED_TEST(FileSystemContractTest, StatAndList) {
  this->Put("file.txt", "");
  this->fs().MakeDirectory(this->Path("Sub"));
  EXPECT_EQ(EntryKind::kFile, this->fs().Stat(this->Path("file.txt")));
  EXPECT_EQ(EntryKind::kDirectory, this->fs().Stat(this->Path("Sub")));
  EXPECT_EQ(EntryKind::kNone, this->fs().Stat(this->Path("none")));
  EXPECT_EQ(EntryKind::kNone, this->fs().Stat(this->Path("file.txt/x")));

  std::vector<DirEntry> entries = this->fs().List(this->setup_.root);
  std::vector<std::pair<std::string, bool>> listed;
  for (const DirEntry& entry : entries)
    listed.emplace_back(entry.name, entry.is_directory);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"Sub", true},
                                                       {"file.txt", false}}),
            listed);
  EXPECT_TRUE(this->fs().List(this->Path("Sub")).empty());
}

// Info gives the size and time, and where it gives an identity too, it is
// the one Identity gives (callers take all three from one look).
TYPED_TEST(FileSystemContractTest, InfoGivesSizeTimeAndIdentity) {
  this->Put("file.txt", "12345");
  const FileInfo info = this->fs().Info(this->Path("file.txt"));
  EXPECT_EQ(5u, info.size);
  this->Put("other.txt", "12345");
  const FileInfo other = this->fs().Info(this->Path("other.txt"));
  if (!info.identity.empty()) {
    EXPECT_EQ(this->fs().Identity(this->Path("file.txt")), info.identity);
    EXPECT_NE(info.identity, other.identity);
  }
}

TYPED_TEST(FileSystemContractTest, RenameReplacesAndRemoveDeletes) {
  this->Put("a", "new");
  this->Put("b", "old");
  this->fs().Rename(this->Path("a"), this->Path("b"));
  EXPECT_EQ(EntryKind::kNone, this->fs().Stat(this->Path("a")));
  EXPECT_EQ("new", this->Get("b"));
  this->fs().Remove(this->Path("b"));
  EXPECT_EQ(EntryKind::kNone, this->fs().Stat(this->Path("b")));
}

// Replace is a rename for every caller: the old file is gone, and a folder
// in the way is refused (75) with both entries left as they were.
TYPED_TEST(FileSystemContractTest, ReplacePutsTheNewFileInPlace) {
  this->Put("new", "new bytes");
  this->Put("old", "old bytes");
  this->fs().Replace(this->Path("new"), this->Path("old"));
  EXPECT_EQ(EntryKind::kNone, this->fs().Stat(this->Path("new")));
  EXPECT_EQ("new bytes", this->Get("old"));

  this->Put("new", "first");
  this->fs().Replace(this->Path("new"), this->Path("fresh"));
  EXPECT_EQ(EntryKind::kNone, this->fs().Stat(this->Path("new")));
  EXPECT_EQ("first", this->Get("fresh"));

  this->Put("new", "kept");
  this->fs().MakeDirectory(this->Path("dir"));
  this->Put("dir/inside", "inside");
  ExpectDosError(kPathFileAccessError, [&] {
    this->fs().Replace(this->Path("new"), this->Path("dir"));
  });
  EXPECT_EQ("kept", this->Get("new"));
  EXPECT_EQ("inside", this->Get("dir/inside"));
  ExpectDosError(kFileNotFound, [&] {
    this->fs().Replace(this->Path("none"), this->Path("old"));
  });
  EXPECT_EQ("new bytes", this->Get("old"));
}

TYPED_TEST(FileSystemContractTest, CreateNewNeverTakesAName) {
  this->Put("taken", "kept");
  this->fs().MakeDirectory(this->Path("dir"));
  EXPECT_EQ(nullptr, this->fs().CreateNew(this->Path("taken")));
  EXPECT_EQ(nullptr, this->fs().CreateNew(this->Path("dir")));
  EXPECT_EQ("kept", this->Get("taken"));
  std::unique_ptr<WriteStream> out = this->fs().CreateNew(this->Path("fresh"));
  ASSERT_NE(nullptr, out);
  out->Write("new");
  out->Close();
  EXPECT_EQ("new", this->Get("fresh"));
  ExpectDosError(kPathNotFound,
                 [&] { this->fs().CreateNew(this->Path("nodir/x")); });
}

TYPED_TEST(FileSystemContractTest, FailuresGiveTheDosNumbers) {
  FileSystem& fs = this->fs();
  this->Put("file", "x");
  fs.MakeDirectory(this->Path("dir"));
  const std::string missing = this->Path("missing");
  const std::string in_missing = this->Path("nodir/x");
  const std::string under_file = this->Path("file/x");
  const std::string dir = this->Path("dir");

  ExpectDosError(kFileNotFound, [&] { fs.OpenRead(missing); });
  ExpectDosError(kPathNotFound, [&] { fs.OpenRead(in_missing); });
  ExpectDosError(kPathNotFound, [&] { fs.OpenRead(under_file); });
  ExpectDosError(kPathFileAccessError, [&] { fs.OpenRead(dir); });

  ExpectDosError(kPathNotFound, [&] { fs.OpenWrite(in_missing, false); });
  ExpectDosError(kPathNotFound, [&] { fs.OpenWrite(under_file, true); });
  ExpectDosError(kPathFileAccessError, [&] { fs.OpenWrite(dir, false); });

  ExpectDosError(kFileNotFound, [&] { fs.Info(missing); });
  ExpectDosError(kPathNotFound, [&] { fs.Info(in_missing); });

  ExpectDosError(kPathNotFound, [&] { fs.List(missing); });
  ExpectDosError(kPathNotFound, [&] { fs.List(this->Path("file")); });

  ExpectDosError(kFileNotFound, [&] { fs.Remove(missing); });
  ExpectDosError(kPathNotFound, [&] { fs.Remove(in_missing); });
  ExpectDosError(kPathFileAccessError, [&] { fs.Remove(dir); });

  ExpectDosError(kFileNotFound, [&] { fs.Rename(missing, this->Path("y")); });
  ExpectDosError(kPathNotFound,
                 [&] { fs.Rename(in_missing, this->Path("y")); });
  ExpectDosError(kPathNotFound,
                 [&] { fs.Rename(this->Path("file"), in_missing); });

  ExpectDosError(kPathNotFound, [&] { fs.MakeDirectory(in_missing); });
  ExpectDosError(kPathNotFound,
                 [&] { fs.OpenRead(this->Path(std::string("fi\0le", 5))); });
  EXPECT_EQ("x", this->Get("file"));
}

// SameContent compares bytes, whatever a file system knows of its copies:
// a whole copy is the same until one of the two changes.
TYPED_TEST(FileSystemContractTest, SameContentComparesBytes) {
  FileSystem& fs = this->fs();
  this->Put("a", "the same bytes\r\n");
  this->Put("b", "the same bytes\r\n");
  this->Put("c", "other bytes\r\n");
  {
    std::unique_ptr<ReadStream> in = fs.OpenRead(this->Path("a"));
    std::unique_ptr<WriteStream> out = fs.OpenWrite(this->Path("copy"), false);
    fs.Copy(*in, *out);
    out->Close();
  }
  EXPECT_TRUE(SameContent(fs, this->Path("a"), this->Path("b")));
  EXPECT_FALSE(SameContent(fs, this->Path("a"), this->Path("c")));
  EXPECT_TRUE(SameContent(fs, this->Path("a"), this->Path("copy")));
  EXPECT_TRUE(SameContent(fs, this->Path("copy"), this->Path("a")));
  this->Put("copy", "!", /*append=*/true);
  EXPECT_FALSE(SameContent(fs, this->Path("a"), this->Path("copy")));
  if (HeldFileShortcuts* shortcuts = ShortcutsOf(fs)) {
    EXPECT_FALSE(shortcuts->IsCopyOf(this->Path("copy"), this->Path("a")));
    EXPECT_FALSE(shortcuts->KnownSame(this->Path("a"), this->Path("copy")));
  }
  ExpectDosError(kFileNotFound,
                 [&] { SameContent(fs, this->Path("a"), this->Path("none")); });
}

// A file system that rewrites line ends itself gives the converters'
// bytes, a round trip included; one that does not leaves the file alone.
TYPED_TEST(FileSystemContractTest, LineEndRewritesGiveTheConvertersBytes) {
  FileSystem& fs = this->fs();
  const std::string cases[] = {"a\nb\n", "a\r\nb\nc\rd\r\r\n", "\n\r", "",
                               std::string(70000, 'x') + "\n\r"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 20)));
    this->Put("text", bytes);
    std::string expected = bytes;
    for (LineEnds to : {LineEnds::kCrLf, LineEnds::kLf, LineEnds::kLf,
                        LineEnds::kCrLf, LineEnds::kCrLf}) {
      HeldFileShortcuts* shortcuts = ShortcutsOf(fs);
      if (shortcuts != nullptr &&
          shortcuts->RewriteLineEnds(this->Path("text"), to)) {
        expected =
            to == LineEnds::kCrLf ? Unix2Dos(expected) : Dos2Unix(expected);
      }
      EXPECT_TRUE(this->Get("text") == expected);
      EXPECT_EQ(expected.size(), fs.Info(this->Path("text")).size);
    }
  }
}

}  // namespace
}  // namespace dos
