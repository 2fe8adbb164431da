// The temporary-file-and-rename behaviour of the commands on the real file
// system, in a temporary folder.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/host_platform.h"
#include "support/fakes.h"
#include "support/host_programs.h"

namespace dos {
namespace {

namespace fsys = std::filesystem;
using std::string_literals::operator""s;
using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

// The members depend on their order: root_ refers into folder_, paths_ uses fs_ and root_, and
// interpreter_ uses paths_ and console_. Moving one above what it needs would use an object that
// is not yet constructed.
class HostCommandsTest : public ::testing::Test {
 protected:
  HostCommandsTest() {
    folder_.MakeFolder("spool");
    folder_.MakeFolder("work");
    RegisterBuiltinCommands(interpreter_);
  }

  void Put(const std::string& name, const std::string& bytes) {
    folder_.Write(name, bytes);
  }
  std::string Get(const std::string& name) { return folder_.Read(name); }
  // Gives the names as the host spells them. A set hides the unspecified order of
  // directory_iterator, and comparing it whole exposes any leftover file.
  Names NamesIn(const std::string& folder) {
    Names names;
    for (const auto& entry : fsys::directory_iterator(root_ / folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  testing_support::TempFolder folder_;
  const fsys::path& root_ = folder_.path();
  HostFileSystem fs_;
  testing_support::CapturingConsole console_;
  DosPaths paths_{fs_, DriveMap{{'C', root_.string()}}, root_.string()};
  Interpreter interpreter_{paths_, console_};
};

// The old file differs from the new one only in case. On a case-sensitive host a copy that ignored
// it would leave 0ABC.D as a third name.
TEST_F(HostCommandsTest, CopyReplacesAndLeavesNoTemporaryFile) {
  Put("spool/0abc.d", "new data");
  Put("spool/0abc.x", "new control");
  Put("work/0ABC.D", "old data");
  interpreter_.Run("copy C:\\SPOOL\\0abc.? C:\\WORK");
  EXPECT_EQ(Lines{}, console_.messages);
  EXPECT_EQ((Names{"0abc.d", "0abc.x"}), NamesIn("work"));
  EXPECT_EQ("new data", Get("work/0abc.d"));
  EXPECT_EQ("new control", Get("work/0abc.x"));
}

// A file cannot be renamed over a folder, so the copy fails at its last step, after the data was
// written. One message must appear, and the folder must be all that is left.
TEST_F(HostCommandsTest, FailedRenameLeavesNoTemporaryFile) {
  Put("spool/0abc.d", "data");
  fsys::create_directory(root_ / "work" / "0abc.d");  // a folder in the way
  interpreter_.Run("copy C:\\SPOOL\\0abc.d C:\\WORK");
  EXPECT_EQ(1u, console_.messages.size());
  EXPECT_EQ(Names{"0abc.d"}, NamesIn("work"));
  EXPECT_TRUE(fsys::is_directory(root_ / "work" / "0abc.d"));
}

// The target is the source both times, once named through its folder and once by a spelling in
// other case.
TEST_F(HostCommandsTest, CopyOntoItselfKeepsTheFile) {
  Put("spool/0abc.d", "data");
  interpreter_.Run("copy C:\\SPOOL\\0abc.d C:\\SPOOL\\.");
  interpreter_.Run("copy C:\\SPOOL\\0abc.d C:\\SPOOL\\0ABC.D");
  EXPECT_EQ((Lines{"File cannot be copied onto itself",
                   "File cannot be copied onto itself"}),
            console_.messages);
  EXPECT_EQ(Names{"0abc.d"}, NamesIn("spool"));
  EXPECT_EQ("data", Get("spool/0abc.d"));
}

TEST_F(HostCommandsTest, ConvertersRewriteInPlace) {
  // The s suffix keeps the bytes after the embedded NUL. Only the LFs without a CR gain one, and
  // the way back strips every CR LF, so the file does not return to its first bytes.
  Put("work/Mime.Txt", "a\nb\r\n\0\n"s);
  interpreter_.Run("unix2dos.com C:\\WORK\\MIME.TXT");
  EXPECT_EQ("a\r\nb\r\n\0\r\n"s, Get("work/Mime.Txt"));
  interpreter_.Run("dos2unix.com C:\\WORK\\mime.txt");
  EXPECT_EQ("a\nb\n\0\n"s, Get("work/Mime.Txt"));
  EXPECT_EQ(Lines{}, console_.messages);
  EXPECT_EQ(Names{"Mime.Txt"}, NamesIn("work"));
}

TEST_F(HostCommandsTest, DelAndDir) {
  Put("work/0abc.d", "12345");
  Put("work/0abc.x", "x");
  Put("work/0def.d", "");
  // The listing is written into the folder being listed, but dfiles.txt does not fit *.d.
  interpreter_.Run("dir C:\\WORK\\*.d > C:\\WORK\\dfiles.txt");
  const std::string listing = Get("work/dfiles.txt");
  // The leading CR LF ties the match to the start of a line. It stops after the size because the
  // date comes from the host's clock.
  EXPECT_NE(std::string::npos, listing.find("\r\n0ABC     D           5 "));
  EXPECT_NE(std::string::npos, listing.find("\r\n0DEF     D           0 "));
  interpreter_.Run("del C:\\WORK\\0abc.?");
  interpreter_.Run("del C:\\WORK\\dfiles.txt");
  EXPECT_EQ(Lines{}, console_.messages);
  EXPECT_EQ(Names{"0def.d"}, NamesIn("work"));
}

}  // namespace
}  // namespace dos
