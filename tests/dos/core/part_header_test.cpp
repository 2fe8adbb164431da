/*
 * Checks how the file name, type and encoding of a mail part are read from its header lines. The
 * tests build up from the inside: the plain name= search in one line, RFC 2047 encoded words, a
 * single field's value with its plain and extended parameters, and at last PartHeader, which joins
 * folded lines into fields and picks one name among several. Malformed input has a fixed result
 * throughout, often the text as written, so a name is kept where it can be.
 */
#include "dos/part_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dos {
namespace {

using namespace std::string_literals;

TEST(NameParameterValueTest, Table) {
  struct Case {
    const char* name;
    std::string line;
    // An empty string and nullopt differ: the first means that name= is there with nothing after
    // it, the second that there is no name= at all.
    std::optional<std::string> expected;
  };
  // The search looks for the characters name= anywhere in the line, so filename= and x-name= count
  // and the leftmost hit wins, while name*= does not count because of the star in between. A
  // quoted value ends at the next quote and may hold blanks and semicolons; an unquoted one ends
  // at the first of them.
  const Case cases[] = {
      {"quoted", "content-type: application/pdf; name=\"report.pdf\"",
       "report.pdf"},
      {"unquoted", "content-type: application/pdf; name=report.pdf",
       "report.pdf"},
      {"unterminated quote runs to the end",
       "content-type: image/png; name=\"a b.png", "a b.png"},
      {"quoted value keeps blanks and semicolons",
       "\tname=\"my; odd file.txt\"; size=10", "my; odd file.txt"},
      {"unquoted stops at a semicolon", "name=x.pdf;size=10", "x.pdf"},
      {"unquoted stops at a blank", "name=x.pdf size=10", "x.pdf"},
      {"unquoted stops at a tab", "name=x.pdf\tsize=10", "x.pdf"},
      {"empty unquoted", "content-type: application/pdf; name=", ""},
      {"empty before a semicolon", "name=; size=10", ""},
      {"empty quoted", "name=\"\"", ""},
      {"filename= counts",
       "content-disposition: attachment; filename=\"f.doc\"", "f.doc"},
      {"the first name= wins", "filename=\"first.doc\"; name=\"second.doc\"",
       "first.doc"},
      {"name= inside another parameter", "x-name=inner.txt", "inner.txt"},
      {"none", "content-type: application/pdf", std::nullopt},
      {"name*= is not name=", "\tname*=utf-8''x.pdf", std::nullopt},
      {"the key in any case, the value as written",
       "Content-Type: a/b; NAME=X.PDF", "X.PDF"},
      {"encoded words are not decoded here", "name=\"=?UTF-8?B?w6k=?=\"",
       "=?UTF-8?B?w6k=?="},
      {"bytes kept", "name=\"\xe4\x00z.bin\""s, "\xe4\x00z.bin"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, NameParameterValue(c.line));
  }
}

TEST(DecodeEncodedWordsTest, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Neighbouring words are joined as bytes before the charset is applied: a=C3 and =A9b hold half
  // a character each, and converting them one by one would break both halves. Blanks between two
  // words vanish, but those between a word and plain text stay. A word with a fault in it is kept
  // whole and undecoded. An unknown charset is no fault: six bytes outside ASCII become six
  // underscores and .pdf survives.
  const Case cases[] = {
      {"B, UTF-8", "=?UTF-8?B?w6l0w6kucGRm?=", "\xc3\xa9t\xc3\xa9.pdf"},
      {"Q, ISO-8859-1, _ is a blank",
       "=?iso-8859-1?q?caf=E9_cr=E8me=2Epdf?=", "caf\xc3\xa9 cr\xc3\xa8me.pdf"},
      {"Q, ISO-8859-15 euro sign",
       "=?ISO-8859-15?Q?=A4-Kurs.pdf?=", "\xe2\x82\xac-Kurs.pdf"},
      {"a word, then plain text", "=?iso-8859-1?b?Y2Fm6Q==?= menu.html",
       "caf\xc3\xa9 menu.html"},
      {"plain text, then a word", "Menu =?utf-8?q?f=C3=BCr?= 2026.pdf",
       "Menu f\xc3\xbcr 2026.pdf"},
      {"blanks between two words dropped",
       "=?utf-8?q?R=C3=A9sum?= \t =?utf-8?q?=C3=A9.doc?=",
       "R\xc3\xa9sum\xc3\xa9.doc"},
      {"UTF-8 bytes split over two B words",
       "=?utf-8?b?w6k=?= =?utf-8?b?w6k=?=", "\xc3\xa9\xc3\xa9"},
      {"a sequence cut between words, joined again",
       "=?utf-8?q?a=C3?= =?utf-8?q?=A9b?=",
       "a\xc3\xa9"
       "b"},
      {"a language after the charset",
       "=?utf-8*fr?q?=C3=A9t=C3=A9?=", "\xc3\xa9t\xc3\xa9"},
      {"an unknown charset keeps ASCII and the extension",
       "=?koi8-r?b?8uXa1c3FLnBkZg==?=", "______.pdf"},
      {"an unknown charset holding UTF-8 keeps it",
       "=?x-unknown?q?=C3=A9.txt?=", "\xc3\xa9.txt"},
      {"bad base64 stays as written",
       "=?utf-8?b?w6l*w6k=?=", "=?utf-8?b?w6l*w6k=?="},
      {"a bad Q escape stays as written",
       "=?utf-8?q?caf=G9.pdf?=", "=?utf-8?q?caf=G9.pdf?="},
      {"an unknown encoding letter stays as written",
       "=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
      {"no end stays as written", "=?utf-8?q?open.pdf", "=?utf-8?q?open.pdf"},
      {"a blank inside stays as written", "=?utf-8?q?a b?=", "=?utf-8?q?a b?="},
      {"an empty charset stays as written", "=??q?a?=", "=??q?a?="},
      {"no words", "plain name.pdf", "plain name.pdf"},
      {"the lone opener", "=?", "=?"},
      {"a control byte comes through (callers make it safe)",
       "=?utf-8?q?a=0Ab?=", "a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeEncodedWords(c.text), c.expected);
  }
}

// Values are read as the classic "name=" rule reads them (the one reading,
// docs/departures.md): a quoted value up to the next quote, a backslash
// kept; a bare one up to a ";", blank or tab.
TEST(FieldValueTest, TokenAndPlainParameters) {
  // The quote after the backslash ends the name, since a backslash does not escape here; the value
  // is therefore a, a blank and the backslash. The rest, up to the next semicolon, must not
  // disturb x=1.
  const FieldValue type(" Application/PDF ; Name=\"a \\\"b\\\".pdf\"; x=1 ;y");
  EXPECT_EQ(type.token(), "application/pdf");
  EXPECT_EQ(type.Plain("name"), "a \\");
  // The reason a backslash is kept: reading it as an escape would turn this path into C:TEMPx.png.
  EXPECT_EQ(
      FieldValue("inline; filename=\"C:\\TEMP\\x.png\"").Plain("filename"),
      "C:\\TEMP\\x.png");
  EXPECT_EQ(type.Plain("x"), "1");
  // A parameter without an equals sign gives the same answer as one that is not there.
  EXPECT_EQ(type.Plain("y"), std::nullopt);
  EXPECT_EQ(type.Plain("z"), std::nullopt);
  EXPECT_EQ(FieldValue("attachment; filename=\"open.pdf").Plain("filename"),
            "open.pdf");
  // The bare value ends at its first blank, and what is left of it is skipped up to the semicolon,
  // so size is still found.
  const FieldValue bare("attachment;filename=my file.pdf ; size=3");
  EXPECT_EQ(bare.Plain("filename"), "my");
  EXPECT_EQ(bare.Plain("size"), "3");
  // Just the backslash separates here, so a/b.png stays whole, and a path that ends in a backslash
  // is returned unchanged because nothing follows it.
  EXPECT_EQ(LastPathComponent("C:\\TEMP\\x.png"), "x.png");
  EXPECT_EQ(LastPathComponent("dir\\"), "dir\\");
  EXPECT_EQ(LastPathComponent("a/b.png"), "a/b.png");
  EXPECT_EQ(FieldValue("a/b; q=\"x;y\"; r=2").Plain("r"), "2");
  EXPECT_EQ(FieldValue("").token(), "");
  EXPECT_EQ(FieldValue("text/plain(comment); charset=us-ascii").token(),
            "text/plain");
}

TEST(FieldValueTest, ExtendedParameters) {
  struct Case {
    const char* name;
    std::string value;
    std::optional<std::string> expected;
  };
  // An extended value reads as charset, apostrophe, language, apostrophe, percent-escaped bytes:
  // in gr%FC%DFe the bytes FC and DF are converted from ISO-8859-1 to two UTF-8 bytes each.
  // Sections are joined by number and not by position, the charset comes from section 0, and the
  // first gap ends the name, so sections 0 and 2 give section 0 alone. In 100%25%G1x%2.pdf just
  // %25 is a full escape and becomes a percent sign; %G1 and %2. stay.
  const Case cases[] = {
      {"UTF-8", "attachment; filename*=utf-8''%C3%9Cbersicht%20M%C3%A4rz.txt",
       "\xc3\x9c"
       "bersicht M\xc3\xa4rz.txt"},
      {"ISO-8859-1 with a language",
       "attachment; filename*=ISO-8859-1'de'gr%FC%DFe.txt",
       "gr\xc3\xbc\xc3\x9f"
       "e.txt"},
      {"continuations, encoded",
       "attachment; filename*0*=utf-8''%C3%9Cber; filename*1*=sicht%2Epdf",
       "\xc3\x9c"
       "bersicht.pdf"},
      {"continuations, the later ones plain and quoted",
       "attachment; filename*0*=iso-8859-1''caf%E9; filename*1=\" menu.pdf\"",
       "caf\xc3\xa9 menu.pdf"},
      {"continuations out of order",
       "a; filename*1*=b.pdf; filename*0*=utf-8''a", "ab.pdf"},
      {"plain continuations only",
       "a; filename*0=\"long \"; filename*1=name.pdf", "long name.pdf"},
      {"a missing continuation ends the name",
       "a; filename*0*=utf-8''first; filename*2*=third", "first"},
      {"no section 0: none", "a; filename*1*=utf-8''x.pdf", std::nullopt},
      {"a repeated section: the first counts",
       "a; filename*0=a; filename*0=b; filename*1=c", "ac"},
      {"a bad percent escape stays as written",
       "a; filename*=utf-8''100%25%G1x%2.pdf", "100%%G1x%2.pdf"},
      {"an unknown charset", "a; filename*=x-mac-cyrillic''%E0%E1.txt",
       "__.txt"},
      {"no apostrophes: percent escapes still decoded",
       "a; filename*=report%20final.pdf", "report final.pdf"},
      {"quoted extended value", "a; filename*=\"utf-8''a%20b.pdf\"", "a b.pdf"},
      {"the plain form is not extended", "a; filename=x.pdf", std::nullopt},
      {"a leading zero is no section", "a; filename*01=x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FieldValue(c.value).Extended("filename"), c.expected);
  }
}

// The views point into the caller's lines, which must live until FileName has run; the result is a
// string of its own.
std::optional<std::string> NameOf(const std::vector<std::string>& lines) {
  std::vector<std::string_view> views(lines.begin(), lines.end());
  return PartHeader(views).FileName();
}

TEST(PartHeaderTest, FileNameTable) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<std::string> expected;
  };
  // The order of choice is filename*, filename, the type's name*, then name, wherever the two
  // fields stand, and an empty value passes the choice on to the next. A line that starts with a
  // blank or tab continues the field before it, so quotes and encoded words may span lines.
  // Control characters are replaced after decoding: a%0D%0Ab%00c.txt has two of them after a and
  // one after b, which gives a__b_c.txt.
  const Case cases[] = {
      {"disposition filename* first",
       {"Content-Type: application/pdf; name=\"type.pdf\"; "
        "name*=utf-8''typex.pdf",
        "Content-Disposition: attachment; filename=\"plain.pdf\";",
        " filename*=utf-8''ext%20ended.pdf"},
       "ext ended.pdf"},
      {"then filename",
       {"Content-Type: application/pdf; name=\"type.pdf\"; name*=utf-8''t.pdf",
        "Content-Disposition: attachment; filename=\"plain.pdf\""},
       "plain.pdf"},
      {"then the type's name*",
       {"Content-Type: application/pdf; name=\"type.pdf\"; name*=utf-8''t.pdf",
        "Content-Disposition: attachment"},
       "t.pdf"},
      {"then name",
       {"Content-Type: application/pdf; name=\"type.pdf\""},
       "type.pdf"},
      {"the name two lines below the type",
       {"Content-Type: application/octet-stream",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment; filename=\"report.pdf\""},
       "report.pdf"},
      {"disposition above the type",
       {"Content-Disposition: attachment; filename=\"above.pdf\"",
        "Content-Transfer-Encoding: base64", "Content-Type: application/pdf"},
       "above.pdf"},
      {"folded: the type alone on its line, the value below",
       {"Content-Type:", " application/pdf;", " name=\"folded.pdf\""},
       "folded.pdf"},
      {"continuations on folded lines",
       {"Content-Disposition: attachment;",
        "\tfilename*0*=utf-8''%C3%9Cbersicht%20M%C3%A4rz%202024%20mit;",
        "\tfilename*1*=%20Namen%2Epdf"},
       "\xc3\x9c"
       "bersicht M\xc3\xa4rz 2024 mit Namen.pdf"},
      {"RFC 2047 in a quoted filename",
       {"Content-Disposition: attachment;",
        " filename=\"=?UTF-8?Q?=C3=9Cbersicht=20M=C3=A4rz.txt?=\""},
       "\xc3\x9c"
       "bersicht M\xc3\xa4rz.txt"},
      {"RFC 2047 folded between words",
       {"Content-Type: application/pdf; name=\"=?utf-8?q?caf=C3=A9?=",
        " =?utf-8?q?_men=C3=BC.pdf?=\""},
       "caf\xc3\xa9 men\xc3\xbc.pdf"},
      {"an empty filename falls back to name",
       {"Content-Type: text/csv; name=\"data.csv\"",
        "Content-Disposition: attachment; filename=\"\""},
       "data.csv"},
      {"an empty filename* falls back too",
       {"Content-Disposition: attachment; filename*=utf-8''; filename=b.txt"},
       "b.txt"},
      {"an unterminated quote runs to the field's end",
       {"Content-Disposition: attachment; filename=\"open name.pdf"},
       "open name.pdf"},
      {"control characters made _",
       {"Content-Disposition: attachment; filename*=utf-8''a%0D%0Ab%00c.txt"},
       "a__b_c.txt"},
      {"only the first disposition counts",
       {"Content-Disposition: inline",
        "Content-Disposition: attachment; "
        "filename=second.pdf"},
       std::nullopt},
      {"field names in any case and with blanks before the colon",
       {"CONTENT-DISPOSITION : attachment; FILENAME=Up.PDF"},
       "Up.PDF"},
      {"no name",
       {"Content-Type: image/png", "Content-Disposition: inline"},
       std::nullopt},
      {"a line without a colon is no field",
       {"filename=x.pdf", "Content-Type: image/png"},
       std::nullopt},
      {"a continuation with no field before it",
       {" name=\"x.pdf\"", "Content-Type: image/png"},
       std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameOf(c.lines), c.expected);
  }
}

TEST(PartHeaderTest, TypeDispositionAndEncoding) {
  // Two fields have nothing after their colon, so their values come wholly from the folded lines.
  // The second Content-Type must be ignored, or the type would be image/png. The three results are
  // expected in lower case, without blanks or parameters.
  const std::vector<std::string> lines = {"Content-Transfer-Encoding:",
                                          " Base64",
                                          "MIME-Version: 1.0",
                                          "Content-Type:",
                                          " Text/CSV; charset=\"utf-8\"",
                                          "Content-Disposition: ATTACHMENT",
                                          "Content-Type: image/png"};
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  const PartHeader header(views);
  EXPECT_EQ(header.content_type(), "text/csv");
  EXPECT_EQ(header.disposition(), "attachment");
  EXPECT_EQ(header.transfer_encoding(), "base64");
  EXPECT_EQ(header.FileName(), std::nullopt);

  // A part without header lines gives empty strings, not an error or a default type.
  const PartHeader empty({});
  EXPECT_EQ(empty.content_type(), "");
  EXPECT_EQ(empty.disposition(), "");
  EXPECT_EQ(empty.transfer_encoding(), "");
}

}  // namespace
}  // namespace dos
