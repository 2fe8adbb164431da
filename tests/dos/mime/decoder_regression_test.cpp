// Inputs the fuzz targets found: the decoder must write exactly the
// attachments the scan names, as the scan's fragment and as a whole data
// file, and must not list its output folder once per attachment (a message
// repeating one attachment header thousands of times made that quadratic).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/platform.h"
#include "mime_test_support.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"

namespace dos::mime {
namespace {

using testing::Decode;
using testing::Files;
using testing::ScanFragment;

// The scan names a.bin only: the second part's header holds "name=" but no
// marker.
const std::string kMessage =
    "Subject: s\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\n"
    "\n"
    "--B\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "aGVsbG8K\n"
    "--B\n"
    "Content-Description: name=\"b.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "d29ybGQK\n"
    "--B--\n";

TEST(DecoderRegressionTest, FragmentGetsOnlyTheScansNames) {
  EXPECT_EQ((Files{{"a.bin", "hello\n"}}), Decode(ScanFragment(kMessage)));
}

TEST(DecoderRegressionTest, WholeFileGetsOnlyTheScansNames) {
  EXPECT_EQ((Files{{"a.bin", "hello\n"}}), Decode(kMessage));
}

// A data file whose first line holds "name=" is no fragment: the scan never
// names that line.
TEST(DecoderRegressionTest, FirstLineWithANameIsNotTakenForAFragment) {
  const std::string message =
      "X-Note: see name=\"data.bin\"\n"
      "Content-Type: application/octet-stream; name=\"a.bin\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "aGVsbG8K\n";
  EXPECT_EQ((Files{{"a.bin", "hello\n"}}), Decode(message));
}

TEST(DecoderRegressionTest, OutputFolderIsListedOnceForManyAttachments) {
  std::string fragment;
  for (int i = 0; i < 200; ++i) {
    fragment +=
        "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8K\r\n";
  }
  testing_support::MemoryFileSystem fs;
  fs.AddFile("c/work/mime.txt", fragment);
  testing_support::CapturingConsole console;
  DosPaths paths(fs, DriveMap{{'C', "c"}}, ".");
  Interpreter interpreter(paths, console);
  RegisterStandardCommands(interpreter);
  fs.listed.clear();
  interpreter.Run("uudeview -i C:\\WORK\\mime.txt -p C:\\WORK");
  EXPECT_EQ(201u, fs.Files("c/work").size());  // mime.txt and 200 names
  EXPECT_LE(std::count(fs.listed.begin(), fs.listed.end(), "c/work"), 3);
}

}  // namespace
}  // namespace dos::mime
