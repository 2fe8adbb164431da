// The "uudeview -i INPUT -p DIR" command through the interpreter, over the
// in-memory file system.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/platform.h"
#include "dos/storage/forwarding_file_system.h"
#include "dos/storage/overlay/overlay_file_system.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace dos::mime {
namespace {

const std::string kMessage =
    "Content-Type: multipart/mixed; boundary=b\n"
    "\n"
    "--b\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "QUJD\n"
    "--b\n"
    "Content-Type: image/gif; name=\"con\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "R0lG\n"
    "--b--\n";

class DecoderCommandTest : public ::testing::Test {
 protected:
  DecoderCommandTest() {
    RegisterStandardCommands(interpreter);
    memory.AddDirectory("c/WORK");
  }

  std::map<std::string, std::string> WorkFiles() const {
    return memory.Files("c/WORK");
  }

  testing_support::MemoryFileSystem memory;
  testing_support::CapturingConsole console;
  DosPaths paths{memory, DriveMap{{'C', "c"}}, "."};
  Interpreter interpreter{paths, console};
};

TEST_F(DecoderCommandTest, WritesEachAttachmentUnderItsShortName) {
  memory.AddFile("c/WORK/mime.txt", kMessage);
  interpreter.Run("uudeview -i C:\\WORK\\mime.txt -p C:\\WORK");
  EXPECT_EQ((std::map<std::string, std::string>{{"c/WORK/mime.txt", kMessage},
                                                {"c/WORK/report.pdf", "ABC"},
                                                {"c/WORK/con~1", "GIF"}}),
            WorkFiles());
  EXPECT_EQ(std::vector<std::string>{}, console.messages);
}

// Takes every file it is offered to make from another (WriteDerived), and
// makes it at once; counts them. Offers no other shortcut.
class DerivingFileSystem : public ForwardingFileSystem,
                           public HeldFileShortcuts {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  bool WriteDerived(const std::string& source, const std::string& target,
                    std::shared_ptr<const Derivation> derivation) override {
    ++derived;
    std::unique_ptr<ReadStream> in = OpenRead(source);
    std::unique_ptr<WriteStream> out = OpenWrite(target, /*append=*/false);
    derivation->Produce(*in, *out);
    out->Close();
    return true;
  }
  int derived = 0;
};

// Each file made as a part of the input walks all of it again when read: a
// message naming hundreds of parts has only the first few made so, the
// rest decoded in the one walk. Either way each holds its part's bytes.
TEST_F(DecoderCommandTest, OnlyAFewFilesOfOneRunAreMadeAsPartsOfTheInput) {
  std::string message = "Content-Type: multipart/mixed; boundary=b\n\n";
  for (int i = 0; i < 40; ++i) {
    message += "--b\nContent-Type: application/octet-stream; name=\"f" +
               std::to_string(i) +
               ".bin\"\nContent-Transfer-Encoding: base64\n\nQUJD\n";
  }
  message += "--b--\n";
  memory.AddFile("c/WORK/0A0001.D", message);
  DerivingFileSystem deriving(memory);
  DosPaths over{deriving, DriveMap{{'C', "c"}}, "."};
  Interpreter run{over, console};
  RegisterStandardCommands(run);
  run.Run("uudeview -i C:\\WORK\\0A0001.D -p C:\\WORK");
  EXPECT_EQ(16, deriving.derived);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ("ABC",
              memory.Files("c/WORK")["c/WORK/f" + std::to_string(i) + ".bin"])
        << i;
  }
  EXPECT_EQ(std::vector<std::string>{}, console.messages);
}

// A spool data file is decoded as the scan read it before converting it
// back to LF ends: there its CR LF was CR CR LF, a line and an empty line,
// which ends the part header before its file name. Another input is a
// message as it arrived, its CR LF one line end. Either way a file made
// as a part of the input (DerivingFileSystem) is the same.
TEST_F(DecoderCommandTest, ASpoolDataFilesCrLfWasCrCrLfForTheScan) {
  const std::string message =
      "MIME-Version: 1.0\n\n--b\nContent-Type: text/csv\n"
      "Content-Disposition: attachment;\r\n filename=\"b.csv\"\n\nx,y\n";
  struct Case {
    const char* input;
    bool derived;
    const char* file;
  };
  for (const Case& c :
       {Case{"0A0001.D", false, "part1.csv"},
        Case{"0A0001.D", true, "part1.csv"}, Case{"MSG.TXT", false, "b.csv"}}) {
    SCOPED_TRACE(std::string(c.input) + (c.derived ? ", derived" : ""));
    testing_support::MemoryFileSystem files;
    files.AddFile(std::string("c/WORK/") + c.input, message);
    DerivingFileSystem deriving(files);
    DosPaths over{c.derived ? static_cast<FileSystem&>(deriving) : files,
                  DriveMap{{'C', "c"}}, "."};
    Interpreter run{over, console};
    RegisterStandardCommands(run);
    run.Run(std::string("uudeview -i C:\\WORK\\") + c.input + " -p C:\\WORK");
    EXPECT_EQ((std::map<std::string, std::string>{
                  {std::string("c/WORK/") + c.input, message},
                  {std::string("c/WORK/") + c.file, "x,y\r\n"}}),
              files.Files("c/WORK"));
  }
}

// Decoded from a message out of memory, each file is made as it is read,
// as the part of the message that it is; forwarded messages too (a
// forward inside a forward, each copied whole), which the walk follows
// without their bytes. Each file holds what the decoder writes at once.
TEST_F(DecoderCommandTest, FilesMadeAsPartsOfALargeMessageHoldTheirBytes) {
  const std::string inner =
      "From: a@example.org\nContent-Type: multipart/mixed; boundary=\"in\"\n"
      "\n--in\nContent-Type: application/pdf; name=\"inner.pdf\"\n"
      "Content-Transfer-Encoding: base64\n\neHl6\n--in--\n";
  const std::string middle =
      "From: c@example.org\nContent-Type: multipart/mixed; boundary=\"mid\"\n"
      "\n--mid\nContent-Type: message/rfc822\n\n" +
      inner + "--mid--\n";
  std::string message =
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: message/rfc822\n\n" +
      middle +
      "--b\nContent-Type: application/octet-stream; name=\"big.bin\"\n"
      "Content-Transfer-Encoding: base64\n\n";
  for (int i = 0; i < 200; ++i)
    message += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n";
  message +=
      "--b\nContent-Type: text/plain; name=\"notes.txt\"\n\nsome "
      "notes\n--b--\n";

  memory.AddFile("c/WORK/0A0001.D", message);
  interpreter.Run("uudeview -i C:\\WORK\\0A0001.D -p C:\\WORK");
  const std::map<std::string, std::string> expected = WorkFiles();
  ASSERT_EQ(6u, expected.size());

  testing_support::MemoryFileSystem below;
  below.AddDirectory("c/WORK");
  OverlayFileSystem layer(below, OverlayFileSystem::Mode::kPassThrough,
                          OverlayLimits{/*file_in_memory=*/1024,
                                        /*memory_total=*/4096});
  layer.KeepScratch("c/WORK");
  {
    std::unique_ptr<WriteStream> out =
        layer.OpenWrite("c/WORK/0A0001.D", false);
    out->Write(message);
    out->Close();
  }
  DosPaths over{layer, DriveMap{{'C', "c"}}, "."};
  Interpreter run{over, console};
  RegisterStandardCommands(run);
  run.Run("uudeview -i C:\\WORK\\0A0001.D -p C:\\WORK");
  for (const auto& [path, bytes] : expected) {
    EXPECT_EQ(bytes, ReadWholeFile(layer, path)) << path;
  }
  EXPECT_EQ(std::vector<std::string>{}, console.messages);
}

TEST_F(DecoderCommandTest, ReplacesAnExistingFileWhateverItsCase) {
  memory.AddFile("c/WORK/0A0001.D", kMessage);
  memory.AddFile("c/WORK/REPORT.PDF", "old");
  // A doubled backslash, as a configured folder with a trailing one gives.
  interpreter.Run("uudeview -i c:\\work\\0a0001.d -p C:\\WORK\\");
  EXPECT_EQ((std::map<std::string, std::string>{{"c/WORK/0A0001.D", kMessage},
                                                {"c/WORK/REPORT.PDF", "ABC"},
                                                {"c/WORK/con~1", "GIF"}}),
            WorkFiles());
}

// Nothing is left only in the backup: a body in an encoding the decoder
// does not know is written as it stands, over a file of that name another
// message left.
TEST_F(DecoderCommandTest, UnknownEncodingWritesTheBodyAsItStands) {
  memory.AddFile("c/WORK/mime.txt",
                 "Content-Type: application/mac-binhex40; name=\"Mac.hqx\"\n"
                 "Content-Transfer-Encoding: x-binhex\n"
                 "\n"
                 "(This file must be converted with BinHex 4.0)\n"
                 ":!!!\n");
  memory.AddFile("c/WORK/MAC.HQX", "left by another message");
  interpreter.Run("uudeview -i C:\\WORK\\mime.txt -p C:\\WORK");
  EXPECT_EQ(memory.FileBytes("c/WORK/MAC.HQX"),
            "(This file must be converted with BinHex 4.0)\r\n:!!!\r\n");
  EXPECT_EQ(std::vector<std::string>{"Unknown transfer encoding, the body is "
                                     "written as it stands: mac.hqx"},
            console.messages);
}

TEST_F(DecoderCommandTest, ErrorsGiveOneMessageAndNoFile) {
  struct Case {
    const char* name;
    std::string command;
    std::string message;
  };
  memory.AddFile("c/WORK/mime.txt", kMessage);
  const Case cases[] = {
      {"missing input", "uudeview -i C:\\WORK\\none.txt -p C:\\WORK",
       "File not found"},
      {"missing folder of the input",
       "uudeview -i C:\\NONE\\mime.txt -p C:\\WORK", "Path not found"},
      {"missing output folder", "uudeview -i C:\\WORK\\mime.txt -p C:\\OUT",
       "Path not found"},
      {"no output folder given", "uudeview -i C:\\WORK\\mime.txt",
       "Required parameter missing"},
      {"unknown option", "uudeview -x C:\\WORK\\mime.txt -p C:\\WORK",
       "Invalid parameter - -x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.messages.clear();
    interpreter.Run(c.command);
    EXPECT_EQ(std::vector<std::string>{c.message}, console.messages);
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"c/WORK/mime.txt", kMessage}}),
        WorkFiles());
  }
}

}  // namespace
}  // namespace dos::mime
