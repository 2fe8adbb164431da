// What a reader sees of a message's text part: the classic text where it is
// one plain body as it stands, else the plain body decoded (the text/plain
// alternative, else the HTML as text) in the reader's code page.
#include "dos/mime/text_part.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dos::mime {
namespace {

using Lines = std::vector<std::string>;

// Holds no empty line, so a row built on it has to add its own content fields and then the "" that
// ends the header.
const Lines kHeader = {"From: a@example.org", "Subject: s",
                       "MIME-Version: 1.0"};

// Works on a copy, which leaves the shared header unchanged for the next row.
Lines With(const Lines& header, const Lines& rest) {
  Lines all = header;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// An empty result means there is nothing to decode or choose, so the text is to be shown as it
// stands. A declared charset alone does not change that: the us-ascii row holds UTF-8 bytes and is
// still left alone. A part without a Content-Type counts as plain text, and neither a missing
// closing boundary nor a header without its empty line makes a difference here.
TEST(TextPartTest, ClassicTextStays) {
  const std::vector<Lines> classic = {
      // No MIME at all.
      {"From: a@example.org", "Subject: s", "", "Hello."},
      // One text/plain body, unencoded, 7bit, 8bit or binary.
      With(kHeader, {"Content-Type: text/plain; charset=us-ascii", "",
                     "Hello, caf\xc3\xa9."}),
      With(kHeader, {"Content-Type: multipart/mixed; boundary=\"b\"", "",
                     "This is a multi-part message in MIME format.", "--b",
                     "Content-Type: text/plain; charset=utf-8",
                     "Content-Transfer-Encoding: 8bit", "", "Hello."}),
      With(kHeader, {"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
                     "Content-Transfer-Encoding: binary", "", "Hello."}),
      // The message is its own attachment.
      With(kHeader, {"Content-Type: application/pdf; name=\"a.pdf\"",
                     "Content-Transfer-Encoding: base64", "", "eHl6"}),
      // A header that never ends, and nothing at all.
      {"From: a@example.org", "MIME-Version: 1.0"},
      {},
  };
  for (const Lines& lines : classic) {
    // The last row has no lines, and back() on an empty vector is undefined.
    SCOPED_TRACE(lines.empty() ? "" : lines.back());
    EXPECT_EQ(ReadableTextPart(lines, CodePage::kCp437), std::nullopt);
  }
}

// Each row has a reason not to be classic: a transfer encoding to undo, HTML, or a choice between
// alternatives.
TEST(TextPartTest, ReadableText) {
  struct Case {
    const char* name;
    Lines lines;
    // Expected lines without their line ends; an empty string is an empty line.
    Lines body;
    // Rows that leave this out are read in code page 437, where e acute is the byte 0x82; just one
    // row asks for UTF-8.
    CodePage page = CodePage::kCp437;
  };
  // In the first row the "=" at the line's end joins the next line to it, and "=20" keeps a blank
  // at the end that would otherwise be lost. Characters that code page 437 lacks are spelled in
  // ASCII: the windows-1252 bytes 0x93, 0x94 and 0x80 come out as two plain quotes and "EUR".
  // Without a declared charset there is nothing to convert from, so 0xE9 stays 0xE9. In HTML a
  // link's address follows its text in angle brackets, and an empty line parts two paragraphs. The
  // literal split before "e," stops the hex escape from taking in the "e".
  const Case cases[] = {
      {"an HTML alternative: the plain one, quoted-printable decoded",
       With(kHeader,
            {"Content-Type: multipart/alternative; boundary=\"alt\"", "",
             "--alt", "Content-Type: text/plain; charset=utf-8",
             "Content-Transfer-Encoding: quoted-printable", "",
             "Caf=C3=A9 au lait, a long line that is cut=", " here.=20", "",
             "Bye.", "--alt", "Content-Type: text/html; charset=utf-8",
             "Content-Transfer-Encoding: quoted-printable", "",
             "<p>Caf=C3=A9</p>", "--alt--"}),
       {"Caf\x82 au lait, a long line that is cut here. ", "", "Bye."}},
      {"the plain alternative in UTF-8 kept",
       With(kHeader, {"Content-Type: multipart/alternative; boundary=alt", "",
                      "--alt", "Content-Type: text/plain; charset=utf-8",
                      "Content-Transfer-Encoding: base64", "",
                      "4oCcSGnigJ0gY2Fmw6k=", "--alt",
                      "Content-Type: text/html", "", "<p>x</p>"}),
       {"\xe2\x80\x9cHi\xe2\x80\x9d caf\xc3\xa9"},
       CodePage::kUtf8},
      {"only HTML: rendered as text",
       With(kHeader, {"Content-Type: text/html; charset=iso-8859-1",
                      "Content-Transfer-Encoding: quoted-printable", "",
                      "<html><body><p>Gr=FC=DFe,</p><p>see <a href=3D\"http:/"
                      "/x.org\">this</a>.</p></body></html>"}),
       {"Gr\x81\xe1"
        "e,",
        "", "see this <http://x.org>."}},
      {"related: the HTML alternative's images are no text",
       With(kHeader, {"Content-Type: multipart/related; boundary=\"rel\"",
                      "",
                      "--rel",
                      "Content-Type: multipart/alternative; boundary=\"alt\"",
                      "",
                      "--alt",
                      "Content-Type: text/plain",
                      "",
                      "Plain words.",
                      "--alt",
                      "Content-Type: text/html",
                      "",
                      "<b>HTML words.</b>",
                      "--alt--",
                      "",
                      "--rel",
                      "Content-Type: image/png",
                      "Content-Transfer-Encoding: base64",
                      "Content-ID: <logo>",
                      "",
                      "iVBORw0KGgo="}),
       {"Plain words."}},
      {"an HTML alternative inside related, no plain one",
       With(kHeader,
            {"Content-Type: multipart/alternative; boundary=\"alt\"", "",
             "--alt", "Content-Type: multipart/related; boundary=\"rel\"", "",
             "--rel", "Content-Type: text/html", "", "<p>Rich &amp; rare</p>",
             "--rel", "Content-Type: image/gif", "Content-ID: <x>",
             "Content-Transfer-Encoding: base64", "", "R0lGODlh", "--rel--",
             "--alt--"}),
       {"Rich & rare"}},
      {"a plain body in base64",
       With(kHeader,
            {"Content-Type: text/plain; charset=windows-1252",
             "Content-Transfer-Encoding: base64", "", "k0hplCAtIDEwIIA="}),
       {"\"Hi\" - 10 EUR"}},
      {"two plain bodies around an inline part, an empty line between",
       With(kHeader,
            {"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
             "Content-Type: text/plain", "", "Before.", "", "--b",
             "Content-Type: text/plain", "Content-Transfer-Encoding: base64",
             "", "QWZ0ZXIu", "--b--"}),
       {"Before.", "", "After."}},
      {"raw 8-bit bytes that declare no charset stay",
       With(kHeader,
            {"Content-Type: text/plain",
             "Content-Transfer-Encoding: quoted-printable", "", "caf=E9 \xe9"}),
       {"caf\xe9 \xe9"}},
      {"a text part cut before the first attachment's header",
       With(kHeader,
            {"Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
             "Content-Type: multipart/alternative; boundary=\"a\"", "", "--a",
             "Content-Type: text/plain", "", "Text.", "--a",
             "Content-Type: text/html", "", "<p>Text.</p>", "--a--", "", "--b",
             "Content-Disposition: attachment; filename=\"x.pdf\""}),
       {"Text."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ReadableText> readable =
        ReadableTextPart(c.lines, c.page);
    // Stops here on an empty result, because the next line reads through the optional.
    ASSERT_TRUE(readable.has_value());
    // Whole vectors are compared, so an extra or missing empty line at either end fails as well.
    EXPECT_EQ(readable->body, c.body);
  }
}

// Checks which header lines are marked as MIME fields, so that they can be left out around a body
// that is already decoded.
TEST(TextPartTest, TheHeaderLosesItsMimeFields) {
  // Two fields run over a second line, one a MIME field and one not, and the last field is written
  // in lower case. The flags must follow the field a line belongs to, not how the line itself
  // begins.
  const Lines lines = {"From: a@example.org",
                       "MIME-Version: 1.0",
                       "Content-Type: multipart/alternative;",
                       "\tboundary=\"alt\"; charset=\"utf-8\"",
                       "Subject: s",
                       " continued",
                       "content-transfer-encoding: 7bit",
                       "",
                       "--alt",
                       "Content-Type: text/html",
                       "",
                       "<p>x</p>"};
  const std::optional<ReadableText> readable =
      ReadableTextPart(lines, CodePage::kCp437);
  ASSERT_TRUE(readable.has_value());
  EXPECT_EQ(readable->header_lines, 7u);
  // One flag for each header line. The tab line with the boundary takes the flag of the
  // Content-Type above it, and " continued" stays unmarked together with Subject.
  EXPECT_EQ(readable->mime_field,
            (std::vector<bool>{false, true, true, true, false, false, true}));
  // The alternative offers no plain text, so the HTML is rendered, although its boundary is never
  // closed.
  EXPECT_EQ(readable->body, (Lines{"x"}));
}

}  // namespace
}  // namespace dos::mime
