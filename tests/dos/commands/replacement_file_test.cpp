#include "dos/commands/replacement_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dos/storage/caching_file_system.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using testing_support::MemoryFileSystem;
using Files = std::map<std::string, std::string>;

// The temporary name that follows `path` (".attxfer-NNNNNN.tmp").
std::string NextName(const std::string& path, int step) {
  const std::size_t digits = path.find("attxfer-") + 8;
  const int number = std::stoi(path.substr(digits, 6)) + step;
  char name[32];
  std::snprintf(name, sizeof name, "%06d", number);
  return path.substr(0, digits) + name + ".tmp";
}

// A leftover of a killed run holding the next temporary names is neither
// emptied nor replaced: those names are passed over.
TEST(ReplacementFileTest, PassesOverTakenTemporaryNames) {
  MemoryFileSystem fs;
  fs.AddDirectory("c/work");
  std::string first;
  {
    ReplacementFile probe(fs, "c/work");
    first = probe.temp_path();
  }  // abandoned: removed
  Files leftovers;
  for (int step = 1; step <= 3; ++step) {
    leftovers[NextName(first, step)] = "leftover " + std::to_string(step);
  }
  for (const auto& [path, bytes] : leftovers) fs.AddFile(path, bytes);

  ReplacementFile file(fs, "c/work");
  EXPECT_EQ(NextName(first, 4), file.temp_path());
  file.Write("new");
  file.Commit("c/work/0abc.d");
  Files expected = leftovers;
  expected["c/work/0abc.d"] = "new";
  EXPECT_EQ(expected, fs.Files("c/work"));
}

// Over kept listings the folder's listing follows the temporary file's
// life, and a file replaced in place leaves nothing else behind.
TEST(ReplacementFileTest, KeptListingFollowsTheTemporaryFile) {
  MemoryFileSystem memory;
  memory.GiveStamps();
  memory.AddFile("c/work/0abc.d", "old");
  CachingFileSystem fs(memory);
  fs.List("c/work");
  {
    ReplacementFile file(fs, "c/work");
    file.Write("new");
    file.Commit("c/work/0abc.d");
  }
  {
    ReplacementFile abandoned(fs, "c/work");
    abandoned.Write("never seen");
  }
  EXPECT_EQ((Files{{"c/work/0abc.d", "new"}}), memory.Files("c/work"));
  std::vector<DirEntry> listed = fs.List("c/work");
  ASSERT_EQ(1u, listed.size());
  EXPECT_EQ("0abc.d", listed[0].name);
  EXPECT_EQ(1u, memory.listed.size());
}

}  // namespace
}  // namespace dos
