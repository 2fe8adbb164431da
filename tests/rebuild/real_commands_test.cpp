// Entries through the real encoder: the new message carries UU lines that
// decode to the attachment's very bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dos/uu/uu_encoder.h"
#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using namespace std::string_literals;

// Decodes the UU block between "begin" and "end" of `text` (LF lines): an
// independent reading of standard uuencoding.
std::string UuDecode(std::string_view text, std::string& begin_line) {
  std::string bytes;
  bool inside = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!inside) {
      if (line.starts_with("begin ")) {
        begin_line = std::string(line);
        inside = true;
      }
      continue;
    }
    if (line == "end") break;
    if (line.empty()) continue;
    const auto count = static_cast<std::size_t>((line[0] - 32) & 63);
    std::string out;
    for (std::size_t i = 1; out.size() < count; i += 4) {
      int v[4];
      for (std::size_t k = 0; k < 4; ++k) {
        v[k] = i + k < line.size() ? (line[i + k] - 32) & 63 : 0;
      }
      out += static_cast<char>((v[0] << 2) | (v[1] >> 4));
      out += static_cast<char>(((v[1] & 15) << 4) | (v[2] >> 2));
      out += static_cast<char>(((v[2] & 3) << 6) | v[3]);
    }
    out.resize(count);
    bytes += out;
  }
  return bytes;
}

// The stand-in decoder, the real encoder.
struct RealEncoderHarness : RebuildHarness {
  RealEncoderHarness() {
    fixture_.interpreter.Register("uuenview", 4, dos::uu::EncoderCommand);
  }
};

class RealEncoderTest : public ::testing::Test, public RealEncoderHarness {};

TEST(RealEncoderRunTest, NewMessageDecodesToTheAttachment) {
  struct Case {
    const char* name;
    std::string payload;
  };
  std::string all_bytes;
  for (int i = 0; i < 5000; ++i) all_bytes += static_cast<char>(i * 7 % 256);
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "\0"s},
      {"line ends and NULs", "a\r\nb\rc\n\0\r"s},
      {"45 bytes", std::string(45, 'x')},
      {"46 bytes", std::string(46, '\n')},
      {"every byte value", all_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealEncoderHarness test;
    test.AddMessage("0AB123",
                    "Subject: data\n\nContent-Type: application/octet-stream; "
                    "name=\"data.bin\"\n\nQUJD\n",
                    kControl);
    test.fixture_.fs.AddFile("c/work/data.bin", c.payload);
    AddEntry(test.table_,
             {"0AB123", "data.bin", "data", "bin", "binary", 1, 2});
    test.RunAll();

    const std::string delivered =
        test.fixture_.fs.FileBytes("c/spool/0C01AA.d");
    const std::string expected_start =
        Lines({"Subject: data", ""}) + Lines(Footer("data.bin"));
    ASSERT_TRUE(delivered.starts_with(expected_start));
    EXPECT_EQ(delivered.find('\r', expected_start.size()), std::string::npos);
    EXPECT_TRUE(delivered.ends_with("`\nend\n"));
    std::string begin_line;
    EXPECT_EQ(UuDecode(delivered, begin_line), c.payload);
    EXPECT_EQ(begin_line, "begin 644 data.bin");
    EXPECT_EQ(test.FolderFiles("c/work"), (std::map<std::string, std::string>{}));
  }
}

// Lines the real encoder wrote for "ABC", copied whole.
TEST_F(RealEncoderTest, CopiesTheEncoderLinesWhole) {
  AddMessage("0AB123",
             "Subject: abc\n\nContent-Type: image/png; name=\"a.png\"\n\nQUJD\n",
             kControl);
  fixture_.fs.AddFile("c/work/a.png", "ABC");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  RunAll();
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AA.d"),
            Lines({"Subject: abc", ""}) +
                Lines(Footer("a.png")) +
                Lines({"begin 644 a.png", "#04)#", "`", "end"}));
}

}  // namespace
}  // namespace rebuild_test
