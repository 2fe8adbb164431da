// The host's spill files share one unnamed file per folder: files written
// by turns each read back their own bytes from any offset, a copy of one
// into a host file stops at its end, one that goes takes only its own bytes
// with it, and thousands of them hold one descriptor.
#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/host_paths.h"
#include "dos/host_platform.h"
#include "support/host_programs.h"
#include "support/mail_data.h"
#include "support/platform_skips.h"

namespace dos {
namespace {

using testing_support::TempFolder;

std::string ReadAll(ReadStream& in) {
  std::string bytes;
  char buf[1000];  // not a divisor of the pieces written
  for (;;) {
    const std::size_t got = in.Read(buf, sizeof buf);
    if (got == 0) return bytes;
    bytes.append(buf, got);
  }
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

TEST(HostSpillTest, SpillFilesWrittenByTurnsEachKeepTheirOwnBytes) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  HostFileSystem fs;
  // Pieces both under and over the write buffer, so that the files' ranges
  // interleave in the shared file.
  const std::string a = testing_support::RandomBytes(300 * 1024, 1);
  const std::string b = testing_support::RandomBytes(200 * 1024 + 7, 2);
  std::unique_ptr<SpillFile> first = fs.CreateSpillFile(dir);
  std::unique_ptr<SpillFile> second = fs.CreateSpillFile(dir);
  const std::size_t pieces[] = {10, 70 * 1024, 3, 100 * 1024, 1};
  std::size_t at_a = 0, at_b = 0, turn = 0;
  while (at_a < a.size() || at_b < b.size()) {
    const std::size_t n = pieces[turn++ % std::size(pieces)];
    if (at_a < a.size()) {
      first->Appender().Write(std::string_view(a).substr(at_a, n));
      at_a += std::min(n, a.size() - at_a);
    }
    if (at_b < b.size()) {
      second->Appender().Write(std::string_view(b).substr(at_b, n));
      at_b += std::min(n, b.size() - at_b);
      // Read between writes: what was appended so far is there.
      EXPECT_EQ(at_b, second->Size());
    }
  }
  ASSERT_EQ(a.size(), first->Size());
  ASSERT_EQ(b.size(), second->Size());
  for (std::uint64_t offset :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{65 * 1024 + 3},
        std::uint64_t{b.size()}, std::uint64_t{a.size() + 5}}) {
    std::unique_ptr<ReadStream> in = first->ReadFrom(offset);
    const std::string expected =
        offset < a.size() ? a.substr(static_cast<std::size_t>(offset)) : "";
    EXPECT_TRUE(ReadAll(*in) == expected) << "first from " << offset;
    in = second->ReadFrom(offset);
    const std::string expected_b =
        offset < b.size() ? b.substr(static_cast<std::size_t>(offset)) : "";
    ASSERT_EQ(in->Remaining(), std::optional<std::uint64_t>(expected_b.size()));
    EXPECT_TRUE(ReadAll(*in) == expected_b) << "second from " << offset;
  }
  // The first goes; the second's bytes stay, and a copy of it into a host
  // file (the kernel's copy where it can) is its bytes alone.
  first.reset();
  std::unique_ptr<ReadStream> in = second->ReadFrom(0);
  const std::string copy = JoinHostPath(dir, "copy.bin");
  std::unique_ptr<WriteStream> out = fs.OpenWrite(copy, false);
  fs.Copy(*in, *out);
  out->Close();
  EXPECT_TRUE(folder.Read("copy.bin") == b);
}

TEST(HostSpillTest, ASpillFileInOneRangeCopiesNoMoreThanItsOwnBytes) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  HostFileSystem fs;
  std::unique_ptr<SpillFile> first = fs.CreateSpillFile(dir);
  std::unique_ptr<SpillFile> second = fs.CreateSpillFile(dir);
  const std::string a = testing_support::RandomBytes(100 * 1024, 3);
  const std::string b = testing_support::RandomBytes(100 * 1024, 4);
  first->Appender().Write(a);
  second->Appender().Write(b);  // after the first's bytes in the shared file
  for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{4097}}) {
    std::unique_ptr<ReadStream> in = first->ReadFrom(offset);
    std::unique_ptr<WriteStream> out =
        fs.OpenWrite(JoinHostPath(dir, "copy.bin"), false);
    fs.Copy(*in, *out);
    out->Close();
    EXPECT_TRUE(folder.Read("copy.bin") ==
                a.substr(static_cast<std::size_t>(offset)))
        << offset;
  }
}

TEST(HostSpillTest, ThousandsOfSpillFilesHoldOneDescriptor) {
  ATTXFER_SKIP_ON_WINDOWS(
      "a spill file holds a handle of its own there: Windows sets no "
      "open-file limit a run could meet");
  TempFolder folder;
  const std::string dir = folder.path().string();
  HostFileSystem fs;
  const std::size_t before = OpenDescriptors();
  std::vector<std::unique_ptr<SpillFile>> files;
  for (int i = 0; i < 3000; ++i) {
    files.push_back(fs.CreateSpillFile(dir));
    files.back()->Appender().Write("file " + std::to_string(i));
  }
  EXPECT_LE(OpenDescriptors(), before + 1);
  for (int i : {0, 1234, 2999}) {
    std::unique_ptr<ReadStream> in =
        files[static_cast<std::size_t>(i)]->ReadFrom(0);
    EXPECT_EQ("file " + std::to_string(i), ReadAll(*in));
  }
  files.clear();
  // The shared file goes with the last of them.
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace dos
