/*
 * Sets up one fault at a time on a file system layered over an in-memory one, and checks the DOS
 * error the caller gets. Where a test also checks what is left on disk, it asks memory_ directly,
 * so the fault cannot affect the answer. The last test puts DOS channels on top, to follow a write
 * error up to their caller.
 */
#include "support/faulty_file_system.h"

#include <gtest/gtest.h>

#include "dos/channels.h"
#include "dos/dos_error.h"
#include "support/expect_dos_error.h"
#include "support/memory_file_system.h"

namespace testing_support {
namespace {

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  FaultyFileSystemTest() : faulty_(memory_) { memory_.AddDirectory("w"); }

  void Put(const std::string& path, std::string_view bytes) {
    auto out = faulty_.OpenWrite(path, false);
    out->Write(bytes);
    out->Close();
  }

  // Must stay declared before faulty_, which is built over it: members are constructed in this
  // order and destroyed in reverse.
  MemoryFileSystem memory_;
  FaultyFileSystem faulty_;
};

TEST_F(FaultyFileSystemTest, DiskFullAfterSomeWritesStaysFull) {
  faulty_.DiskFullAfterWrites(2);
  auto a = faulty_.OpenWrite("w/a", false);
  auto b = faulty_.OpenWrite("w/b", false);
  a->Write("1");
  b->Write("2");
  ExpectDosError(dos::kDiskFull, [&] { a->Write("3"); });
  ExpectDosError(dos::kDiskFull, [&] { b->Write("4"); });
  // The count is shared by both streams and includes refused writes: "1" and "2" pass, "3" and "4"
  // fail, which makes 4.
  EXPECT_EQ(4u, faulty_.writes());
  EXPECT_EQ((std::map<std::string, std::string>{{"w/a", "1"}, {"w/b", "2"}}),
            memory_.Files("w"));
}

TEST_F(FaultyFileSystemTest, DiskFullForOnePath) {
  faulty_.DiskFullFor("temp.txt");
  Put("w/other.txt", "fine");
  ExpectDosError(dos::kDiskFull, [&] { Put("w/temp.txt", "lost"); });
  // The open succeeds and creates the file before the error comes, so an empty w/temp.txt is left.
  EXPECT_EQ((std::map<std::string, std::string>{{"w/other.txt", "fine"},
                                                {"w/temp.txt", ""}}),
            memory_.Files("w"));
}

TEST_F(FaultyFileSystemTest, DeniedOpen) {
  memory_.AddFile("w/secret", "x");
  faulty_.DenyOpen("secret");
  ExpectDosError(dos::kPermissionDenied, [&] { faulty_.OpenRead("w/secret"); });
  ExpectDosError(dos::kPermissionDenied,
                 [&] { faulty_.OpenWrite("w/secret", true); });
  memory_.AddFile("w/open", "y");
  EXPECT_EQ("y", dos::ReadWholeFile(faulty_, "w/open"));
}

TEST_F(FaultyFileSystemTest, FileVanishesBeforeItsSecondOpen) {
  memory_.AddFile("w/0abc.d", "mail");
  // The 2 counts opens: the first still reads the mail, the second fails and the file is gone from
  // memory_ as well.
  faulty_.VanishBeforeOpen("0abc.d", 2);
  EXPECT_EQ("mail", dos::ReadWholeFile(faulty_, "w/0abc.d"));
  ExpectDosError(dos::kFileNotFound, [&] { faulty_.OpenRead("w/0abc.d"); });
  EXPECT_FALSE(memory_.HasFile("w/0abc.d"));
}

TEST_F(FaultyFileSystemTest, MissingOnceLeavesTheFile) {
  memory_.AddFile("w/0abc.x", "control");
  faulty_.MissingOnce("0abc.x");
  ExpectDosError(dos::kFileNotFound, [&] { faulty_.OpenRead("w/0abc.x"); });
  EXPECT_EQ("control", dos::ReadWholeFile(faulty_, "w/0abc.x"));
}

TEST_F(FaultyFileSystemTest, ChannelCloseReportsDiskFullAndFreesTheChannel) {
  dos::DosPaths paths(faulty_, dos::DriveMap{{'C', "w"}});
  dos::Channels channels(paths);
  // The name matches although the channel opens it in capitals.
  faulty_.DiskFullFor("temp.txt");
  channels.OpenOutput(2, "C:\\TEMP.TXT");
  // The line is accepted without an error; the full disk shows at Close, which must still free
  // number 2 for the next OpenOutput.
  channels.WriteLine(2, "line");
  ExpectDosError(dos::kDiskFull, [&] { channels.Close(2); });
  EXPECT_FALSE(channels.IsOpen(2));
  channels.OpenOutput(2, "C:\\OTHER.TXT");
  channels.WriteLine(2, "ok");
  channels.CloseAll();
  EXPECT_EQ("ok\r\n", memory_.FileBytes("w/OTHER.TXT"));
}

}  // namespace
}  // namespace testing_support
