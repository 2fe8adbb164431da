// Round trips against independent encoders: random payloads encoded by
// Python's base64 and quopri modules and by coreutils' base64, decoded by
// ours inside a message (whole and as the scan's fragment) must come back
// byte for byte. The encoders run without a shell, on files in a temporary
// folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mime_test_support.h"

extern char** environ;

namespace dos::mime {
namespace {

using testing::Decode;
using testing::Files;
using testing::ScanFragment;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "attxfer-mime-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs a program found on PATH with `args`; true when it exited with 0.
bool RunProgram(const std::vector<std::string>& args, const std::string& stdout_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdout_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Encodes every file named in.N into b64.N (base64.encodebytes) and
// qp.N (quopri.encodestring).
constexpr const char* kEncodeScript = R"(
import base64, quopri, sys, os
folder, count = sys.argv[1], int(sys.argv[2])
for n in range(count):
    data = open(os.path.join(folder, 'in.%d' % n), 'rb').read()
    open(os.path.join(folder, 'b64.%d' % n), 'wb').write(base64.encodebytes(data))
    open(os.path.join(folder, 'qp.%d' % n), 'wb').write(quopri.encodestring(data))
)";

std::string Message(const std::string& encoding, const std::string& body) {
  std::string message =
      "Content-Type: multipart/mixed; boundary=\"=_rt\"\n"
      "\n"
      "--=_rt\n"
      "Content-Type: application/octet-stream; name=\"rt.bin\"\n"
      "Content-Transfer-Encoding: " + encoding + "\n"
      "\n" + body;
  // The line break before the boundary is the boundary's own.
  message += "\n--=_rt--\n";
  return message;
}

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Text lines of printable bytes, blanks, tabs, "=", NULs and high bytes, LF
// ended (no "-", which could open a line like a boundary).
std::string RandomText(std::mt19937& random, std::size_t lines) {
  static const std::string kAlphabet =
      std::string("abcXYZ019 \t=.;:\"'!~") + '\0' + "\x80\xe4\xff";
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t length = random() % 200;
    for (std::size_t k = 0; k < length; ++k) {
      text += kAlphabet[random() % kAlphabet.size()];
    }
    if (i + 1 < lines || random() % 2 == 0) text += '\n';
  }
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

TEST(RoundTripTest, PythonBase64AndQuotedPrintable) {
  TempFolder folder;
  std::mt19937 random(20261222);
  std::vector<std::string> binary;
  for (std::size_t size : {0, 1, 2, 3, 4, 56, 57, 58, 1000, 65543, 300000}) {
    binary.push_back(RandomBytes(random, size));
  }
  std::vector<std::string> text;
  for (std::size_t lines : {1, 2, 10, 500}) text.push_back(RandomText(random, lines));

  std::vector<std::string> inputs = binary;
  inputs.insert(inputs.end(), text.begin(), text.end());
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    WriteFile(folder / ("in." + std::to_string(n)), inputs[n]);
  }
  ASSERT_TRUE(RunProgram({"python3", "-c", kEncodeScript, (folder / "").string(),
                   std::to_string(inputs.size())},
                  ""))
      << "python3 with its base64 and quopri modules is needed";

  for (std::size_t n = 0; n < inputs.size(); ++n) {
    SCOPED_TRACE("payload " + std::to_string(n));
    const std::string b64 = Message("base64", ReadFile(folder / ("b64." + std::to_string(n))));
    EXPECT_EQ((Files{{"rt.bin", inputs[n]}}), Decode(b64));
    EXPECT_EQ((Files{{"rt.bin", inputs[n]}}), Decode(ScanFragment(b64)));
    if (n < binary.size()) continue;
    // Text: hard line breaks come out as CR LF.
    const std::string qp = Message("quoted-printable",
                                   ReadFile(folder / ("qp." + std::to_string(n))));
    EXPECT_EQ((Files{{"rt.bin", WithCrLf(inputs[n])}}), Decode(qp));
    EXPECT_EQ((Files{{"rt.bin", WithCrLf(inputs[n])}}), Decode(ScanFragment(qp)));
  }
}

// coreutils base64 without line breaks: one line far longer than the part
// of a line the decoder looks at.
TEST(RoundTripTest, CoreutilsBase64OnOneLongLine) {
  TempFolder folder;
  std::mt19937 random(42);
  const std::string payload = RandomBytes(random, 700000);
  WriteFile(folder / "in", payload);
  ASSERT_TRUE(RunProgram({"base64", "-w", "0", (folder / "in").string()},
                  (folder / "out").string()))
      << "coreutils base64 is needed";
  const std::string message = Message("base64", ReadFile(folder / "out"));
  EXPECT_EQ((Files{{"rt.bin", payload}}), Decode(message));
  EXPECT_EQ((Files{{"rt.bin", payload}}), Decode(ScanFragment(message)));
}

}  // namespace
}  // namespace dos::mime
