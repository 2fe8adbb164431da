// Part layouts as real composers write them. Every case runs twice: on the
// whole message with LF ends (the rebuild's run) and on the fragment the
// classic rules of the scan write into mime.txt (CR LF ends, from the first
// named line on); both must give exactly the expected files, except that
// the fragment lacks a later attachment whose name stood on the line after
// its Content-Type line (the scan wrote the name line in place of the
// marker line, so nothing in the fragment tells that part from one the scan
// never named), and the parts only the reading of a whole part header
// names (the scan's tests check the fragment it writes for those); the
// rebuild's run over the whole data file decodes them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mime_test_support.h"
#include "support/mail_data.h"

namespace dos::mime {
namespace {

using namespace std::string_literals;
using testing::Decode;
using testing::Files;
using testing::ScanFragment;
using testing_support::Base64;
using testing_support::RandomBytes;

// The same constant builds the message and stands in the expected files, so its random bytes never
// need spelling out. The fixed start is 15 bytes, 315 with the random ones; that divides by 3, so
// its base64 ends without "=". The bare LF and the bytes above 0x7f must come back unchanged: a
// decoder that treated the part as text would turn LF into CR LF and the comparison would fail.
const std::string kPdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n" + RandomBytes(300, 1);
// The eight fixed bytes hold a CR LF, a lone LF and 0x1a, the DOS end-of-file character, so
// line-end conversion or a stop at 0x1a would show at once. With 120 random bytes the length is
// 128, two more than a multiple of 3, and the base64 ends in one "=".
const std::string kPng = "\x89PNG\r\n\x1a\n" + RandomBytes(120, 2);
// 4 + 90 = 94 bytes, one more than a multiple of 3, so this base64 ends in "==". Together with
// kPdf and kPng it covers all three ways base64 can end; keep that in mind when changing a length.
const std::string kZip = "PK\x03\x04" + RandomBytes(90, 3);
// 57 bytes make 57 / 3 * 4 = 76 characters, so there is no short last line and no padding to mark
// the end of the data.
const std::string kBin = RandomBytes(57, 4);  // one base64 line exactly
// The s suffix is needed: the text holds a NUL, and built from a plain char pointer the string
// would stop after "payload", 7 bytes instead of 15.
const std::string kUuData = "payload\0\x01\xff end\n"s;
// This is kUuData in uuencoded form, so the two must change together. The first character of the
// data line gives its length: "/" is 47, less 32 makes 15, the size of kUuData. The name on the
// begin line does not name the file: the part called q.bin carries this same block and is expected
// as q.bin.
const std::string kUuBlock = "begin 644 p.bin\n/<&%Y;&]A9``!_R!E;F0*\n`\nend\n";

// One row of the table that the three tests below share. A new row therefore has to hold for the
// whole message with LF ends, for its scan fragment and for the message with CR LF ends.
struct Layout {
  // Used only in the failure trace, so it should tell the row from its neighbours.
  const char* name;
  // Written with LF ends; the CR LF form is made from it in the last test. A std::string rather
  // than a char pointer, because rows join in encoded payloads and the binary row holds a NUL,
  // which its s suffix keeps.
  std::string message;
  // Compared as a whole, so a file too many fails just as a missing one does, and an empty map
  // says that nothing may be written. Text parts are expected with CR LF, and the line break
  // before a boundary belongs to the boundary: "plain" directly above "--alt" gives "plain" with
  // no line end, while run.sh, with an empty line above its boundary, keeps one CR LF after "echo
  // hi".
  Files expected;
  // Unset and empty mean different things. Unset, the fragment must give the same files as the
  // whole message; set to an empty Files{}, it must give none, as in the EmailMessage row. The
  // Thunderbird row lies between: quarterl.pdf is still expected, chart.png, a later part named on
  // the line after its Content-Type, is not.
  std::optional<Files> fragment_expected = std::nullopt;  // when it differs
};

// Builds the table anew on each call, so no test can change the rows another one sees. In the
// loops below the returned vector is itself the range, which keeps it alive until the loop ends.
std::vector<Layout> Layouts() {
  // Keys are the names after shortening, in lower case: "data file.bin" becomes data_fil.bin,
  // "Minutes.docx" minutes.doc. Clashes are found whatever the case, so REPORT.PDF after
  // report.pdf becomes report~1.pdf. Delimiter lines are two dashes and the boundary, with two
  // more dashes at the close: for the boundary "-" that is "---" and "-----". An empty line added
  // after a base64 body must leave no trace in the file.
  return {
      {"email.mime: name on the Content-Type line",
       "From a@example.com Tue Dec 22 10:00:00 2026\n"
       "Content-Type: multipart/mixed; "
       "boundary=\"===============1234567890==\"\n"
       "MIME-Version: 1.0\n"
       "Subject: report\n"
       "\n"
       "--===============1234567890==\n"
       "Content-Type: text/plain; charset=\"us-ascii\"\n"
       "MIME-Version: 1.0\n"
       "Content-Transfer-Encoding: 7bit\n"
       "\n"
       "Please find it attached.\n"
       "--===============1234567890==\n"
       "Content-Type: application/pdf; name=\"report.pdf\"\n"
       "MIME-Version: 1.0\n"
       "Content-Transfer-Encoding: base64\n"
       "Content-Disposition: attachment; filename=\"report.pdf\"\n"
       "\n" +
           Base64(kPdf) + "--===============1234567890==--\n",
       {{"report.pdf", kPdf}}},

      {"EmailMessage.add_attachment: the name stands three lines below",
       "Subject: x\n"
       "MIME-Version: 1.0\n"
       "Content-Type: multipart/mixed; boundary=\"===============0388==\"\n"
       "\n"
       "--===============0388==\n"
       "Content-Type: text/plain; charset=\"utf-8\"\n"
       "Content-Transfer-Encoding: 7bit\n"
       "\n"
       "Hello\n"
       "\n"
       "--===============0388==\n"
       "Content-Type: application/octet-stream\n"
       "Content-Transfer-Encoding: base64\n"
       "Content-Disposition: attachment; filename=\"data file.bin\"\n"
       "MIME-Version: 1.0\n"
       "\n" +
           Base64(kBin) +
           "\n"
           "--===============0388==--\n",
       {{"data_fil.bin", kBin}},
       // What the classic replay of the scan writes: nothing (the real
       // scan's fragment is checked with the scan, tests/scan).
       Files{}},

      {"mpack: boundary \"-\"",
       "MIME-Version: 1.0\n"
       "Subject: subj\n"
       "Content-Type: multipart/mixed; boundary=\"-\"\n"
       "\n"
       "This is a MIME encoded message.  Decode it with \"munpack\"\n"
       "---\n"
       "Content-Type: application/octet-stream; name=\"report.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "Content-Disposition: inline; filename=\"report.pdf\"\n"
       "Content-MD5: DXN2K/E1URtF2uBjCoUM6g==\n"
       "\n" +
           Base64(kPdf, 72) +
           "\n"
           "---\n"
           "Content-Type: image/png; name=\"image.png\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kPng, 72) +
           "\n"
           "-----\n",
       {{"report.pdf", kPdf}, {"image.png", kPng}}},

      {"Thunderbird: quoted name with blanks on the next line",
       "Content-Type: multipart/mixed;\n"
       " boundary=\"------------A1B2C3D4E5F6A7B8\"\n"
       "\n"
       "This is a multi-part message in MIME format.\n"
       "--------------A1B2C3D4E5F6A7B8\n"
       "Content-Type: text/plain; charset=UTF-8; format=flowed\n"
       "Content-Transfer-Encoding: 7bit\n"
       "\n"
       "See attached.\n"
       "\n"
       "--------------A1B2C3D4E5F6A7B8\n"
       "Content-Type: application/pdf;\n"
       " name=\"Quarterly Report.pdf\"\n"
       "Content-Disposition: attachment;\n"
       " filename=\"Quarterly Report.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPdf) +
           "\n"
           "--------------A1B2C3D4E5F6A7B8\n"
           "Content-Type: image/png;\n"
           " name=\"chart.png\"\n"
           "Content-Disposition: attachment;\n"
           " filename=\"chart.png\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kPng) +
           "\n"
           "--------------A1B2C3D4E5F6A7B8--\n",
       {{"quarterl.pdf", kPdf}, {"chart.png", kPng}},
       Files{{"quarterl.pdf", kPdf}}},

      {"Outlook: an inline image in related inside mixed, and a docx",
       "Content-Type: multipart/mixed;\n"
       "\tboundary=\"----=_NextPart_000_0001_01DA0000.11111111\"\n"
       "\n"
       "This is a multipart message in MIME format.\n"
       "\n"
       "------=_NextPart_000_0001_01DA0000.11111111\n"
       "Content-Type: multipart/related;\n"
       "\tboundary=\"----=_NextPart_001_0002_01DA0000.11111111\"\n"
       "\n"
       "\n"
       "------=_NextPart_001_0002_01DA0000.11111111\n"
       "Content-Type: text/html;\n"
       "\tcharset=\"us-ascii\"\n"
       "Content-Transfer-Encoding: quoted-printable\n"
       "\n"
       "<html><body><img "
       "src=3D\"cid:image001.png@01DA0000.11111111\"></body></html>\n"
       "\n"
       "------=_NextPart_001_0002_01DA0000.11111111\n"
       "Content-Type: image/png;\n"
       "\tname=\"image001.png\"\n"
       "Content-Transfer-Encoding: base64\n"
       "Content-ID: <image001.png@01DA0000.11111111>\n"
       "\n" +
           Base64(kPng) +
           "\n"
           "------=_NextPart_001_0002_01DA0000.11111111--\n"
           "\n"
           "------=_NextPart_000_0001_01DA0000.11111111\n"
           "Content-Type: application/vnd.openxmlformats-officedocument."
           "wordprocessingml.document;\n"
           "\tname=\"Minutes.docx\"\n"
           "Content-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment;\n"
           "\tfilename=\"Minutes.docx\"\n"
           "\n" +
           Base64(kZip) +
           "\n"
           "------=_NextPart_000_0001_01DA0000.11111111--\n",
       {{"image001.png", kPng}, {"minutes.doc", kZip}},
       Files{{"image001.png", kPng}}},

      {"mutt: filename= only in Content-Disposition on the next line",
       "Content-Type: multipart/mixed; boundary=\"abcdEFGH1234/x\"\n"
       "Content-Disposition: inline\n"
       "\n"
       "--abcdEFGH1234/x\n"
       "Content-Type: text/plain; charset=us-ascii\n"
       "Content-Disposition: inline\n"
       "\n"
       "text\n"
       "\n"
       "--abcdEFGH1234/x\n"
       "Content-Type: application/octet-stream\n"
       "Content-Disposition: attachment; filename=\"data.bin\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kBin) +
           "\n"
           "--abcdEFGH1234/x\n"
           "Content-Type: application/zip\n"
           "Content-Disposition: attachment; filename=\"two.zip\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kZip) +
           "\n"
           "--abcdEFGH1234/x--\n",
       {{"data.bin", kBin}, {"two.zip", kZip}},
       Files{{"data.bin", kBin}}},

      {"s-nail: a 7bit attachment is written as text with CR LF",
       "From root Tue Dec 22 14:56:16 2026\n"
       "MIME-Version: 1.0\n"
       "Content-Type: multipart/mixed;\n"
       " boundary=\"=-=67g9tH5t-T8R2zM79y0mazHv7I4thwY2v2wv=-=\"\n"
       "\n"
       "This is a multi-part message in MIME format.\n"
       "\n"
       "--=-=67g9tH5t-T8R2zM79y0mazHv7I4thwY2v2wv=-=\n"
       "Content-Type: text/plain; charset=us-ascii\n"
       "Content-Disposition: inline\n"
       "\n"
       "body\n"
       "\n"
       "--=-=67g9tH5t-T8R2zM79y0mazHv7I4thwY2v2wv=-=\n"
       "Content-Type: application/x-sh; charset=us-ascii\n"
       "Content-Disposition: attachment; filename=\"run.sh\"\n"
       "\n"
       "#!/bin/sh\n"
       "echo hi\n"
       "\n"
       "--=-=67g9tH5t-T8R2zM79y0mazHv7I4thwY2v2wv=-=--\n",
       {{"run.sh", "#!/bin/sh\r\necho hi\r\n"}}},

      {"unquoted name, upper-case header",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "CONTENT-TYPE: APPLICATION/ZIP; NAME=Archive.ZIP\n"
       "CONTENT-TRANSFER-ENCODING: BASE64\n"
       "\n" +
           Base64(kZip) + "--b--\n",
       {{"archive.zip", kZip}}},

      {"Content-Transfer-Encoding before Content-Type",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "Content-Transfer-Encoding: base64\n"
       "Content-Type: application/octet-stream; name=\"first.bin\"\n"
       "\n" +
           Base64(kPdf) +
           "--b\n"
           "Content-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment\n"
           "Content-Type: image/png; name=\"second.png\"\n"
           "\n" +
           Base64(kPng) + "--b--\n",
       {{"first.bin", kPdf}, {"second.png", kPng}}},

      {"alternative inside mixed; a named text part before any attachment",
       "Content-Type: multipart/mixed; boundary=\"outer\"\n"
       "\n"
       "--outer\n"
       "Content-Type: multipart/alternative; boundary=\"alt\"\n"
       "\n"
       "--alt\n"
       "Content-Type: text/plain; charset=utf-8; name=\"before.txt\"\n"
       "\n"
       "plain\n"
       "--alt\n"
       "Content-Type: text/html; charset=utf-8\n"
       "\n"
       "<p>html</p>\n"
       "--alt--\n"
       "\n"
       "--outer\n"
       "Content-Type: application/pdf; name=\"report.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPdf) + "--outer--\n",
       {{"before.txt", "plain"}, {"report.pdf", kPdf}},
       Files{{"report.pdf", kPdf}}},

      {"a forwarded message/rfc822 with its own attachment",
       "Content-Type: multipart/mixed; boundary=\"outer\"\n"
       "\n"
       "--outer\n"
       "Content-Type: text/plain\n"
       "\n"
       "see below\n"
       "--outer\n"
       "Content-Type: message/rfc822\n"
       "\n"
       "From: x@example.com\n"
       "Subject: fwd\n"
       "MIME-Version: 1.0\n"
       "Content-Type: multipart/mixed; boundary=\"inner\"\n"
       "\n"
       "--inner\n"
       "Content-Type: text/plain\n"
       "\n"
       "inner text\n"
       "--inner\n"
       "Content-Type: application/pdf; name=\"inner.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPdf) +
           "--inner--\n"
           "\n"
           "--outer--\n",
       {{"forward.eml",
         "From: x@example.com\r\nSubject: fwd\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"inner\"\r\n\r\n"
         "--inner\r\nContent-Type: text/plain\r\n\r\ninner text\r\n"
         "--inner\r\nContent-Type: application/pdf; name=\"inner.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
             testing_support::CrLf(Base64(kPdf)) + "--inner--\r\n"},
        {"inner.pdf", kPdf}},
       Files{{"inner.pdf", kPdf}}},

      {"a uuencoded block in the message text stays text",
       "From: a@example.com\n"
       "Subject: uu\n"
       "Content-Type: text/plain\n"
       "\n"
       "Here it is:\n" +
           kUuBlock,
       {}},

      {"a quoted-printable text attachment after a first attachment",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "Content-Type: application/pdf; name=\"report.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPdf) +
           "--b\n"
           "Content-Type: text/plain; charset=utf-8; name=\"notes.txt\"\n"
           "Content-Transfer-Encoding: quoted-printable\n"
           "\n"
           "caf=C3=a9 line one=\n"
           " continued\n"
           "line two\n"
           "--b--\n",
       {{"report.pdf", kPdf},
        {"notes.txt", "caf\xc3\xa9 line one continued\r\nline two"}}},

      {"x-uuencode, and a uuencoded block as a 7bit part",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "Content-Type: application/octet-stream; name=\"p.bin\"\n"
       "Content-Transfer-Encoding: x-uuencode\n"
       "\n"
       "some words first\n" +
           kUuBlock +
           "--b\n"
           "Content-Type: application/octet-stream; name=\"q.bin\"\n"
           "Content-Transfer-Encoding: 7bit\n"
           "\n"
           "\n" +
           kUuBlock + "trailing words\n" + "--b--\n",
       {{"p.bin", kUuData}, {"q.bin", kUuData}}},

      {"a text attachment whose uuencoded block is not first stays text",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "Content-Type: image/png; name=\"a.png\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPng) +
           "--b\n"
           "Content-Type: text/plain; name=\"notes.txt\"\n"
           "\n"
           "see:\n"
           "begin 644 p.bin\n"
           "end\n"
           "--b--\n",
       {{"a.png", kPng}, {"notes.txt", "see:\r\nbegin 644 p.bin\r\nend"}}},

      {"two attachments of one name; reserved and device names",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "Content-Type: application/pdf; name=\"report.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPdf) +
           "--b\n"
           "Content-Type: application/pdf; name=\"REPORT.PDF\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kBin) +
           "--b\n"
           "Content-Type: application/octet-stream; name=\"mime.txt\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kZip) +
           "--b\n"
           "Content-Type: audio/basic; name=\"CON\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kPng) +
           "--b\n"
           "Content-Type: video/mp4; name=\"0abc12.d\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n" +
           Base64(kBin) + "--b--\n",
       {{"report.pdf", kPdf},
        {"report~1.pdf", kBin},
        {"mime~1.txt", kZip},
        {"con~1.", kPng},
        {"_0abc12.d", kBin}}},

      {"a single-part message whose own header names the attachment",
       "From: a@example.com\n"
       "Subject: solo\n"
       "MIME-Version: 1.0\n"
       "Content-Type: application/pdf; name=\"solo.pdf\"\n"
       "Content-Transfer-Encoding: base64\n"
       "\n" +
           Base64(kPdf),
       {{"solo.pdf", kPdf}}},

      {"a binary part keeps its bytes",
       "Content-Type: multipart/mixed; boundary=b\n"
       "\n"
       "--b\n"
       "Content-Type: application/octet-stream; name=\"raw.bin\"\n"
       "Content-Transfer-Encoding: binary\n"
       "\n"
       "ab\0\x01\xff\tcd\n"s
       "--b--\n",
       {{"raw.bin", "ab\0\x01\xff\tcd"s}}},
  };
}

// Covers the path where the decoder sees every header of the message, so the expected files apply
// here without exception.
TEST(DecoderLayoutTest, WholeMessage) {
  for (const Layout& layout : Layouts()) {
    // The trace lasts for one pass of the loop, and EXPECT_EQ does not stop the test, so one run
    // reports every failing row under its own name.
    SCOPED_TRACE(layout.name);
    // If this passes and the call with 7 below fails, look at what the decoder carries from one
    // read to the next: at that size a base64 line of 76 characters, a boundary or a header name
    // is split over several reads.
    EXPECT_EQ(layout.expected, Decode(layout.message));
    // Buffer boundaries anywhere change nothing.
    EXPECT_EQ(layout.expected, Decode(layout.message, 7));
  }
}

// The fragment comes from the test support's replay of the classic rules, not from the scan
// itself. The test's name does not hide the function of the same name, since gtest puts the
// suite's name before it in the class it makes.
TEST(DecoderLayoutTest, ScanFragment) {
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.name);
    // Made from the LF form of the message. For a row in which the replay names no part, the
    // decoder must give no file either.
    const std::string fragment = ScanFragment(layout.message);
    // A second trace beside the row's name, as a wrong result may come from the fragment rather
    // than from decoding it. The cut at 200 keeps base64 bodies from flooding the output; a
    // shorter or empty fragment is fine, because substr from 0 takes what there is.
    SCOPED_TRACE(fragment.substr(0, 200));
    // value_or falls back to the whole message's files only when the field is unset. The mutt row
    // sets it and so expects data.bin without two.zip; the mpack row leaves it unset and expects
    // both its files.
    EXPECT_EQ(layout.fragment_expected.value_or(layout.expected),
              Decode(fragment));
  }
}

// The whole message with CR LF ends (a spool that kept them) decodes alike.
TEST(DecoderLayoutTest, WholeMessageWithCrLf) {
  // The expected files are the same as for LF input, so a CR that arrives with the message must
  // not be doubled: run.sh still has one CR LF after each line, and so has the copied forward.eml.
  for (const Layout& layout : Layouts()) {
    // The row is recognised by its file name, so another row with a binary part needs the same
    // name or a test of its own here. The other rows can stay, as their decoding either drops the
    // line ends of the body or writes them as CR LF.
    if (layout.expected.count("raw.bin") != 0) continue;  // binary keeps bytes
    SCOPED_TRACE(layout.name);
    // Only the line ends of the encoded message change. The LF bytes inside kPdf or kPng are
    // hidden in the base64, so CrLf cannot touch them and the payloads compare equal as before.
    EXPECT_EQ(layout.expected, Decode(testing_support::CrLf(layout.message)));
  }
}

}  // namespace
}  // namespace dos::mime
