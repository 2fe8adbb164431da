#include "dos/storage/caching_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "support/expect_dos_error.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using testing_support::ExpectDosError;
using testing_support::MemoryFileSystem;
using Names = std::vector<std::string>;

// Names of entries, sorted, folders marked with a trailing slash.
Names Sorted(const std::vector<DirEntry>& entries) {
  Names names;
  for (const DirEntry& entry : entries) {
    names.push_back(entry.name + (entry.is_directory ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Create(FileSystem& fs, const std::string& path) {
  fs.OpenWrite(path, /*append=*/false)->Close();
}

// Trusted for the whole test: only the run's own changes reach a listing.
constexpr ListingTrust kLongTrust{std::chrono::hours(1), 0};

class CachingFileSystemTest : public ::testing::Test {
 protected:
  CachingFileSystemTest() : cached_(memory_, kLongTrust) {
    memory_.GiveStamps();
    memory_.AddFile("c/work/0abc.d", "d");
    memory_.AddFile("c/work/0abc.x", "x");
    memory_.AddFile("c/work/temp.txt", "t");
    memory_.AddDirectory("c/work/sub");
    memory_.AddDirectory("c/spool");
  }
  // What the folder really holds, asked of the memory file system itself.
  Names Truth(const std::string& dir) {
    Names names = Sorted(memory_.List(dir));
    memory_.listed.pop_back();
    return names;
  }

  MemoryFileSystem memory_;
  CachingFileSystem cached_;
};

// The run's own creations, renames and removals keep the listing: the
// folder is read from the host once.
TEST_F(CachingFileSystemTest, KeepsTheListingAcrossTheRunsOwnChanges) {
  EXPECT_EQ((Names{"0abc.d", "0abc.x", "sub/", "temp.txt"}),
            Sorted(cached_.List("c/work")));
  Create(cached_, "c/work/mime.txt");
  cached_.Rename("c/work/temp.txt", "c/work/0new.d");
  cached_.Rename("c/work/0new.d", "c/work/0abc.d");  // replaces it
  Create(cached_, "c/work/.attxfer-000001.tmp");
  cached_.Replace("c/work/.attxfer-000001.tmp", "c/work/0abc.d");
  Create(cached_, "c/work/.attxfer-000002.tmp");
  cached_.Replace("c/work/.attxfer-000002.tmp", "c/work/0new.x");  // new
  cached_.Remove("c/work/0abc.x");
  cached_.MakeDirectory("c/work/more");
  Create(cached_, "c/work/mime.txt");                   // already there
  cached_.Rename("c/work/mime.txt", "c/spool/0abc.d");  // to another folder
  EXPECT_EQ(Truth("c/work"), Sorted(cached_.List("c/work")));
  EXPECT_EQ((Names{"0abc.d", "0new.x", "more/", "sub/"}),
            Sorted(cached_.List("c/work")));
  EXPECT_EQ((Names{"0abc.d"}), Sorted(cached_.ListPrefix("c/work", "0A")));
  EXPECT_EQ(Names{"c/work"}, memory_.listed);
}

// Another program's change to the folder (new mail) is seen once the kept
// listing is no longer trusted: then a listing the run left alone is kept
// while the folder's stamp is the same, and any other is read again (the
// run's own changes move the stamp too). Trusted never, every question
// looks at the stamp; trusted for long, nothing but the run's own changes
// is seen meanwhile.
TEST_F(CachingFileSystemTest, ReadsTheFolderAgainAfterAnOutsideChange) {
  CachingFileSystem cached(memory_, kNoListingTrust);
  cached.List("c/work");
  cached.List("c/work");
  EXPECT_EQ(1u, memory_.listed.size());
  memory_.AddFile("c/work/0arr.d", "arrived");
  EXPECT_EQ((Names{"0abc.d", "0abc.x", "0arr.d", "sub/", "temp.txt"}),
            Sorted(cached.List("c/work")));
  EXPECT_EQ(2u, memory_.listed.size());

  memory_.AddFile("c/work/0arr.x", "arrived");
  cached.Remove("c/work/temp.txt");  // after the arrival: both are seen
  EXPECT_EQ((Names{"0abc.d", "0abc.x", "0arr.d", "0arr.x", "sub/"}),
            Sorted(cached.ListPrefix("c/work", "")));
  EXPECT_EQ(3u, memory_.listed.size());

  memory_.Remove("c/work/0arr.d");
  EXPECT_EQ((Names{"0arr.x"}), Sorted(cached.ListPrefix("c/work", "0arr")));
  EXPECT_EQ(4u, memory_.listed.size());

  cached_.List("c/work");
  memory_.AddFile("c/work/0new.d", "arrived");
  EXPECT_EQ(nullptr, [&]() -> const DirEntry* {
    for (const DirEntry& entry : cached_.List("c/work")) {
      if (entry.name == "0new.d") return &entry;
    }
    return nullptr;
  }());
  EXPECT_EQ(5u, memory_.listed.size());
}

// Where the host gives no stamp nothing is kept.
TEST_F(CachingFileSystemTest, KeepsNothingWithoutStamps) {
  MemoryFileSystem plain;
  plain.AddFile("c/work/a.txt", "");
  CachingFileSystem cached(plain);
  cached.List("c/work");
  Create(cached, "c/work/b.txt");
  EXPECT_EQ((Names{"a.txt", "b.txt"}), Sorted(cached.ListPrefix("c/work", "")));
  EXPECT_EQ((Names{"c/work", "c/work"}), plain.listed);
}

TEST_F(CachingFileSystemTest, ListsNamesByTheirBeginningIgnoringCase) {
  memory_.AddFile("c/work/0ABC.TXT", "");
  memory_.AddFile("c/work/.attxfer-000001.tmp", "");
  struct Case {
    const char* prefix;
    Names expected;
  };
  const Case cases[] = {
      {"",
       {".attxfer-000001.tmp", "0ABC.TXT", "0abc.d", "0abc.x", "sub/",
        "temp.txt"}},
      {"0abc", {"0ABC.TXT", "0abc.d", "0abc.x"}},
      {"0ABC.D", {"0abc.d"}},
      {"0abc.txt", {"0ABC.TXT"}},
      {"S", {"sub/"}},
      {".", {".attxfer-000001.tmp"}},
      {"0abc.dx", {}},
      {"zz", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.prefix);
    EXPECT_EQ(test.expected, Sorted(cached_.ListPrefix("c/work", test.prefix)));
  }
  EXPECT_EQ(Names{"c/work"}, memory_.listed);
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string("default: ") + test.prefix);
    // The default, which filters List, gives the same.
    EXPECT_EQ(test.expected, Sorted(memory_.ListPrefix("c/work", test.prefix)));
  }
}

// Removals fill the gap with another entry; after many creations and
// removals in a big folder the listing is still exactly the folder.
TEST_F(CachingFileSystemTest, StaysExactThroughManyChanges) {
  cached_.List("c/work");
  for (int i = 0; i < 200; ++i) Create(cached_, "c/work/f" + std::to_string(i));
  for (int i = 0; i < 200; i += 3)
    cached_.Remove("c/work/f" + std::to_string(i));
  for (int i = 1; i < 200; i += 7) {
    if (i % 3 == 0) continue;  // removed above
    cached_.Rename("c/work/f" + std::to_string(i),
                   "c/work/g" + std::to_string(i));
  }
  cached_.Remove("c/work/0abc.d");
  EXPECT_EQ(Truth("c/work"), Sorted(cached_.List("c/work")));
  Names g1;
  for (const std::string& name : Truth("c/work")) {
    if (name.rfind("g1", 0) == 0) g1.push_back(name);
  }
  EXPECT_EQ(g1, Sorted(cached_.ListPrefix("c/work", "G1")));
  EXPECT_EQ(1u, memory_.listed.size());
}

// A failed change leaves the folder as the host has it: the listing is read
// again, and the folder's errors reach the caller.
TEST_F(CachingFileSystemTest, FailuresReadTheFolderAgain) {
  cached_.List("c/work");
  ExpectDosError(kFileNotFound, [&] { cached_.Remove("c/work/none.txt"); });
  ExpectDosError(kFileNotFound,
                 [&] { cached_.Rename("c/work/none.txt", "c/work/x.txt"); });
  EXPECT_EQ((Names{"0abc.d", "0abc.x", "sub/", "temp.txt"}),
            Sorted(cached_.List("c/work")));
  EXPECT_EQ((Names{"c/work", "c/work"}), memory_.listed);

  ExpectDosError(kPathNotFound, [&] { cached_.List("c/none"); });
  ExpectDosError(kPathNotFound, [&] { cached_.ListPrefix("c/none", "a"); });
  // A folder removed behind the cache's back, once its listing is looked at
  // again.
  CachingFileSystem cached(memory_, kNoListingTrust);
  cached.List("c/work");
  memory_.RemoveDirectory("c/work");
  ExpectDosError(kPathNotFound, [&] { cached.ListPrefix("c/work", "0abc"); });
  memory_.AddDirectory("c/work");
  EXPECT_EQ(Names{}, Sorted(cached.List("c/work")));
}

}  // namespace
}  // namespace dos
