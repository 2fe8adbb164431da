// Round trips against independent encoders: random payloads encoded by
// Python's base64 and quopri modules and by coreutils' base64, decoded by
// ours inside a message (whole and as the scan's fragment) must come back
// byte for byte. The encoders run without a shell, on files in a temporary
// folder (on Windows, which cannot run them, the tests' own encoders write
// those files).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mime_test_support.h"
#include "support/host_programs.h"
#include "support/mail_data.h"
#ifdef _WIN32
#include "support/windows_oracles.h"
#endif

namespace dos::mime {
namespace {

using testing::Decode;
using testing::Files;
using testing::ScanFragment;
using testing_support::RandomBytes;
using testing_support::RunProgram;
using testing_support::TempFolder;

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
      "Content-Transfer-Encoding: " +
      encoding +
      "\n"
      "\n" +
      body;
  // The line break before the boundary is the boundary's own.
  message += "\n--=_rt--\n";
  return message;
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

TEST(RoundTripTest, PythonBase64AndQuotedPrintable) {
  TempFolder folder;
  std::mt19937 random(20261222);
  std::vector<std::string> binary;
  for (std::size_t size : {0, 1, 2, 3, 4, 56, 57, 58, 1000, 65543, 300000}) {
    binary.push_back(RandomBytes(random, size));
  }
  std::vector<std::string> text;
  for (std::size_t lines : {1, 2, 10, 500})
    text.push_back(RandomText(random, lines));

  std::vector<std::string> inputs = binary;
  inputs.insert(inputs.end(), text.begin(), text.end());
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    folder.Write("in." + std::to_string(n), inputs[n]);
  }
#ifdef _WIN32
  // A Windows program cannot run Python: the tests' own encoders write the
  // same files (base64 in lines of 76 as base64.encodebytes writes it).
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    folder.Write("b64." + std::to_string(n),
                 testing_support::Base64(inputs[n]));
    folder.Write("qp." + std::to_string(n),
                 testing_support::EncodeQuotedPrintable(inputs[n]));
  }
#else
  ASSERT_EQ(0,
            RunProgram({"python3", "-c", kEncodeScript, folder.path().string(),
                        std::to_string(inputs.size())},
                       folder.path())
                .status)
      << "python3 with its base64 and quopri modules is needed";
#endif

  for (std::size_t n = 0; n < inputs.size(); ++n) {
    SCOPED_TRACE("payload " + std::to_string(n));
    const std::string b64 =
        Message("base64", folder.Read("b64." + std::to_string(n)));
    EXPECT_EQ((Files{{"rt.bin", inputs[n]}}), Decode(b64));
    EXPECT_EQ((Files{{"rt.bin", inputs[n]}}), Decode(ScanFragment(b64)));
    if (n < binary.size()) continue;
    // Text: hard line breaks come out as CR LF.
    const std::string qp =
        Message("quoted-printable", folder.Read("qp." + std::to_string(n)));
    EXPECT_EQ((Files{{"rt.bin", testing_support::CrLf(inputs[n])}}),
              Decode(qp));
    EXPECT_EQ((Files{{"rt.bin", testing_support::CrLf(inputs[n])}}),
              Decode(ScanFragment(qp)));
  }
}

// coreutils base64 without line breaks: one line far longer than the part
// of a line the decoder looks at.
TEST(RoundTripTest, CoreutilsBase64OnOneLongLine) {
  TempFolder folder;
  std::mt19937 random(42);
  const std::string payload = RandomBytes(random, 700000);
  folder.Write("in", payload);
#ifdef _WIN32
  // Nor coreutils' base64: the tests' own encoder, one line, no line end.
  testing_support::RunResult encoded;
  encoded.status = 0;
  encoded.out = testing_support::Base64(payload, std::string::npos);
  encoded.out.pop_back();
#else
  const testing_support::RunResult encoded =
      RunProgram({"base64", "-w", "0", "in"}, folder.path());
#endif
  ASSERT_EQ(0, encoded.status) << "coreutils base64 is needed";
  const std::string message = Message("base64", encoded.out);
  EXPECT_EQ((Files{{"rt.bin", payload}}), Decode(message));
  EXPECT_EQ((Files{{"rt.bin", payload}}), Decode(ScanFragment(message)));
}

}  // namespace
}  // namespace dos::mime
