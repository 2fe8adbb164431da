// The host file system and entries that are no regular files: what a
// listing calls them, and that none is ever opened for mail. A FIFO's
// opening would wait for a writer for ever; a link out of its folder would
// bring another file's bytes into the spool, the backup or a new message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_paths.h"
#include "dos/host_paths.h"
#include "dos/host_platform.h"
#include "dos/storage/caching_file_system.h"
#include "support/expect_dos_error.h"
#include "support/host_programs.h"
#include "support/platform_skips.h"

namespace dos {
namespace {

namespace stdfs = std::filesystem;
using testing_support::ExpectDosError;

class HostSpecialFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ATTXFER_SKIP_ON_WINDOWS(
        "no FIFOs, and links need a privilege; the Windows host's own "
        "special names are checked by WindowsHostTest");
    root_ = testing_support::MakeTempFolder("attxfer-special-");
    stdfs::create_directory(root_ / "in");
    Put(root_ / "outside.txt", "outside");
    Put(root_ / "in" / "plain.d", "plain");
    Put(root_ / "in" / "target.dat", "beside");
#ifndef _WIN32
    if (mkfifo((root_ / "in" / "fifo.d").c_str(), 0600) != 0)
      throw std::runtime_error("mkfifo");
#endif
    stdfs::create_symlink(root_ / "outside.txt", root_ / "in" / "out.d");
    stdfs::create_symlink("../outside.txt", root_ / "in" / "up.d");
    stdfs::create_symlink("/dev/zero", root_ / "in" / "zero.d");
    stdfs::create_symlink("missing.dat", root_ / "in" / "dangle.d");
    stdfs::create_symlink("target.dat", root_ / "in" / "beside.d");
    stdfs::create_directory(root_ / "sub");
    stdfs::create_directory_symlink(root_ / "sub", root_ / "in" / "folder");
  }
  void TearDown() override {
    if (!root_.empty()) stdfs::remove_all(root_);
  }

  static void Put(const stdfs::path& path, const std::string& bytes) {
    HostFileSystem fs;
    std::unique_ptr<WriteStream> out = fs.OpenWrite(path.string(), false);
    out->Write(bytes);
    out->Close();
  }
  std::string In(const std::string& name) const {
    return (root_ / "in" / name).string();
  }

  HostFileSystem fs_;
  stdfs::path root_;
};

TEST_F(HostSpecialFilesTest, ListingTellsFilesFoldersAndTheRest) {
  struct Kind {
    bool is_directory;
    bool is_special;
  };
  const std::map<std::string, Kind> expected = {
      {"plain.d", {false, false}},  {"target.dat", {false, false}},
      {"beside.d", {false, false}}, {"folder", {true, false}},
      {"fifo.d", {false, true}},    {"out.d", {false, true}},
      {"up.d", {false, true}},      {"zero.d", {false, true}},
      {"dangle.d", {false, true}},
  };
  std::map<std::string, Kind> listed;
  for (const DirEntry& entry : fs_.List((root_ / "in").string())) {
    listed[entry.name] = {entry.is_directory, entry.is_special};
  }
  ASSERT_EQ(listed.size(), expected.size());
  for (const auto& [name, kind] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(listed[name].is_directory, kind.is_directory);
    EXPECT_EQ(listed[name].is_special, kind.is_special);
  }
}

TEST_F(HostSpecialFilesTest, OnlyRegularFilesInTheirOwnFolderAreOpened) {
  EXPECT_EQ(ReadWholeFile(fs_, In("plain.d")), "plain");
  EXPECT_EQ(ReadWholeFile(fs_, In("beside.d")), "beside");
  for (const char* name :
       {"fifo.d", "out.d", "up.d", "zero.d", "dangle.d", "folder"}) {
    SCOPED_TRACE(name);
    ExpectDosError(kPathFileAccessError, [&] { fs_.OpenRead(In(name)); });
  }
  // The operator's own file may be a link anywhere; still no FIFO.
  std::unique_ptr<ReadStream> linked = fs_.OpenReadThroughLinks(In("out.d"));
  char byte = 0;
  EXPECT_EQ(linked->Read(&byte, 1), 1u);
  ExpectDosError(kPathFileAccessError,
                 [&] { fs_.OpenReadThroughLinks(In("fifo.d")); });
  ExpectDosError(kPathFileAccessError,
                 [&] { fs_.OpenReadThroughLinks(In("zero.d")); });
  // Writing to a FIFO neither waits nor writes.
  EXPECT_THROW(fs_.OpenWrite(In("fifo.d"), false), DosError);
}

// Alike whether names are asked about one by one or found in kept
// listings.
TEST_F(HostSpecialFilesTest, OnADriveTheyAreNoFiles) {
  CachingFileSystem cached(fs_);
  for (FileSystem* fs :
       {static_cast<FileSystem*>(&fs_), static_cast<FileSystem*>(&cached)}) {
    SCOPED_TRACE(fs->KeepsListings() ? "kept listings" : "one name at a time");
    DosPaths paths(*fs, DriveMap{{'C', root_.string()}}, root_.string());
    EXPECT_EQ(paths.Match("C:\\IN\\*.D"),
              (std::vector<std::string>{In("beside.d"), In("plain.d")}));
    EXPECT_EQ(
        paths.MatchSpecial("C:\\IN\\*.D"),
        (std::vector<std::string>{In("dangle.d"), In("fifo.d"), In("out.d"),
                                  In("up.d"), In("zero.d")}));
    ExpectDosError(kPathFileAccessError,
                   [&] { paths.ExistingFile("C:\\IN\\FIFO.D"); });
    ExpectDosError(kPathFileAccessError,
                   [&] { paths.FileToWrite("C:\\IN\\OUT.D"); });
    EXPECT_EQ(paths.ExistingFile("C:\\IN\\BESIDE.D"), In("beside.d"));
    // Off a drive, in the current folder, a link is the file it leads to.
    EXPECT_EQ(paths.ExistingFile("IN\\OUT.D"), In("out.d"));
    EXPECT_EQ(paths.MatchSpecial("IN\\*.D"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace dos
