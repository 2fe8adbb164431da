// Entries through the real decoder and encoder: the new message carries UU
// lines that decode to the attachment's very bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dos/mime/decoder.h"
#include "dos/uu/uu_encoder.h"
#include "rebuild_test_support.h"

namespace rebuild_test {
namespace {

using namespace std::string_literals;

// Decodes the UU block between "begin" and "end" of `text` (LF lines): an
// independent reading of standard uuencoding.
std::string UuDecode(std::string_view text, std::string& begin_line) {
  // Stays empty when there is no begin line, and begin_line is then left untouched. Callers check
  // begin_line as well, since an empty attachment also decodes to no bytes.
  std::string bytes;
  bool inside = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without LF runs to the end of the text; the next start then lies past the size
    // and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Skips the mail header, the footer and any note, so callers can pass a whole delivered
    // message.
    if (!inside) {
      if (line.starts_with("begin ")) {
        begin_line = std::string(line);
        inside = true;
      }
      continue;
    }
    // Has to come before the length is read: "e" would count as (101 - 32) & 63 = 5, and the
    // closing line would be decoded as five bytes of data.
    if (line == "end") break;
    if (line.empty()) continue;
    // The first character gives the number of bytes in the line: "#" is 35 - 32 = 3 and "M" is 77
    // - 32 = 45. The mask turns the backquote, 96 - 32 = 64, into 0, so the closing backquote line
    // adds nothing.
    const auto count = static_cast<std::size_t>((line[0] - 32) & 63);
    std::string out;
    for (std::size_t i = 1; out.size() < count; i += 4) {
      int v[4];
      for (std::size_t k = 0; k < 4; ++k) {
        // Characters cut off at the end of a line are read as zero bits, which keeps the index
        // inside the line.
        v[k] = i + k < line.size() ? (line[i + k] - 32) & 63 : 0;
      }
      // Four 6-bit values make three bytes. For "04)#" they are 16, 20, 9 and 3: 16 * 4 + 1 = 65,
      // 4 * 16 + 2 = 66 and 1 * 64 + 3 = 67, which is "ABC".
      out += static_cast<char>((v[0] << 2) | (v[1] >> 4));
      out += static_cast<char>(((v[1] & 15) << 4) | (v[2] >> 2));
      out += static_cast<char>(((v[2] & 3) << 6) | v[3]);
    }
    // Groups always yield three bytes, so a line of one byte has two bytes of padding to cut off
    // here.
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

// The harness is kept apart from the test class so that a plain TEST can also build a new one for
// each case of a table.
class RealEncoderTest : public ::testing::Test, public RealEncoderHarness {};

TEST(RealEncoderRunTest, NewMessageDecodesToTheAttachment) {
  struct Case {
    const char* name;
    std::string payload;
  };
  std::string all_bytes;
  // 7 is odd, so i * 7 % 256 goes through all 256 values before it repeats. 5000 bytes make 111
  // full UU lines of 45 and a last one of 5.
  for (int i = 0; i < 5000; ++i) all_bytes += static_cast<char>(i * 7 % 256);
  // The sizes lie around the edges of the format: no data line at all, one padded group, exactly
  // one full line of 45 bytes, and one byte over. The s suffix keeps the NULs in the literals.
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
    // A new platform for each case, so every message starts with code C01AA and an empty spool.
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
    // The bytes ahead of the UU block are checked in full first; the search for CR below starts
    // right after them.
    ASSERT_TRUE(delivered.starts_with(expected_start));
    // CRs of the attachment itself are hidden in the encoding, so a CR found here could only be a
    // line end that was not converted.
    EXPECT_EQ(delivered.find('\r', expected_start.size()), std::string::npos);
    EXPECT_TRUE(delivered.ends_with("`\nend\n"));
    std::string begin_line;
    EXPECT_EQ(UuDecode(delivered, begin_line), c.payload);
    EXPECT_EQ(begin_line, "begin 644 data.bin");
    EXPECT_EQ(test.FolderFiles("c/work"),
              (std::map<std::string, std::string>{}));
  }
}

// Lines the real encoder wrote for "ABC", copied whole.
TEST_F(RealEncoderTest, CopiesTheEncoderLinesWhole) {
  AddMessage(
      "0AB123",
      "Subject: abc\n\nContent-Type: image/png; name=\"a.png\"\n\nQUJD\n",
      kControl);
  fixture_.fs.AddFile("c/work/a.png", "ABC");
  AddEntry(table_, {"0AB123", "a.png", "a", "png", "binary", 1, 2});
  RunAll();
  // "#" stands for three bytes and "04)#" for their 24 bits, so the attachment fits in one data
  // line ahead of the backquote line.
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AA.d"),
            Lines({"Subject: abc", ""}) + Lines(Footer("a.png")) +
                Lines({"begin 644 a.png", "#04)#", "`", "end"}));
}

// Both real codecs: WorkPath holds only the message's pair, as the scan
// leaves it after its own decoder run and clean-up.
struct RealCodecsHarness : RealEncoderHarness {
  RealCodecsHarness() {
    fixture_.interpreter.Register("uudeview", 4,
                                  [this](dos::CommandContext& context,
                                         const std::vector<std::string>& args) {
                                    dos::mime::DecoderCommand(
                                        context, args, dos::CodePage::kCp437,
                                        &state_.NotDecoded);
                                  });
  }
};

class RealCodecsTest : public ::testing::Test, public RealCodecsHarness {};

// Holds one of each kind: plain text without a name, a base64 part with a quoted name in mixed
// case, and a text part with an unquoted name. The base64 text stands for the seven bytes 00 01 02
// FF 0D 0A 00, which include NULs and a CR LF that a text conversion would damage.
const std::string kTwoParts =
    "From: alice@example.org\n"
    "Subject: photo and notes\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"XYZ\"\n"
    "\n"
    "--XYZ\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "\n"
    "Hello.\n"
    "\n"
    "--XYZ\n"
    "Content-Type: image/png; name=\"Photo.PNG\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAEC/w0KAA==\n"
    "--XYZ\n"
    "Content-Type: text/plain; name=notes.txt\n"
    "\n"
    "a note\n"
    "--XYZ--\n";

TEST_F(RealCodecsTest, BinaryThenTextAttachment) {
  AddMessage("0AB123", kTwoParts, kControl);
  // Ten lines stand ahead of the photo's boundary line. The names are in lower case, although the
  // header says Photo.PNG.
  AddEntry(table_, {"0AB123", "photo.png", "photo", "png", "binary", 1, 10});
  AddEntry(table_, {"0AB123", "notes.txt", "notes", "txt", "-text-", 2, 11});
  RunAll();

  const std::string first = fixture_.fs.FileBytes("c/spool/0C01AA.d");
  std::string begin_line;
  EXPECT_EQ(UuDecode(first, begin_line), "\x00\x01\x02\xff\r\n\x00"s);
  EXPECT_EQ(begin_line, "begin 644 photo.png");
  // A text attachment is copied as plain lines, without a UU block. Dropped MIME lines show as "
  // ", but the Content-Type line that names notes.txt is kept although it holds a marker. Nothing
  // of the photo part appears.
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AB.d"),
            Lines({"From: alice@example.org", "Subject: photo and notes", " ",
                   " ", "", "--XYZ", " ", "", "Hello.", "", ""}) +
                Lines(Footer("notes.txt")) +
                Lines({"Content-Type: text/plain; name=notes.txt", "", "a note",
                       "--XYZ--"}));
  EXPECT_EQ(FolderFiles("c/backup"), (std::map<std::string, std::string>{
                                         {"c/backup/0AB123.d", kTwoParts},
                                         {"c/backup/0AB123.x", kControl}}));
  EXPECT_EQ(FolderFiles("c/work"), (std::map<std::string, std::string>{}));
  // Two attachments make two messages of two files each; the original pair is gone.
  EXPECT_EQ(FolderFiles("c/spool").size(), 4u);
  EXPECT_EQ(fixture_.context.ErrorCount, 0);
}

// A part in a transfer encoding the decoder does not know gets the note and
// the notice of a missing encoded attachment, as the administrator has
// always been told of it; nothing is left only in the backup: its body
// follows the note as it stands, UU-encoded.
TEST_F(RealCodecsTest, UnknownTransferEncodingIsNotedAndSentAsItStands) {
  AddMessage("0AB123",
             "Subject: mac\n\nContent-Type: application/mac-binhex40; "
             "name=\"photo.hqx\"\nContent-Transfer-Encoding: x-binhex\n\n"
             "(This file must be converted with BinHex 4.0)\n:xyz:\n",
             kControl);
  AddEntry(table_, {"0AB123", "photo.hqx", "photo", "hqx", "binary", 1, 2});
  RunAll();

  const std::string message = fixture_.fs.FileBytes("c/spool/0C01AA.d");
  const std::string note =
      Lines({"Subject: mac", ""}) + Lines(Footer("photo.hqx")) +
      Lines({" ", "There was no MIME encoded file attached to this message.",
             "ERROR: The 'photo.hqx' file is missing.",
             "The file follows as it arrived, not decoded.",
             "begin 644 photo.hqx"});
  // Only the start is compared here; the UU block after it is checked by decoding.
  EXPECT_EQ(message.substr(0, note.size()), note);
  std::string begin_line;
  // The body arrived with LF ends and decodes with CR LF, so the lines are converted before they
  // are encoded.
  EXPECT_EQ(UuDecode(message, begin_line),
            "(This file must be converted with BinHex 4.0)\r\n:xyz:\r\n");
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AA.x"),
            "U uucp mailhost\nF D.mailhoC01AA\nI D.mailhoC01AA\n"
            "C rmail bob\nN bob user@example.org\n");
  EXPECT_EQ(table_.Entry(1).Status.Full(), "error");
  EXPECT_EQ(fixture_.context.ErrorCount, 1);
  // The screen names photo.001, the encoder output that could not be opened, while the note to the
  // recipient names the attachment itself.
  EXPECT_EQ(fixture_.console.screen,
            (std::vector<std::string>{
                " ", "ERROR: The 'photo.001' file is missing.",
                "There was no MIME encoded file attached to this message."}));
  const std::vector<std::string> log = fixture_.LogLines();
  const std::vector<std::string> expected = {
      "OPEN #3: C:\\WORK\\photo.001 for input as #3",
      " There was no MIME encoded file attached to this message.",
      " ERROR: The 'photo.001' file is missing.",
      " Its transfer encoding cannot be decoded: the body follows the note as "
      "it arrived, UU-encoded.",
      "CLOSE #2",
      "CLOSE #3",
      " Finish adding the UU file to the *.d file: C:\\WORK\\temp.txt",
      "OPEN #4: C:\\WORK\\0C01AA.x for output as #4",
      "CLOSE #4",
      "dos2unix.com C:\\WORK\\0C01AA.x",
      " ",
  };
  // Looks for the lines as one unbroken run, so a line logged in between fails the test just as a
  // lost one does.
  const auto at =
      std::search(log.begin(), log.end(), expected.begin(), expected.end());
  EXPECT_NE(at, log.end()) << "the note's lines, in order";
  EXPECT_EQ(FolderFiles("c/work"), (std::map<std::string, std::string>{}));
}

// The decoder's word holds for its own run only: an attachment of the next
// message that the decoder could decode gets no note, though it has the
// same name.
TEST_F(RealCodecsTest, TheNoteIsForTheMessageThatNeedsIt) {
  AddMessage("0AB123",
             "Subject: mac\n\nContent-Type: application/mac-binhex40; "
             "name=\"photo.hqx\"\nContent-Transfer-Encoding: x-binhex\n\n"
             ":xyz:\n",
             kControl);
  AddEntry(table_, {"0AB123", "photo.hqx", "photo", "hqx", "binary", 1, 2});
  // Differs from the first message in the transfer encoding and body. The equal attachment names
  // make a NotDecoded entry kept from the earlier run show up as a false note.
  AddMessage("0AB124",
             "Subject: mac\n\nContent-Type: application/mac-binhex40; "
             "name=\"photo.hqx\"\nContent-Transfer-Encoding: base64\n\n"
             "QUJD\n",
             kControl);
  AddEntry(table_, {"0AB124", "photo.hqx", "photo", "hqx", "binary", 1, 2});
  RunAll();

  EXPECT_NE(fixture_.fs.FileBytes("c/spool/0C01AA.d").find("is missing"),
            std::string::npos);
  const std::string second = fixture_.fs.FileBytes("c/spool/0C01AB.d");
  EXPECT_EQ(second.find("is missing"), std::string::npos) << second;
  std::string begin_line;
  EXPECT_EQ(UuDecode(second, begin_line), "ABC");
  // The N line has no added address: the notice goes with the noted message alone.
  EXPECT_EQ(fixture_.fs.FileBytes("c/spool/0C01AB.x"),
            "U uucp mailhost\nF D.mailhoC01AB\nI D.mailhoC01AB\n"
            "C rmail bob\nN bob\n");
  // Five NUL bytes are the whole field as it was before any write, so this entry was not marked as
  // an error.
  EXPECT_EQ(table_.Entry(2).Status.Full(), std::string(5, '\0'));
  EXPECT_EQ(fixture_.context.ErrorCount, 1);
}

}  // namespace
}  // namespace rebuild_test
