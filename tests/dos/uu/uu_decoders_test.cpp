// Round trips through decoders written by others: Debian's sharutils
// uudecode and Python's binascii.a2b_uu. They are run with an argument
// vector (no shell) on files in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/commands/interpreter.h"
#include "dos/dos_paths.h"
#include "dos/host_platform.h"
#include "dos/uu/uu_encoder.h"
#include "support/fakes.h"
#include "uu_test_streams.h"

extern char** environ;

namespace dos::uu {
namespace {

namespace fsys = std::filesystem;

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

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xff);
  return bytes;
}

class UuDecodersTest : public ::testing::Test {
 protected:
  ~UuDecodersTest() override { fsys::remove_all(root_); }

  void Put(const fsys::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Get(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Runs argv (argv[0] looked up in PATH), its output sent to a file in the
  // temporary folder; returns the exit status, or -1 if it did not start or
  // was killed.
  int Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string log = (root_ / "tool.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc =
        posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // The bytes that each decoder gets back from the UU text in `uu_file`.
  void ExpectBothDecode(const fsys::path& uu_file, const std::string& data) {
    const fsys::path by_uudecode = root_ / "out.uudecode";
    const fsys::path by_python = root_ / "out.python";
    fsys::remove(by_uudecode);
    fsys::remove(by_python);
    ASSERT_EQ(0, Spawn({"uudecode", "-o", by_uudecode.string(),
                        uu_file.string()}))
        << Get(root_ / "tool.log");
    ASSERT_EQ(0, Spawn({"python3", "-c", kPythonDecoder, uu_file.string(),
                        by_python.string()}))
        << Get(root_ / "tool.log");
    const std::string from_uudecode = Get(by_uudecode);
    const std::string from_python = Get(by_python);
    // Compared whole; not printed, as they can be megabytes.
    EXPECT_EQ(data.size(), from_uudecode.size());
    EXPECT_TRUE(data == from_uudecode);
    EXPECT_EQ(data.size(), from_python.size());
    EXPECT_TRUE(data == from_python);
  }

  static fsys::path MakeTempFolder() {
    std::string templ =
        (fsys::temp_directory_path() / "attxfer-uu-XXXXXX").string();
    return mkdtemp(templ.data());
  }

  fsys::path root_ = MakeTempFolder();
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
    Put(uu_file, Encoded(c.data, "data.bin"));
    ExpectBothDecode(uu_file, c.data);
  }
}

TEST_F(UuDecodersTest, CommandOutputOnTheHostDecodes) {
  fsys::create_directories(root_ / "c" / "work");
  const std::string data = RandomBytes(100000, 14);
  Put(root_ / "c" / "work" / "photo.jpg", data);
  HostFileSystem fs;
  testing_support::CapturingConsole console;
  DosPaths paths(fs, DriveMap{{'C', (root_ / "c").string()}}, root_.string());
  Interpreter interpreter(paths, console);
  interpreter.Register("uuenview", 4, EncoderCommand);

  interpreter.Run("uuenview -u C:\\WORK\\PHOTO.JPG -od C:\\WORK");

  EXPECT_EQ(std::vector<std::string>{}, console.errors);
  std::set<std::string> names;
  for (const auto& entry : fsys::directory_iterator(root_ / "c" / "work")) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ((std::set<std::string>{"photo.001", "photo.jpg"}), names);
  const fsys::path uu_file = root_ / "c" / "work" / "photo.001";
  EXPECT_EQ("begin 644 photo.jpg\r\n", Get(uu_file).substr(0, 21));
  ExpectBothDecode(uu_file, data);
}

}  // namespace
}  // namespace dos::uu
