// Broken and hostile mail: the decoder decodes what it can, never writes a
// file the scan would not name, and streams however long a line is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dos/mime/decoder.h"
#include "mime_test_support.h"
#include "support/mail_data.h"

namespace dos::mime {
namespace {

using namespace std::string_literals;
using testing::Decode;
using testing::Files;
using testing::MapTarget;
using testing::ScanFragment;
using testing::StringReadStream;
using testing_support::Base64;

// Ends with the opening boundary line, so whatever a case appends starts as the header of the
// first part. None of these lines carries a name, so each file in a result comes from the appended
// text.
const std::string kHeader =
    "Content-Type: multipart/mixed; boundary=b\n"
    "\n"
    "--b\n";

// Builds one part, from its type line to the end of its body. The body is appended untouched and
// no line break is added, so a case can stop in mid-line, and a caller that goes on with a
// boundary line must end the body itself.
std::string Part(const std::string& type_line, const std::string& encoding,
                 const std::string& body) {
  // An empty encoding leaves the whole Content-Transfer-Encoding line out. The empty line that
  // ends the header is written either way.
  return type_line + "\n" +
         (encoding.empty() ? ""
                           : "Content-Transfer-Encoding: " + encoding + "\n") +
         "\n" + body;
}

TEST(DecoderRobustnessTest, Table) {
  struct Case {
    const char* name;
    // A std::string because one case holds NUL bytes: the s suffix on its literals keeps the text
    // behind the first NUL, which a plain literal would lose.
    std::string message;
    // The complete set of files, so a case fails on a file too many as well as on wrong bytes. An
    // empty set means nothing may be written.
    Files expected;
  };
  // The first 30 characters end right after the semicolon, so substr(0, 30) below gives a marker
  // whose name is cut off.
  const std::string pdf_line = "Content-Type: application/pdf; name=\"a.pdf\"";
  // Text bodies come out with CR LF ends, and the line break before a boundary belongs to the
  // boundary; a body running to the end of the input keeps its last break. Base64 works in groups
  // of four characters: of the 13 in QUJDREVGR0hJS, twelve give ABCDEFGHI, and the lone S holds
  // only 6 bits and gives nothing. Characters outside the alphabet are skipped, so the junk case
  // comes down to QUJDREVG, which is ABCDEF. Padding ends the data, which keeps the letters of the
  // "--c" line out of a.pdf.
  const Case cases[] = {
      {"base64 cut mid-line at the end of the input",
       kHeader + Part(pdf_line, "base64", "QUJDREVGR0hJS"),
       {{"a.pdf", "ABCDEFGHI"}}},
      {"no closing boundary: a text body keeps its last line break",
       kHeader + Part("Content-Type: application/x-sh; name=\"r.sh\"", "7bit",
                      "one\ntwo\n"),
       {{"r.sh", "one\r\ntwo\r\n"}}},
      {"the last line without a line end",
       kHeader + Part("Content-Type: application/x-sh; name=\"r.sh\"", "",
                      "one\ntwo"),
       {{"r.sh", "one\r\ntwo"}}},
      {"a boundary that never comes: the body runs to the end",
       kHeader + Part(pdf_line, "base64",
                      Base64("0123456789") + "--c\nContent-Type: text/plain\n"),
       {{"a.pdf", "0123456789"}}},
      {"junk inside base64",
       kHeader +
           Part(pdf_line, "base64", "QU!J\x01\x02\n\n  D\tRE*VG\n--b--\n"),
       {{"a.pdf", "ABCDEF"}}},
      {"NULs in the name and the body",
       kHeader +
           Part("Content-Type: application/octet-stream; name=\"n\0ul.b\0n\""s,
                "", "a\0b\n\0\n"s),
       {{"n_ul.b_n", "a\0b\r\n\0\r\n"s}}},
      {"the header never ends: an empty file",
       kHeader + "Content-Type: application/pdf; name=\"a.pdf\"\n"
                 "Content-Transfer-Encoding: base64\n",
       {{"a.pdf", ""}}},
      {"a header cut by the next boundary: an empty file",
       kHeader + "Content-Type: application/pdf; name=\"a.pdf\"\n--b\n" +
           Part("Content-Type: image/gif; name=g.gif", "base64", "R0lG\n"),
       {{"a.pdf", ""}, {"g.gif", "GIF"}}},
      {"a marker on the last line: nothing to name",
       kHeader + pdf_line.substr(0, 30),
       {}},
      {"a marker with the name missing on both lines",
       kHeader +
           "Content-Type: application/pdf\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64("secret") + "--b--\n",
       {}},
      {"an empty name",
       kHeader +
           Part("Content-Type: application/pdf; name=\"\"", "base64", "QUJD\n"),
       {}},
      {"a named header line inside a text body ends the body",
       kHeader + Part(pdf_line, "base64", "QUJD\n") + "--b\n" +
           Part("Content-Type: text/plain; name=\"notes.txt\"", "",
                "line one\n"
                "> Content-Type: application/pdf; name=\"quoted.pdf\"\n"
                "> more\n") +
           "--b--\n",
       {{"a.pdf", "ABC"}, {"notes.txt", "line one"}, {"quoted.pdf", ""}}},
      {"a marker without a name inside a text body stays text",
       kHeader + Part(pdf_line, "base64", "QUJD\n") + "--b\n" +
           Part("Content-Type: text/plain; name=\"notes.txt\"", "",
                "line one\n"
                "Content-Type: application/pdf\n"
                "line three\n"
                "line four\n") +
           "--b--\n",
       {{"a.pdf", "ABC"},
        {"notes.txt",
         "line one\r\nContent-Type: application/pdf\r\nline three\r\nline "
         "four"}}},
      {"two names in one header block",
       kHeader + "Content-Type: application/pdf; name=\"one.pdf\"\n" +
           Part("Content-Type: image/png; name=\"two.png\"", "base64",
                "QUJD\n"),
       {{"one.pdf", ""}, {"two.png", "ABC"}}},
      {"a boundary line with blanks after it",
       kHeader + Part(pdf_line, "base64", "QUJD\n") + "--b  \t\n" +
           Part("Content-Type: image/gif; name=g.gif", "", "x\n") + "--b-- \n",
       {{"a.pdf", "ABC"}, {"g.gif", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Decode(c.message));
    // The second argument must make no difference to the files.
    EXPECT_EQ(c.expected, Decode(c.message, 3));
  }
}

// A part in an encoding the decoder does not know leaves no file, and a
// file of its name left in DIR by another message goes.
TEST(DecoderRobustnessTest, UnknownEncodingGivesTheBodyAsItStands) {
  // The break after :!!! belongs to the boundary that follows, so the expected body stops there.
  // The base64 part behind it shows that decoding goes on after an encoding it does not know.
  const std::string message =
      kHeader +
      Part("Content-Type: application/mac-binhex40; name=\"mac.hqx\"",
           "x-binhex",
           "(This file must be converted with BinHex 4.0)\n:!!!\n") +
      "--b\n" +
      Part("Content-Type: image/gif; name=g.gif", "base64", "R0lG\n") +
      "--b--\n";
  // The whole message and the scan's fragment of it must give the same files, the same order and
  // the same console message.
  for (const std::string& input : {message, ScanFragment(message)}) {
    StringReadStream stream(input);
    MapTarget target;
    // A file already standing under the attachment's name must be replaced as a whole; old bytes
    // left in it would fail the comparison below.
    target.files["mac.hqx"] = "another message's attachment";
    testing_support::CapturingConsole console;
    DecodeAttachments(stream, target, console);
    EXPECT_EQ((Files{{"g.gif", "GIF"},
                     {"mac.hqx",
                      "(This file must be converted with BinHex 4.0)\r\n"
                      ":!!!"}}),
              target.files);
    // Names in the order of the parts, each created once.
    EXPECT_EQ((std::vector<std::string>{"mac.hqx", "g.gif"}), target.created);
    EXPECT_EQ(std::vector<std::string>{"Unknown transfer encoding, the body "
                                       "is written as it stands: mac.hqx"},
              console.messages);
  }
}

TEST(DecoderRobustnessTest, DeepNestingIsBounded) {
  std::string message;
  for (int depth = 0; depth < 100; ++depth) {
    // Each round declares its own boundary and opens it at once, so the next header becomes the
    // first part inside this one. Depths 1 and 10 give --d1 and --d10, where one line begins with
    // the other.
    message += "Content-Type: multipart/mixed; boundary=\"d" +
               std::to_string(depth) + "\"\n\n--d" + std::to_string(depth) +
               "\n";
  }
  message += Part("Content-Type: application/pdf; name=\"deep.pdf\"", "base64",
                  "QUI=\n");
  // Closed from the inside out, --d99-- first and --d0-- last.
  for (int depth = 99; depth >= 0; --depth) {
    message += "--d" + std::to_string(depth) + "--\n";
  }
  EXPECT_EQ((Files{{"deep.pdf", "AB"}}), Decode(message));
}

TEST(DecoderRobustnessTest, MegabyteLineIsWrittenWhole) {
  // The odd 17 bytes keep the length off a power of two, so pieces of such a size leave a short
  // one at the end. The short lines around it show that order and line ends survive.
  const std::string line(1024 * 1024 + 17, 'm');
  const std::string message =
      kHeader +
      Part("Content-Type: application/x-sh; name=\"big.sh\"", "8bit",
           "short\n" + line + "\nlast\n") +
      "--b--\n";
  EXPECT_EQ((Files{{"big.sh", "short\r\n" + line + "\r\nlast"}}),
            Decode(message));
  EXPECT_EQ((Files{{"big.sh", "short\r\n" + line + "\r\nlast"}}),
            Decode(ScanFragment(message)));
  // The same as one base64 line.
  const std::string data(1024 * 1024, '\xa5');
  // 1048576 bytes are 349525 groups of three and one byte over, so the base64 text ends in a
  // padded group.
  std::string one_line = Base64(data, std::string::npos);
  EXPECT_EQ((Files{{"a.pdf", data}}),
            Decode(kHeader +
                   Part("Content-Type: application/pdf; name=a.pdf", "base64",
                        one_line) +
                   "--b--\n"));
}

// Generates a message whose attachment body is one line of `size` bytes,
// without holding it.
class HugeLineStream : public ReadStream {
 public:
  HugeLineStream(std::string head, std::uint64_t size, std::string tail)
      : head_(std::move(head)), size_(size), tail_(std::move(tail)) {}
  // Serves head, run and tail as one sequence, with pos_ as the place in it. It gives fewer than n
  // bytes only at the end, and 0 from then on.
  std::size_t Read(char* buf, std::size_t n) override {
    std::size_t given = 0;
    while (given < n) {
      if (pos_ < head_.size()) {
        buf[given++] = head_[pos_++];
      } else if (pos_ < head_.size() + size_) {
        // The minimum is taken in 64 bits, as the run may be longer than size_t can tell. The
        // result is at most n - given, so the cast loses nothing.
        const std::size_t run = static_cast<std::size_t>(
            std::min<std::uint64_t>(n - given, head_.size() + size_ - pos_));
        std::fill(buf + given, buf + given + run, 'Q');
        given += run;
        pos_ += run;
      } else if (pos_ < head_.size() + size_ + tail_.size()) {
        // The tests above have failed by now, so pos_ is at least head plus run and the
        // subtraction cannot wrap.
        buf[given++] = tail_[pos_ - head_.size() - size_];
        ++pos_;
      } else {
        break;
      }
    }
    return given;
  }

 private:
  std::string head_;
  std::uint64_t size_;
  std::string tail_;
  std::uint64_t pos_ = 0;
};

// Counts the bytes of each file; keeps none.
class CountingTarget : public DecodeTarget {
 public:
  // The lookup adds the name with a count of 0, so a file that gets no bytes still shows up.
  // References into a std::map stay valid when other names are added.
  std::unique_ptr<WriteStream> Create(const std::string& short_name) override {
    return std::make_unique<Counter>(sizes[short_name]);
  }
  // A removed name keeps its count.
  void Remove(const std::string&) override {}
  std::map<std::string, std::uint64_t> sizes;

 private:
  class Counter : public WriteStream {
   public:
    explicit Counter(std::uint64_t& size) : size_(size) {}
    void Write(std::string_view bytes) override {
      // Output is handed on in bounded pieces, never gathered whole.
      EXPECT_LE(bytes.size(), 1024u * 1024u);
      size_ += bytes.size();
    }
    void Flush() override {}
    void Close() override {}

   private:
    // Refers to the entry in sizes, so the count outlives the stream but the target must outlive
    // both.
    std::uint64_t& size_;
  };
};

TEST(DecoderRobustnessTest, HundredMebibyteLineStreams) {
  const std::uint64_t size = 100ull * 1024 * 1024;
  for (const char* encoding : {"8bit", "base64"}) {
    SCOPED_TRACE(encoding);
    // The empty body makes the head end with the empty line after the header, so the run of Q
    // starts the body. The tail's first line break ends that line and belongs to the boundary, so
    // it is not counted.
    HugeLineStream stream(
        kHeader +
            Part("Content-Type: application/octet-stream; name=\"huge.bin\"",
                 encoding, ""),
        size, "\n--b--\n");
    CountingTarget target;
    testing_support::CapturingConsole console;
    DecodeAttachments(stream, target, console);
    // Compared as std::string, by text and not by pointer. Q is a base64 character, and 104857600
    // of them divide evenly by four, which gives 78643200 bytes.
    const std::uint64_t expected =
        encoding == std::string("8bit") ? size : size / 4 * 3;
    EXPECT_EQ((std::map<std::string, std::uint64_t>{{"huge.bin", expected}}),
              target.sizes);
  }
}

}  // namespace
}  // namespace dos::mime
