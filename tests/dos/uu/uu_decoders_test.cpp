// Round trips through decoders written by others: Debian's sharutils
// uudecode and Python's binascii.a2b_uu. They are run with an argument
// vector (no shell) on files in a temporary folder. (On Windows, which
// cannot run them, through the tests' own decoder.)
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/host_platform.h"
#include "dos/uu/uu_encoder.h"
#include "support/fakes.h"
#include "support/host_programs.h"
#include "support/mail_data.h"
#ifdef _WIN32
#include "support/windows_oracles.h"
#endif
#include "uu_test_streams.h"

namespace dos::uu {
namespace {

namespace fsys = std::filesystem;
using testing_support::RandomBytes;

// Decodes the block between "begin" and the backquote line, line by line.
constexpr const char* kPythonDecoder = R"(import binascii, sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\nend\r\n'), 'no end line'
lines = data.split(b'\r\n')
assert lines[0].startswith(b'begin 644 '), 'no begin line'
out = bytearray()
for line in lines[1:]:
    if line == b'end':
        break
    out += binascii.a2b_uu(line)
open(sys.argv[2], 'wb').write(out)
)";

class UuDecodersTest : public ::testing::Test {
 protected:
  // Runs argv (argv[0] looked up in PATH) in the temporary folder; its
  // output is kept for a failure message.
  int Spawn(const std::vector<std::string>& argv) {
    const testing_support::RunResult result =
        testing_support::RunProgram(argv, root_);
    tool_output_ = result.out + result.err;
    return result.status;
  }

  // The bytes that each decoder gets back from the UU text in `uu_file`.
  // A Windows program cannot run either, so there the tests' own decoder
  // (support/windows_oracles.h) reads the same file.
#ifdef _WIN32
  void ExpectBothDecode(const fsys::path& uu_file, const std::string& data) {
    const std::string decoded = testing_support::DecodeUuBlock(
        folder_.Read(fsys::relative(uu_file, root_).string()));
    EXPECT_EQ(data.size(), decoded.size());
    EXPECT_TRUE(data == decoded);
  }
#else
  void ExpectBothDecode(const fsys::path& uu_file, const std::string& data) {
    const fsys::path by_uudecode = root_ / "out.uudecode";
    const fsys::path by_python = root_ / "out.python";
    fsys::remove(by_uudecode);
    fsys::remove(by_python);
    ASSERT_EQ(0,
              Spawn({"uudecode", "-o", by_uudecode.string(), uu_file.string()}))
        << tool_output_;
    ASSERT_EQ(0, Spawn({"python3", "-c", kPythonDecoder, uu_file.string(),
                        by_python.string()}))
        << tool_output_;
    const std::string from_uudecode = folder_.Read("out.uudecode");
    const std::string from_python = folder_.Read("out.python");
    // Compared whole; not printed, as they can be megabytes.
    EXPECT_EQ(data.size(), from_uudecode.size());
    EXPECT_TRUE(data == from_uudecode);
    EXPECT_EQ(data.size(), from_python.size());
    EXPECT_TRUE(data == from_python);
  }
#endif

  testing_support::TempFolder folder_;
  const fsys::path& root_ = folder_.path();
  std::string tool_output_;
};

TEST_F(UuDecodersTest, EncodedBlocksDecodeByteForByte) {
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "\x7f"},
      {"44 bytes", RandomBytes(44, 10)},
      {"45 bytes", RandomBytes(45, 11)},
      {"46 bytes", RandomBytes(46, 12)},
      {"every byte value", every_byte},
      {"zeros", std::string(1000, '\0')},
      {"3 MiB and one", RandomBytes(3 * 1024 * 1024 + 1, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fsys::path uu_file = root_ / "data.001";
    folder_.Write("data.001", Encoded(c.data, "data.bin"));
    ExpectBothDecode(uu_file, c.data);
  }
}

TEST_F(UuDecodersTest, CommandOutputOnTheHostDecodes) {
  const std::string data = RandomBytes(100000, 14);
  folder_.Write("c/work/photo.jpg", data);
  HostFileSystem fs;
  testing_support::CapturingConsole console;
  DosPaths paths(fs, DriveMap{{'C', (root_ / "c").string()}}, root_.string());
  Interpreter interpreter(paths, console);
  interpreter.Register("uuenview", 4, EncoderCommand);

  interpreter.Run("uuenview -u C:\\WORK\\PHOTO.JPG -od C:\\WORK");

  EXPECT_EQ(std::vector<std::string>{}, console.messages);
  std::set<std::string> names;
  for (const auto& entry : fsys::directory_iterator(root_ / "c" / "work")) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ((std::set<std::string>{"photo.001", "photo.jpg"}), names);
  const fsys::path uu_file = root_ / "c" / "work" / "photo.001";
  EXPECT_EQ("begin 644 photo.jpg\r\n",
            folder_.Read("c/work/photo.001").substr(0, 21));
  ExpectBothDecode(uu_file, data);
}

}  // namespace
}  // namespace dos::uu
