// copy and del against the in-memory file system. Each case starts from the
// same folders and compares every file under C: afterwards, so a temporary
// file left behind fails the case too.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"

namespace dos {
namespace {

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

// One command line with its expected outcome, given as a difference from the start: the files in
// removed are taken out first, then those in added are put in, so a path in both ends up with the
// added bytes.
struct Case {
  const char* name;
  Files extra;  // added to the common start
  const char* line;
  Files added;    // files expected beyond the start (or replacing it)
  Lines removed;  // files of the start expected to be gone
  Lines errors;
};

// Each odd name probes an edge of the pattern rules. With "0*.?", 0abc matches because the
// extension may be absent, 0abc.dx has one letter too many, 1abc.d starts wrongly, and
// 0long-name.d is no 8.3 name. The capital in 0def.D shows whether matching ignores case and
// whether a copy keeps the host spelling.
const Files kStart = {
    {"c/spool/0abc.d", "data abc"},
    {"c/spool/0abc.x", "control abc"},
    {"c/spool/0abc", "no extension"},
    {"c/spool/0abc.dx", "two-letter extension"},
    {"c/spool/1abc.d", "not a spool name"},
    {"c/spool/0def.D", "data def"},
    {"c/spool/0long-name.d", "not an 8.3 name"},
    {"c/work/keep.txt", "keep"},
};

class CopyDelTest : public CommandTest {
 protected:
  // Extra files go in after the common ones, so an extra with the same path replaces the common
  // file. The folder sub is there for the ren case that finds its new name taken by a folder.
  void Start(const Files& extra) {
    for (const auto& [path, bytes] : kStart) memory.AddFile(path, bytes);
    for (const auto& [path, bytes] : extra) memory.AddFile(path, bytes);
    memory.AddDirectory("c/work/sub");
  }

  // All cases of a test share one fixture, so files and messages of the previous case are cleared
  // first; otherwise they would show up in the next comparison.
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (const auto& [path, bytes] : memory.Files()) memory.Remove(path);
      console.messages.clear();
      Start(c.extra);
      // The expectation is taken before the command runs and covers every file, so a case also
      // fails when the command touches something it does not mention.
      Files expected = memory.Files();
      for (const std::string& path : c.removed) expected.erase(path);
      for (const auto& [path, bytes] : c.added) expected[path] = bytes;

      interpreter.Run(c.line);
      EXPECT_EQ(expected, memory.Files());
      EXPECT_EQ(c.errors, console.messages);
    }
  }
};

// The target decides whose spelling survives. Copying into a folder uses the source's name and
// removes all case variants of it: 0ABC.D and 0Abc.d give way to 0abc.d. Copying to a file name
// that exists keeps the existing spelling, so old.txt writes into Old.TXT. With several sources
// and one target file, 0abc.d is copied before 0def.D, and the bytes of the latter remain.
TEST_F(CopyDelTest, Copy) {
  RunCases({
      {"spool pattern takes 0 names with at most one extension letter",
       {},
       "copy C:\\SPOOL\\0*.? C:\\WORK",
       {{"c/work/0abc.d", "data abc"},
        {"c/work/0abc.x", "control abc"},
        {"c/work/0abc", "no extension"},
        {"c/work/0def.D", "data def"}},
       {},
       {}},
      {"NAME.? takes NAME.d, NAME.x and NAME",
       {},
       "copy c:\\spool\\0ABC.? c:\\work\\",
       {{"c/work/0abc.d", "data abc"},
        {"c/work/0abc.x", "control abc"},
        {"c/work/0abc", "no extension"}},
       {},
       {}},
      {"into a folder replaces a name differing in case",
       {{"c/work/0ABC.D", "old"}, {"c/work/0abc.X", "old"}},
       "copy C:\\SPOOL\\0abc.? C:\\WORK",
       {{"c/work/0abc.d", "data abc"},
        {"c/work/0abc.x", "control abc"},
        {"c/work/0abc", "no extension"}},
       {"c/work/0ABC.D", "c/work/0abc.X"},
       {}},
      {"into a folder replaces several case variants",
       {{"c/work/0ABC.D", "old"},
        {"c/work/0Abc.d", "old"},
        {"c/work/0abc.d", "old"}},
       "copy C:\\SPOOL\\0abc.d C:\\WORK",
       {{"c/work/0abc.d", "data abc"}},
       {"c/work/0ABC.D", "c/work/0Abc.d"},
       {}},
      {"to a new file name",
       {},
       "copy C:\\SPOOL\\0abc.d C:\\WORK\\new.d",
       {{"c/work/new.d", "data abc"}},
       {},
       {}},
      {"to an existing file name, matched ignoring case",
       {{"c/work/Old.TXT", "old"}},
       "copy C:\\SPOOL\\0DEF.D C:\\WORK\\old.txt",
       {{"c/work/Old.TXT", "data def"}},
       {},
       {}},
      {"several to one file name: the last wins",
       {},
       "copy C:\\SPOOL\\0*.d C:\\WORK\\all.d",
       {{"c/work/all.d", "data def"}},
       {},
       {}},
      {"no match",
       {},
       "copy C:\\SPOOL\\9*.? C:\\WORK",
       {},
       {},
       {"File not found"}},
      {"missing source folder",
       {},
       "copy C:\\NOPE\\0*.? C:\\WORK",
       {},
       {},
       {"Path not found"}},
      {"missing target folder",
       {},
       "copy C:\\SPOOL\\0abc.d C:\\NOPE\\x.d",
       {},
       {},
       {"Path not found"}},
      {"onto itself leaves the file alone",
       {},
       "copy C:\\SPOOL\\0abc.d C:\\SPOOL",
       {},
       {},
       {"File cannot be copied onto itself"}},
      {"onto itself by file name",
       {},
       "copy C:\\SPOOL\\0abc.d C:\\SPOOL\\0ABC.D",
       {},
       {},
       {"File cannot be copied onto itself"}},
      {"missing target",
       {},
       "copy C:\\SPOOL\\0abc.d",
       {},
       {},
       {"Required parameter missing"}},
  });
}

// A missing extension matches here too: "0abc.?" takes 0abc, and "*.*" takes it along with
// 0abc.dx. Only 0long-name.d survives "*.*" in the spool, so a wildcard del cannot be relied on to
// empty a folder.
TEST_F(CopyDelTest, Del) {
  RunCases({
      {"NAME.? deletes NAME.d, NAME.x and NAME",
       {},
       "del C:\\SPOOL\\0abc.?",
       {},
       {"c/spool/0abc.d", "c/spool/0abc.x", "c/spool/0abc"},
       {}},
      {"one name, matched ignoring case",
       {},
       "DEL c:\\spool\\0ABC.D",
       {},
       {"c/spool/0abc.d"},
       {}},
      {"wildcards leave non-8.3 names alone",
       {},
       "del C:\\SPOOL\\*.*",
       {},
       {"c/spool/0abc.d", "c/spool/0abc.x", "c/spool/0abc", "c/spool/0abc.dx",
        "c/spool/1abc.d", "c/spool/0def.D"},
       {}},
      {"no match", {}, "del C:\\SPOOL\\9*.?", {}, {}, {"File not found"}},
      {"missing folder", {}, "del C:\\NOPE\\x.d", {}, {}, {"Path not found"}},
  });
}

// ren keeps a backup's earlier file under another name: it never replaces a
// file, and takes no wildcard that could rename many into one.
TEST_F(CopyDelTest, Ren) {
  // A taken name and a missing source give the same message. Taken is judged ignoring case, so
  // 0ABC.X collides with 0abc.x although the host could hold both. The new name is a bare name: a
  // folder part in it is refused as an invalid parameter, just like a wildcard in the source.
  RunCases({
      {"renames in its own folder",
       {},
       "ren C:\\SPOOL\\0abc.d 0abc.d01",
       {{"c/spool/0abc.d01", "data abc"}},
       {"c/spool/0abc.d"},
       {}},
      {"the name matched ignoring case, the new name as written",
       {},
       "REN c:\\spool\\0DEF.d 0DEF.D01",
       {{"c/spool/0DEF.D01", "data def"}},
       {"c/spool/0def.D"},
       {}},
      {"a name taken in another case replaces nothing",
       {},
       "ren C:\\SPOOL\\0abc.d 0ABC.X",
       {},
       {},
       {"Duplicate file name or file not found"}},
      {"a folder's name is taken",
       {},
       "ren C:\\WORK\\keep.txt SUB",
       {},
       {},
       {"Duplicate file name or file not found"}},
      {"no such file",
       {},
       "ren C:\\SPOOL\\0xyz.d 0xyz.d01",
       {},
       {},
       {"Duplicate file name or file not found"}},
      {"no wildcards",
       {},
       "ren C:\\SPOOL\\0abc.? 0abc.?01",
       {},
       {},
       {"Invalid parameter"}},
      {"no folder in the new name",
       {},
       "ren C:\\SPOOL\\0abc.d ..\\WORK\\0abc.d",
       {},
       {},
       {"Invalid parameter"}},
  });
}

TEST_F(CopyDelTest, FailedWriteLeavesTargetAsItWasAndNoTempFile) {
  // The two passes fail at different stages: first while the bytes are being written, then when
  // the finished copy should take its final name.
  for (bool fail_rename : {false, true}) {
    SCOPED_TRACE(fail_rename ? "rename fails" : "disk full");
    for (const auto& [path, bytes] : memory.Files()) memory.Remove(path);
    console.messages.clear();
    // The old target differs from the source in case, so this also proves that a case variant is
    // not removed before the new copy is in place.
    Start({{"c/work/0ABC.D", "old"}});
    const Files before = memory.Files();
    // The source has 8 bytes: a budget of 3 stops the write partway, while 1000 lets it finish so
    // that only the rename can fail. It is set in each pass because the first one uses it up.
    fs.write_budget = fail_rename ? std::size_t{1000} : std::size_t{3};
    fs.fail_rename = fail_rename;

    interpreter.Run("copy C:\\SPOOL\\0abc.d C:\\WORK");
    EXPECT_EQ(before, memory.Files());
    EXPECT_EQ(Lines{fail_rename ? "Access denied" : "Insufficient disk space"},
              console.messages);
  }
}

TEST_F(CopyDelTest, CopyStreamsLargeFilesWhole) {
  std::string big;
  // Running numbers make the content differ from place to place, so a lost, repeated or swapped
  // chunk shows, and the NUL after each number shows that the copy does not stop at one.
  for (int i = 0; big.size() < 3 * 1024 * 1024 + 17; ++i) {
    big += std::to_string(i) + '\0';
  }
  memory.AddFile("c/spool/0big.d", big);
  memory.AddDirectory("c/work");
  interpreter.Run("copy C:\\SPOOL\\0big.d C:\\WORK");
  EXPECT_EQ(Lines{}, console.messages);
  EXPECT_TRUE(memory.FileBytes("c/work/0big.d") == big);
}

// The run matches patterns against folders of thousands of files for every
// attachment, so each command lists a folder at most once and looks at the
// size and time of matched files only. (A folder target costs a look at
// the small folder above it.)
TEST_F(CopyDelTest, EachCommandListsAFolderOnce) {
  struct Case {
    const char* line;
    Lines listed;
    int infos;
  };
  // Copying 0abc.? to the spool lists c/work for the pattern, c for the folder target, and c/spool
  // for the names already there. A del or conversion of one exactly spelled name needs no listing.
  // For dir, the two looks are 0abc.d and 0def.d, whose size and time it prints.
  const Case cases[] = {
      {"copy C:\\WORK\\temp.txt C:\\WORK\\0new.d", {"c/work"}, 0},
      {"copy C:\\WORK\\0abc.? C:\\SPOOL", {"c/work", "c", "c/spool"}, 0},
      {"del C:\\WORK\\0abc.?", {"c/work"}, 0},
      {"del C:\\WORK\\temp.txt", {}, 0},
      {"dir C:\\WORK\\*.d", {"c/work"}, 2},
      {"unix2dos.com C:\\WORK\\0abc.d", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const auto& [path, bytes] : memory.Files()) memory.Remove(path);
    Start({{"c/work/temp.txt", "t"},
           {"c/work/0abc.d", "d"},
           {"c/work/0abc.x", "x"},
           {"c/work/0def.d", "d"}});
    // These hundred names, 010000.x to 010099.x, match none of the patterns in the cases, so a
    // command that looked at every file in the folder would far exceed the expected count.
    for (int i = 0; i < 100; ++i) {
      memory.AddFile("c/work/0" + std::to_string(10000 + i) + ".x", "");
    }
    // The files were added to memory directly, past the counting layer, so the reset only has to
    // drop what the previous case's command left.
    fs.listed.clear();
    fs.info_calls = 0;
    interpreter.Run(c.line);
    // The order of the listings is compared as well as their number, so a change in the lookup
    // order fails here too.
    EXPECT_EQ(c.listed, fs.listed);
    EXPECT_EQ(c.infos, fs.info_calls);
  }
}

}  // namespace
}  // namespace dos
