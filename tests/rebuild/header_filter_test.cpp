/*
 * Checks the rules that decide which lines of a message survive into the rebuilt one. One function
 * blanks lines that hold a MIME marker, and another tells whether a line names a given attachment,
 * with or without quotes. Both are run over tables of named cases, where near misses stand beside
 * the matches to fix the limits of each rule. The last test pins the exact search text made from a
 * name.
 */
#include "rebuild/header_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "rebuild/name_marker.h"

namespace rebuild {
namespace {

using namespace std::string_literals;

TEST(FilterHeaderLineTest, DropsLinesHoldingAMarker) {
  struct Case {
    const char* name;
    std::string line;
    bool kept;
  };
  // Markers count anywhere in the line and in any letter case, so even a body line such as "the
  // nextpart of the story" is dropped. Near misses are kept: a blank before the colon, or an
  // unquoted ISO charset. The NUL case needs the s suffix, as a plain literal would end after "a"
  // and hold no marker. In the edge case the marker starts at 65536 - 20 = 65516 and its 26
  // characters up to the colon run past 65536.
  const Case cases[] = {
      {"multipart header", "Content-Type: multipart/mixed; boundary=\"XYZ\"",
       false},
      {"text/plain in capitals", "CONTENT-TYPE: TEXT/PLAIN; charset=us-ascii",
       false},
      {"message part", "Content-Type: message/rfc822", false},
      {"no blank after the colon", "content-type:image/png", false},
      {"mixed case", "cOnTeNt-TyPe: application/pdf", false},
      {"transfer encoding", "Content-Transfer-Encoding: base64", false},
      {"disposition", "Content-Disposition: attachment;", false},
      {"length", "Content-Length: 4711", false},
      {"part break", "--Apple-Mail-Part-Break-42", false},
      {"nextpart boundary", "------=_NextPart_000_0001_01C2", false},
      {"nextpart in the body", "the nextpart of the story", false},
      {"boundary in a sentence", "set boundary= to anything", false},
      {"mime version", "MIME-Version: 1.0", false},
      {"preamble", "This is a multi-part message in MIME format.", false},
      {"quoted latin-1 charset", "\tcharset=\"ISO-8859-1\"", false},
      {"marker not at the start", "X-Note: content-length: 3", false},
      {"unquoted charset", "\tcharset=iso-8859-1", true},
      {"other quoted charset", "\tcharset=\"utf-8\"", true},
      {"name continuation line", "\tname=\"photo.jpg\"", true},
      {"blank before the colon", "Content-Type : text/plain", true},
      {"boundary line", "--XYZ", true},
      {"empty line", "", true},
      {"blanks only", "   ", true},
      {"one blank", " ", true},
      {"body text", "Hello, see the picture.", true},
      {"NUL bytes", "a\0content-type:"s, false},
      // Long lines are looked at a window at a time: a marker is found at
      // either end and across a window's edge.
      {"long, marker at the end",
       std::string(200000, 'x') + "MIME-Version: 1.0", false},
      {"long, marker across the first window's edge",
       std::string(65536 - 20, 'x') + "content-transfer-encoding: 7bit" +
           std::string(100000, 'y'),
       false},
      {"long, no marker", std::string(300000, 'z'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the filter changes the line it is given and the original is needed for the
    // comparison.
    std::string line = c.line;
    const bool kept = FilterHeaderLine(line);
    EXPECT_EQ(kept, c.kept);
    // A dropped line becomes one blank instead of vanishing, so the number of lines stays the
    // same. A line that was one blank to begin with looks no different, and only the returned
    // value tells the two apart.
    EXPECT_EQ(line, c.kept ? c.line : " "s);
  }
}

TEST(NamesAttachmentTest, FindsTheNameQuotedOrNot) {
  // The line has to come in lower case already, as the field's name says, and the attachment names
  // in the table are lower case too.
  struct Case {
    const char* name;
    std::string lower_line;
    std::string orig_name;
    bool names_it;
  };
  // A quoted value needs only to begin with the name, so "notes.txt.bak" matches and a lost
  // closing quote does no harm. An unquoted value ends at a blank: "my notes.txt" is read as "my"
  // and does not match. Later name= texts on the line are tried too, and the one inside filename=
  // counts.
  const Case cases[] = {
      {"quoted", "content-type: text/plain; name=\"notes.txt\"", "notes.txt",
       true},
      {"quoted continuation", "\tname=\"notes.txt\"", "notes.txt", true},
      {"quoted filename",
       "content-disposition: attachment; "
       "filename=\"notes.txt\"",
       "notes.txt", true},
      {"quoted, longer value", "\tname=\"notes.txt.bak\"", "notes.txt", true},
      {"quoted, closing quote missing", "\tname=\"notes.txt", "notes.txt",
       true},
      {"unquoted", "content-type: text/plain; name=notes.txt", "notes.txt",
       true},
      {"unquoted before a parameter", "\tname=notes.txt; charset=us-ascii",
       "notes.txt", true},
      {"unquoted filename", "content-disposition: inline; filename=notes.txt",
       "notes.txt", true},
      {"second name= of the line", "\tname=other.txt; filename=notes.txt",
       "notes.txt", true},
      {"unquoted value cut at a blank", "\tname=my notes.txt", "my notes.txt",
       false},
      {"quoted value with a blank", "\tname=\"my notes.txt\"", "my notes.txt",
       true},
      {"other name", "\tname=\"other.txt\"", "notes.txt", false},
      {"other unquoted name", "\tname=other.txt", "notes.txt", false},
      {"shorter value", "\tname=notes", "notes.txt", false},
      {"blank after name=", "\tname= notes.txt", "notes.txt", false},
      {"name in the text only", "see notes.txt", "notes.txt", false},
      {"empty line", "", "notes.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamesAttachment(c.lower_line, c.orig_name), c.names_it);
  }
}

// The closing quote is left out on purpose of the match: text that goes on after the name still
// contains this marker.
TEST(NameMarkerForTest, IsNameQuoteAndTheName) {
  EXPECT_EQ(NameMarkerFor("notes.txt"), "name=\"notes.txt");
}

}  // namespace
}  // namespace rebuild
