// The uuenview command over the in-memory file system: where the .001 goes,
// what name its begin line carries, replacing an old one, and what a
// missing input or a failing write leaves behind.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/uu/uu_encoder.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace dos::uu {
namespace {

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

// "Cat" encoded under NAME.
std::string CatBlock(const std::string& name) {
  // The third line is worked out by hand: "#" is the length 3 plus 32, and the 24 bits of "Cat"
  // split into 16, 54, 5 and 52, which plus 32 give "0V%T". The lone backquote is the line of
  // length zero that ends the data.
  return "begin 644 " + name + "\r\n#0V%T\r\n`\r\nend\r\n";
}

// Commands run through `fs`, which can be told to fail, while the tests set up and inspect
// `memory` beneath it, so no fault touches the checks. The members must stay in this order, as
// each is built from ones declared above it.
class UuCommandTest : public ::testing::Test {
 protected:
  UuCommandTest() { interpreter.Register("uuenview", 4, EncoderCommand); }

  testing_support::MemoryFileSystem memory;
  testing_support::FaultyFileSystem fs{memory};
  testing_support::CapturingConsole console;
  // Drive C is the folder "c", so C:\WORK\A.B finds c/work/a.b whatever the case of its letters.
  DosPaths paths{fs, DriveMap{{'C', "c"}}, "."};
  Interpreter interpreter{paths, console};
};

TEST_F(UuCommandTest, WritesBaseDot001) {
  struct Case {
    const char* name;
    Files before;
    const char* line;
    Files after;
  };
  // Output names follow the stored spelling, not the typed one: A.B held as a.b gives a.001 and
  // "begin 644 a.b".
  const Case cases[] = {
      {"name as the folder holds it",
       {{"c/work/Report.pdf", "Cat"}},
       "uuenview -u C:\\WORK\\REPORT.PDF -od C:\\WORK",
       {{"c/work/Report.pdf", "Cat"},
        {"c/work/Report.001", CatBlock("Report.pdf")}}},
      {"a name ending in a dot has no extension",
       {{"c/work/FOO", "Cat"}},
       "uuenview -u C:\\WORK\\FOO. -od C:\\WORK",
       {{"c/work/FOO", "Cat"}, {"c/work/FOO.001", CatBlock("FOO")}}},
      {"the base ends at the first dot",
       {{"c/work/data.tar.gz", "Cat"}},
       "uuenview -u C:\\WORK\\data.tar.gz -od C:\\WORK",
       {{"c/work/data.tar.gz", "Cat"},
        {"c/work/data.001", CatBlock("data.tar.gz")}}},
      {"into another folder",
       {{"c/in/a.b", "Cat"}, {"c/out/keep.txt", "k"}},
       "UUENVIEW -u C:\\IN\\A.B -od C:\\OUT\\",
       {{"c/in/a.b", "Cat"},
        {"c/out/keep.txt", "k"},
        {"c/out/a.001", CatBlock("a.b")}}},
      {"an existing .001 is replaced under its own name",
       {{"c/work/photo.jpg", "Cat"}, {"c/work/PHOTO.001", "old"}},
       "uuenview -u C:\\WORK\\photo.jpg -od C:\\WORK",
       {{"c/work/photo.jpg", "Cat"},
        {"c/work/PHOTO.001", CatBlock("photo.jpg")}}},
      {"the input may be the output",
       {{"c/work/x.001", "Cat"}},
       "uuenview -u C:\\WORK\\X.001 -od C:\\WORK",
       {{"c/work/x.001", CatBlock("x.001")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file system for each case keeps one case's files out of the next. The console is shared
    // and not cleared, so a message from one case fails the later ones too.
    testing_support::MemoryFileSystem fresh;
    DosPaths fresh_paths{fresh, DriveMap{{'C', "c"}}, "."};
    Interpreter fresh_interpreter{fresh_paths, console};
    fresh_interpreter.Register("uuenview", 4, EncoderCommand);
    for (const auto& [path, bytes] : c.before) fresh.AddFile(path, bytes);
    fresh_interpreter.Run(c.line);
    EXPECT_EQ(Lines{}, console.messages);
    // Comparing the whole tree also catches a leftover temporary file or a second .001 in another
    // spelling.
    EXPECT_EQ(c.after, fresh.Files("c"));
  }
}

TEST_F(UuCommandTest, MissingInputWritesNothing) {
  // This is the name photo.jpg would be written under, so a run that touched its output before
  // finding its input would show here.
  memory.AddFile("c/work/PHOTO.001", "old");
  memory.AddDirectory("c/work/sub.dir");
  const char* lines[] = {
      "uuenview -u C:\\WORK\\photo.jpg -od C:\\WORK",     // no such file
      "uuenview -u C:\\NOWHERE\\photo.jpg -od C:\\WORK",  // no such folder
      "uuenview -u C:\\WORK\\SUB.DIR -od C:\\WORK",       // a folder
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    console.messages.clear();
    interpreter.Run(line);
    // Only the number of messages is fixed here, not their wording.
    EXPECT_EQ(1u, console.messages.size());
    EXPECT_EQ((Files{{"c/work/PHOTO.001", "old"}}), memory.Files("c"));
  }
}

TEST_F(UuCommandTest, WrongWordsWriteNothing) {
  memory.AddFile("c/work/a.b", "Cat");
  // In turn: no words at all, no output folder, a wrong switch in place of -od, and the file ahead
  // of -u.
  const char* lines[] = {
      "uuenview",
      "uuenview -u C:\\WORK\\A.B",
      "uuenview -u C:\\WORK\\A.B -p C:\\WORK",
      "uuenview C:\\WORK\\A.B -u -od C:\\WORK",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    console.messages.clear();
    interpreter.Run(line);
    EXPECT_EQ(Lines{"uuenview: usage: uuenview -u FILE -od DIR"},
              console.messages);
    EXPECT_EQ((Files{{"c/work/a.b", "Cat"}}), memory.Files("c"));
  }
}

TEST_F(UuCommandTest, MissingOutputFolder) {
  memory.AddFile("c/work/a.b", "Cat");
  interpreter.Run("uuenview -u C:\\WORK\\A.B -od C:\\NOWHERE");
  EXPECT_EQ(Lines{"Path not found"}, console.messages);
  EXPECT_EQ((Files{{"c/work/a.b", "Cat"}}), memory.Files("c"));
}

TEST_F(UuCommandTest, FailedWriteKeepsTheOldOutputAndNoTemporaryFile) {
  memory.AddFile("c/work/a.b", "Cat");
  memory.AddFile("c/work/a.001", "old");
  // The fault is aimed at the temporary file's name, so writing fails before anything could
  // replace a.001.
  fs.DiskFullFor(".attxfer-");
  interpreter.Run("uuenview -u C:\\WORK\\A.B -od C:\\WORK");
  EXPECT_EQ(Lines{"Insufficient disk space"}, console.messages);
  EXPECT_EQ((Files{{"c/work/a.b", "Cat"}, {"c/work/a.001", "old"}}),
            memory.Files("c"));
}

TEST_F(UuCommandTest, TheOutputIsRenamedIntoPlace) {
  memory.AddFile("c/work/a.b", "Cat");
  interpreter.Run("uuenview -u C:\\WORK\\A.B -od C:\\WORK");
  ASSERT_EQ(1u, memory.renamed.size());
  EXPECT_EQ("c/work/a.001", memory.renamed[0].second);
  // The temporary file lies in the output's own folder, so the rename never has to cross file
  // systems. The rest of its name is left open.
  EXPECT_NE(std::string::npos,
            memory.renamed[0].first.find("c/work/.attxfer-"));
}

}  // namespace
}  // namespace dos::uu
