/*
 * Checks how DOS paths become host paths over an in-memory file system: drive letters map to
 * folders, names match without regard to case, and wildcards expand to lists. The fixture builds
 * one small tree and a DosPaths over it, and its bool parameter decides whether lookups go to the
 * tree directly or through CachingFileSystem. Several tests change the tree through fs_ and then
 * look through paths_, so an outdated listing would show up as a wrong result. Failures are
 * expected as DosError with a given number.
 */
#include "dos/dos_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "dos/storage/caching_file_system.h"
#include "support/expect_dos_error.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace dos {
namespace {

using testing_support::ExpectDosError;
using testing_support::MapEnvironment;
using testing_support::MemoryFileSystem;

TEST(DriveMapTest, TakesTheVariableElseAFolderNamedByTheLetter) {
  MemoryFileSystem fs;
  fs.AddDirectory("run/c");
  fs.AddDirectory("run/D");
  fs.AddDirectory("run/e");
  MapEnvironment env;
  // Drive E has both a variable and a folder run/e, and the variable must win. C and D come from
  // their folders: the map's key is the upper-case letter, while the value keeps the host's
  // spelling, run/c beside run/D.
  env.values["ATTXFER_DRIVE_E"] = "/srv/mail";
  env.values["ATTXFER_DRIVE_F"] = "/srv/none";  // mapped, even if missing
  env.values["ATTXFER_DRIVE_G"] = "";           // empty counts as unset
  DriveMap expected{
      {'C', "run/c"}, {'D', "run/D"}, {'E', "/srv/mail"}, {'F', "/srv/none"}};
  EXPECT_EQ(expected, DriveMapFromEnvironment(env, fs, "run"));
}

TEST(DriveMapTest, BareLetterFolderInTheCurrentFolder) {
  MemoryFileSystem fs;
  fs.AddDirectory("c");
  MapEnvironment env;
  // The current folder "." adds no prefix, so the value is "c" and not "./c". The extra
  // parentheses keep the macro from splitting the braces at their comma.
  EXPECT_EQ((DriveMap{{'C', "c"}}), DriveMapFromEnvironment(env, fs, "."));
}

// Every path test runs twice: over a file system that is asked about each
// name (Stat first), and over kept listings (CachingFileSystem over folders
// with stamps), which must resolve every path alike.
class DosPathsTest : public ::testing::TestWithParam<bool> {
 protected:
  // Drive M is mapped to a folder that is not in the tree, and Q is not mapped at all; the tests
  // use the two for different ways a drive can fail.
  DosPathsTest()
      : cached_(fs_, kNoListingTrust),
        paths_(fs(), DriveMap{{'C', "c"}, {'M', "missing"}}) {
    if (GetParam()) fs_.GiveStamps();
    fs_.AddFile("c/Spool/0abc.d", "data");
    fs_.AddFile("c/Spool/0AbC.x", "control");
    fs_.AddFile("c/Spool/Sub/deep.txt", "");
    fs_.AddFile("c/work/foo", "no extension");
    fs_.AddFile("c/work/plain", "a file");
    fs_.AddDirectory("c/work/folder");
    fs_.AddFile("c/top.txt", "");
    fs_.AddFile("attxfer.cfg", "");
    fs_.AddFile("sub/name.txt", "");
  }

  // The cast gives both branches the common base type; the two file systems are different classes,
  // and the conditional would not compile without it.
  FileSystem& fs() {
    return GetParam() ? static_cast<FileSystem&>(cached_) : fs_;
  }

  // Members are built in this order: cached_ wraps fs_, and paths_ takes whichever of the two fs()
  // returns, so both must come before it.
  MemoryFileSystem fs_;
  CachingFileSystem cached_;
  DosPaths paths_;
};

INSTANTIATE_TEST_SUITE_P(Lookups, DosPathsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "KeptListings" : "AskEachName";
                         });

enum class Op { kExisting, kToWrite, kDirectory };

struct PathCase {
  const char* name;
  Op op;
  const char* dos_path;
  std::string host_path;  // expected result, when `error` is 0
  int error;
};

TEST_P(DosPathsTest, ResolvesDosPaths) {
  // The error depends on where the walk fails: a missing last name gives kFileNotFound, a missing
  // folder or a file on the way kPathNotFound, and a folder in the place of a file
  // kPathFileAccessError. Dot-dot at the root does nothing: in C:\..\..\SPOOL\..\..\TOP.TXT the
  // first two stay at the root, SPOOL is entered and left, the last one stays again, and c/top.txt
  // is found.
  const PathCase cases[] = {
      {"case ignored at every level", Op::kExisting, "C:\\SPOOL\\0ABC.D",
       "c/Spool/0abc.d", 0},
      {"mixed case on the host", Op::kExisting, "c:\\spool\\0abc.X",
       "c/Spool/0AbC.x", 0},
      {"nested folders", Op::kExisting, "C:\\SPOOL\\SUB\\DEEP.TXT",
       "c/Spool/Sub/deep.txt", 0},
      {"doubled backslashes", Op::kExisting, "C:\\SPOOL\\\\0ABC.D",
       "c/Spool/0abc.d", 0},
      {"forward slash separates too", Op::kExisting, "C:\\SPOOL/0ABC.D",
       "c/Spool/0abc.d", 0},
      {"dot and dot-dot", Op::kExisting, "C:\\SPOOL\\.\\SUB\\..\\0ABC.D",
       "c/Spool/0abc.d", 0},
      {"dot-dot stops at the root", Op::kExisting,
       "C:\\..\\..\\SPOOL\\..\\..\\TOP.TXT", "c/top.txt", 0},
      {"slash dot-dot stops at the root", Op::kToWrite,
       "C:\\WORK\\../../../../x", "c/x", 0},
      {"trailing dot names no extension", Op::kExisting, "C:\\WORK\\FOO.",
       "c/work/foo", 0},
      {"bare name in the current folder", Op::kExisting, "ATTXFER.CFG",
       "attxfer.cfg", 0},
      {"relative folder", Op::kExisting, "SUB\\NAME.TXT", "sub/name.txt", 0},
      {"existing file to write", Op::kToWrite, "C:\\SPOOL\\0ABC.D",
       "c/Spool/0abc.d", 0},
      {"new name as written", Op::kToWrite, "C:\\WORK\\NewFile.Txt",
       "c/work/NewFile.Txt", 0},
      {"new name without its dot", Op::kToWrite, "C:\\WORK\\NEW.", "c/work/NEW",
       0},
      {"new bare name", Op::kToWrite, "09281405.log", "09281405.log", 0},
      {"folder", Op::kDirectory, "C:\\SPOOL\\SUB\\", "c/Spool/Sub", 0},
      {"drive root", Op::kDirectory, "C:\\", "c", 0},
      {"unmapped drive", Op::kExisting, "Q:\\A.TXT", "", kPathNotFound},
      {"drive without a folder", Op::kToWrite, "M:\\A.TXT", "", kPathNotFound},
      {"missing folder", Op::kExisting, "C:\\NONE\\A.TXT", "", kPathNotFound},
      {"missing folder to write", Op::kToWrite, "C:\\NONE\\A.TXT", "",
       kPathNotFound},
      {"file used as a folder", Op::kExisting, "C:\\WORK\\PLAIN\\A.TXT", "",
       kPathNotFound},
      {"file used as a folder to write", Op::kToWrite, "C:\\WORK\\PLAIN\\A.TXT",
       "", kPathNotFound},
      {"missing file", Op::kExisting, "C:\\WORK\\NONE.TXT", "", kFileNotFound},
      {"folder where a file is wanted", Op::kExisting, "C:\\WORK\\FOLDER", "",
       kPathFileAccessError},
      {"folder where a file is written", Op::kToWrite, "C:\\WORK\\FOLDER", "",
       kPathFileAccessError},
      {"a file is no folder", Op::kDirectory, "C:\\WORK\\PLAIN", "",
       kPathNotFound},
      {"missing folder is no folder", Op::kDirectory, "C:\\NONE", "",
       kPathNotFound},
      {"name of dots only", Op::kToWrite, "C:\\WORK\\...", "", kPathNotFound},
  };
  for (const PathCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Wrapped in a lambda so that the same call can either give a value to compare or be handed to
    // ExpectDosError, which needs to run it itself to see the exception.
    auto resolve = [&] {
      switch (test.op) {
        case Op::kExisting:
          return paths_.ExistingFile(test.dos_path);
        case Op::kToWrite:
          return paths_.FileToWrite(test.dos_path);
        case Op::kDirectory:
          return paths_.Directory(test.dos_path);
      }
      // No Op gets here, but the compiler can't know that a switch over an enum covers its values,
      // and the lambda must return a string.
      return std::string();
    };
    if (test.error == 0) {
      EXPECT_EQ(test.host_path, resolve());
    } else {
      ExpectDosError(test.error, resolve);
    }
  }
}

// The fixture also puts an attxfer.cfg outside run, so a dot-dot that climbed above the current
// folder would find that one and return "attxfer.cfg".
TEST_P(DosPathsTest, CurrentFolderIsTheRootOfPathsWithoutDrive) {
  fs_.AddFile("run/attxfer.cfg", "");
  DosPaths paths(fs(), DriveMap{}, "run");
  EXPECT_EQ("run/attxfer.cfg", paths.ExistingFile("attxfer.cfg"));
  EXPECT_EQ("run/attxfer.cfg", paths.ExistingFile("..\\attxfer.cfg"));
  EXPECT_EQ("run/09281405.log", paths.FileToWrite("09281405.log"));
}

TEST_P(DosPathsTest, IsDirectoryNeverThrows) {
  EXPECT_TRUE(paths_.IsDirectory("C:\\SPOOL"));
  EXPECT_TRUE(paths_.IsDirectory("c:\\work\\folder\\"));
  EXPECT_FALSE(paths_.IsDirectory("C:\\WORK\\PLAIN"));
  EXPECT_FALSE(paths_.IsDirectory("C:\\NONE"));
  EXPECT_FALSE(paths_.IsDirectory("Q:\\"));
  EXPECT_FALSE(paths_.IsDirectory("M:\\"));
}

// The pattern *.D leaves out three entries that end in .d: 0longname.d has nine characters before
// the dot, "0 x.d" holds a blank, and 0dir.d is a folder. The pattern 0*.? leaves out 0c.dd, whose
// extension has two characters.
TEST_P(DosPathsTest, MatchListsShortFileNamesSortedIgnoringCase) {
  fs_.AddFile("c/in/0b.d", "");
  fs_.AddFile("c/in/0A.D", "");
  fs_.AddFile("c/in/0a.x", "");
  fs_.AddFile("c/in/0c.dd", "");
  fs_.AddFile("c/in/0longname.d", "");
  // Kept in a folder of its own, because its base has just eight characters and 0*.? would list it
  // among the files of c/in.
  fs_.AddFile("c/long/0longnam.x", "");
  fs_.AddFile("c/in/0 x.d", "");
  fs_.AddDirectory("c/in/0dir.d");
  EXPECT_EQ((std::vector<std::string>{"c/in/0A.D", "c/in/0b.d"}),
            paths_.Match("C:\\IN\\*.D"));
  EXPECT_EQ((std::vector<std::string>{"c/in/0A.D", "c/in/0a.x", "c/in/0b.d"}),
            paths_.Match("C:\\IN\\0*.?"));
  EXPECT_EQ((std::vector<std::string>{"c/in/0c.dd"}),
            paths_.Match("c:\\in\\0C.DD"));
  // Without wildcards the file is reached by its name, short or not.
  EXPECT_EQ((std::vector<std::string>{"c/in/0longname.d"}),
            paths_.Match("C:\\IN\\0LONGNAME.D"));
  // DOS compares eight characters of the base: the rest of a pattern's is
  // dropped.
  EXPECT_EQ((std::vector<std::string>{"c/long/0longnam.x"}),
            paths_.Match("C:\\LONG\\0LONGNAMEX.?"));
  EXPECT_EQ((std::vector<std::string>{"c/in/0A.D", "c/in/0a.x", "c/in/0b.d"}),
            paths_.Match("C:\\IN\\0?.?"));
  // Finding nothing in an existing folder is an empty list and no error, even for a name without
  // wildcards; a folder that is missing is still kPathNotFound.
  EXPECT_EQ(std::vector<std::string>{}, paths_.Match("C:\\IN\\NONE.TXT"));
  EXPECT_EQ(std::vector<std::string>{}, paths_.Match("C:\\IN\\*.ZZZ"));
  EXPECT_EQ(std::vector<std::string>{}, paths_.Match("C:\\IN\\0DIR.D"));
  ExpectDosError(kPathNotFound, [&] { paths_.Match("C:\\NONE\\*.*"); });
}

// On a host where case counts, one folder may hold several case variants of
// a name: the name as written wins, then all lower case, then all upper
// case, then the lowest variant; an entry of the other kind never counts.
TEST_P(DosPathsTest, ChoosesAmongCaseVariantsAlikeWithoutAndWithListings) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const char* dos_name;
    // nullptr means that a folder alone bears the name, which is expected to fail with
    // kPathFileAccessError.
    const char* expected;  // host name in c/v; "" for 53
  };
  // In the "lowest variant" row neither file is spelled as asked, in all lower case or in all
  // upper case, so byte order decides: "A" is 0x41 and "a" is 0x61, which puts Abc.Txt before
  // aBC.txt.
  const Case cases[] = {
      {"as written",
       {"abc.txt", "ABC.TXT", "Abc.Txt"},
       {},
       "Abc.Txt",
       "Abc.Txt"},
      {"lower case",
       {"abc.txt", "ABC.TXT", "Abc.Txt"},
       {},
       "aBc.TxT",
       "abc.txt"},
      {"upper case", {"ABC.TXT", "Abc.Txt"}, {}, "abc.TXT", "ABC.TXT"},
      {"lowest variant", {"aBC.txt", "Abc.Txt"}, {}, "ABC.TXT", "Abc.Txt"},
      {"a folder as written is passed over",
       {"ABC.TXT"},
       {"abc.txt"},
       "abc.txt",
       "ABC.TXT"},
      {"only a folder matches", {}, {"abc.txt"}, "ABC.TXT", nullptr},
      {"no variant", {"abd.txt", "abc.tx", "abc.txtx"}, {}, "ABC.TXT", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Without this the variants of the row before would stay and could win. It also gives the same
    // folder new contents for each row, which a kept listing must notice.
    fs_.RemoveDirectory("c/v");
    for (const std::string& file : test.files) fs_.AddFile("c/v/" + file, "");
    for (const std::string& folder : test.folders)
      fs_.AddDirectory("c/v/" + folder);
    const std::string dos_path = std::string("C:\\V\\") + test.dos_name;
    // The test for nullptr has to come first, since the next branch reads the first character of
    // expected.
    if (test.expected == nullptr) {
      ExpectDosError(kPathFileAccessError,
                     [&] { paths_.ExistingFile(dos_path); });
    } else if (*test.expected == '\0') {
      ExpectDosError(kFileNotFound, [&] { paths_.ExistingFile(dos_path); });
      // With no variant to reuse, a file to write takes the name as the caller spelled it.
      EXPECT_EQ("c/v/" + std::string(test.dos_name),
                paths_.FileToWrite(dos_path));
    } else {
      const std::string host = "c/v/" + std::string(test.expected);
      EXPECT_EQ(host, paths_.ExistingFile(dos_path));
      EXPECT_EQ(host, paths_.FileToWrite(dos_path));
      // Match lists one host file for a plain name, even where several variants exist, and it must
      // be the one ExistingFile picks.
      EXPECT_EQ(std::vector<std::string>{host}, paths_.Match(dos_path));
    }
  }
}

// Folders once found are not looked up again, yet a folder that vanishes is
// still missing (76), a file that vanishes is still not found (53), and a
// folder made again is found again.
TEST_P(DosPathsTest, SeesFoldersAndFilesThatVanish) {
  // These two lookups must succeed first, so that the folders have been found once before they are
  // removed.
  EXPECT_EQ("c/work/plain", paths_.ExistingFile("C:\\WORK\\PLAIN"));
  EXPECT_EQ("c/Spool/Sub/deep.txt",
            paths_.ExistingFile("C:\\SPOOL\\SUB\\DEEP.TXT"));
  fs_.Remove("c/work/plain");
  ExpectDosError(kFileNotFound,
                 [&] { paths_.ExistingFile("C:\\WORK\\PLAIN"); });

  fs_.RemoveDirectory("c/work");
  fs_.RemoveDirectory("c/Spool/Sub");
  ExpectDosError(kPathNotFound, [&] { paths_.ExistingFile("C:\\WORK\\FOO"); });
  ExpectDosError(kPathNotFound, [&] { paths_.FileToWrite("C:\\WORK\\FOO"); });
  ExpectDosError(kPathNotFound, [&] { paths_.Match("C:\\WORK\\*.*"); });
  ExpectDosError(kPathNotFound, [&] { paths_.Match("C:\\WORK\\FOO"); });
  ExpectDosError(kPathNotFound, [&] { paths_.Directory("C:\\WORK"); });
  ExpectDosError(kPathNotFound,
                 [&] { paths_.ExistingFile("C:\\SPOOL\\SUB\\DEEP.TXT"); });
  EXPECT_FALSE(paths_.IsDirectory("C:\\WORK"));

  // The new folder differs from the removed c/work in case, so a remembered host name would give a
  // path that no longer exists.
  fs_.AddFile("c/WORK/foo", "made again, in upper case");
  EXPECT_EQ("c/WORK/foo", paths_.ExistingFile("C:\\WORK\\FOO"));
  EXPECT_TRUE(paths_.IsDirectory("C:\\WORK"));
}

TEST_P(DosPathsTest, SameFolderHoweverItIsWritten) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\SPOOL", "C:\\SPOOL", true},
      {"C:\\SPOOL", "c:\\spool", true},
      {"C:\\SPOOL", "C:/Spool/", true},
      {"C:\\SPOOL", "C:\\WORK\\..\\SPOOL", true},
      {"C:\\SPOOL", "C:\\.\\SPOOL\\\\", true},
      {"C:\\SPOOL", "C:\\SPOOL\\SUB\\..", true},
      {"C:\\", "C:\\..", true},
      {"C:\\SPOOL", "C:\\SPOOL\\SUB", false},
      {"C:\\SPOOL", "C:\\WORK", false},
      {"C:\\SPOOL", "C:\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    // Asked in both orders, since the answer must not depend on which path comes first.
    EXPECT_EQ(paths_.SameFolder(c.a, c.b), c.same);
    EXPECT_EQ(paths_.SameFolder(c.b, c.a), c.same);
  }
  // A folder that can't be resolved raises an error and does not count as "different"; the two
  // checks put the missing one second and then first.
  ExpectDosError(kPathNotFound,
                 [&] { paths_.SameFolder("C:\\SPOOL", "C:\\NONE"); });
  ExpectDosError(kPathNotFound,
                 [&] { paths_.SameFolder("M:\\", "C:\\SPOOL"); });
}

}  // namespace
}  // namespace dos
