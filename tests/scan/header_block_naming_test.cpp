// Naming from a part's whole header block, where the classic rule (a
// "name=" on the marker line or the next) finds nothing, and at Content-Type
// lines no marker matches: the log lines and table entries, the files the
// decoder writes from the scan's mime.txt, and the files it writes from the
// whole data file (as the rebuild runs it), which must be exactly the
// scan's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dos/mime/mime_test_support.h"
#include "scan_test_support.h"

namespace scan_test {
namespace {

using Files = std::map<std::string, std::string>;

// A multipart/mixed message with boundary "b": a text body, then `parts`
// (each its header lines, an empty line and its body lines).
std::string Mixed(const std::vector<Lines>& parts) {
  Lines lines = {"Subject: t",
                 "MIME-Version: 1.0",
                 "Content-Type: multipart/mixed; boundary=\"b\"",
                 "",
                 "--b",
                 "Content-Type: text/plain; charset=us-ascii",
                 "",
                 "Hello."};
  for (const Lines& part : parts) {
    lines.push_back("--b");
    lines.insert(lines.end(), part.begin(), part.end());
  }
  lines.push_back("--b--");
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The decoded files the scan's own decoder run left in the work folder.
Files WorkFiles(ScanRun& run) {
  // The message's own .d and .x files stay in the folder after a scan that met an attachment
  // header, while mime.txt and the list files are deleted by the run. Whatever else is found
  // counts as decoder output, so an unexpected leftover makes the comparison fail.
  Files files;
  for (const auto& [path, bytes] : run.fixture.fs.Files("c/work")) {
    // The paths carry the folder: "c/work/report.pdf" becomes "report.pdf", the form of the keys
    // in the expected maps.
    const std::string name = path.substr(std::string("c/work/").size());
    // The message name is fixed here, so a case run under another name would show its own data
    // file as a decoded one.
    if (name != "0ABC01.d" && name != "0ABC01.x") files[name] = bytes;
  }
  return files;
}

// An attachment with its name on the type line, which the classic rule finds. Put before another
// part, it makes mime.txt start early, so the lines of the later part reach the decoder too; put
// after one, it shows that the scan goes on. The body "eHl6" is base64 for the three bytes "xyz".
const Lines kPdf = {"Content-Type: application/pdf; name=\"a.pdf\"",
                    "Content-Transfer-Encoding: base64", "", "eHl6"};

struct Case {
  const char* name;
  std::string message;
  Lines naming;
  Lines dump;  // the entry lines
  Files whole;
  // What the decoder makes of the scan's mime.txt: the classic namings
  // only, the rest is left to the run over the whole data file.
  Files fragment;
  // The reader's code page the names are written in.
  dos::CodePage page = dos::CodePage::kCp437;
};

std::vector<Case> Cases() {
  const std::string utf8_long =
      "\xc3\x9c"
      "bersicht M\xc3\xa4rz 2024 mit einem sehr langen Namen.pdf";
  const std::string utf8_long_lower =
      "\xc3\x9c"
      "bersicht m\xc3\xa4rz 2024 mit einem sehr langen namen.pdf";
  return {
      {"the name two lines below the type (Python, s-nail)",
       Mixed({{"Content-Type: application/octet-stream",
               "Content-Transfer-Encoding: base64",
               "Content-Disposition: attachment; filename=\"Report.pdf\"", "",
               "eHl6"}}),
       GoodNaming(1, "0ABC01", "report.pdf", "binary"),
       {DumpLine("0ABC01", "report", "pdf", "binary", 1, 8, "report.pdf")},
       {{"report.pdf", "xyz"}},
       {}},
      {"one reading of a value: a Windows path, a bare value with blanks",
       Mixed({{"Content-Type: application/octet-stream",
               "Content-Transfer-Encoding: base64",
               "Content-Disposition: attachment; filename=\"C:\\TEMP\\A.pdf\"",
               "", "eHl6"},
              {"Content-Type: image/png", "Content-Transfer-Encoding: base64",
               "Content-Disposition: attachment; filename=My Photo.png", "",
               "eHl6"}}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "my", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf"),
        DumpLine("0ABC01", "my", "", "binary", 2, 9, "my")},
       {{"a.pdf", "xyz"}, {"my.", "xyz"}},
       {}},
      {"the disposition and encoding above the type (MIME::Lite)",
       Mixed({{"Content-Disposition: attachment; filename=\"above.pdf\"",
               "Content-Transfer-Encoding: base64",
               "Content-Type: application/pdf", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", "above.pdf", "binary"),
       {DumpLine("0ABC01", "above", "pdf", "binary", 1, 10, "above.pdf")},
       {{"above.pdf", "xyz"}},
       {}},
      {"RFC 2231 continuations in UTF-8, cut at 50 bytes between characters "
       "(names kept in UTF-8)",
       Mixed({{"Content-Type: application/pdf",
               "Content-Disposition: attachment;",
               "\tfilename*0*=utf-8''%C3%9Cbersicht%20M%C3%A4rz%202024%20mit;",
               "\tfilename*1*=%20einem%20sehr%20langen%20Namen.pdf",
               "Content-Transfer-Encoding: base64", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", utf8_long_lower, "binary"),
       {DumpLine("0ABC01",
                 "\xc3\x9c"
                 "bersic",
                 "pdf", "binary", 1, 8, utf8_long_lower.substr(0, 50))},
       {{"\xc3\x9c"
         "bersic.pdf",
         "xyz"}},
       {},
       dos::CodePage::kUtf8},
      {"an RFC 2047 word on the type line, decoded from the line as read",
       Mixed(
           {{"Content-Type: application/pdf; name=\"=?UTF-8?B?w6l0w6kuUERG?=\"",
             "Content-Transfer-Encoding: base64", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", "\x82t\x82.pdf", "binary"),
       {DumpLine("0ABC01", "\x82t\x82", "pdf", "binary", 1, 8,
                 "\x82t\x82.pdf")},
       {{"\x82t\x82.pdf", "xyz"}},
       {{"\x82t\x82.pdf", "xyz"}}},
      {"an encoded word that decodes to nothing: named as a nameless part",
       Mixed({kPdf,
              {"Content-Type: image/png; name=\"=?UTF-8?B?\?=\"",
               "Content-Transfer-Encoding: base64", "", "eHl6"},
              {"Content-Type: text/plain; name=\"=?UTF-8?Q?\?=\"", "",
               "plain words"}}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "part2.png", "binary"),
               GoodNaming(3, "0ABC01", "part3.txt", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf"),
        DumpLine("0ABC01", "part2", "png", "binary", 2, 9, "part2.png"),
        DumpLine("0ABC01", "part3", "txt", "binary", 3, 9, "part3.txt")},
       {{"a.pdf", "xyz"}, {"part2.png", "xyz"}, {"part3.txt", "plain words"}},
       {{"a.pdf", "xyz"}}},
      // The decoder over mime.txt counted the parts it names by the classic
      // rules alone, one fewer than the scan, and made part2.png.
      {"a made name after a part named from its header",
       Mixed({kPdf,
              {"Content-Type: text/csv; name=\"data.csv\"", "", "a,b"},
              {"Content-Type: image/png; name=\"=?UTF-8?B?\?=\"",
               "Content-Transfer-Encoding: base64", "", "eHl6"}}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "data.csv", "binary"),
               GoodNaming(3, "0ABC01", "part3.png", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf"),
        DumpLine("0ABC01", "data", "csv", "binary", 2, 9, "data.csv"),
        DumpLine("0ABC01", "part3", "png", "binary", 3, 9, "part3.png")},
       {{"a.pdf", "xyz"}, {"data.csv", "a,b"}, {"part3.png", "xyz"}},
       {{"a.pdf", "xyz"}}},
      {"an RFC 2047 Q word in ISO-8859-1, three lines below",
       Mixed({{"Content-Type: application/pdf",
               "Content-Transfer-Encoding: base64",
               "Content-Disposition: attachment;",
               " filename=\"=?iso-8859-1?q?caf=E9_cr=E8me=2Epdf?=\"", "",
               "eHl6"}}),
       GoodNaming(1, "0ABC01",
                  "caf\x82 cr\x8a"
                  "me.pdf",
                  "binary"),
       {DumpLine("0ABC01", "caf\x82_cr\x8a", "pdf", "binary", 1, 8,
                 "caf\x82 cr\x8a"
                 "me.pdf")},
       {{"caf\x82_cr\x8a.pdf", "xyz"}},
       {}},
      {"a folded Content-Type, the type on the next line",
       Mixed({{"Content-Transfer-Encoding: base64", "Content-Type:",
               " application/pdf;", " name=\"plan.pdf\"", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", "plan.pdf", "binary"),
       {DumpLine("0ABC01", "plan", "pdf", "binary", 1, 9, "plan.pdf")},
       {{"plan.pdf", "xyz"}},
       {}},
      {"text/csv and text/html attachments, delivered as files",
       Mixed({{"Content-Type: text/csv; name=\"data.csv\"", "", "a,b", "1,2"},
              {"Content-Type: text/html; charset=utf-8",
               "Content-Disposition: attachment; filename=\"page.html\"", "",
               "<p>x</p>"}}),
       Joined({GoodNaming(1, "0ABC01", "data.csv", "binary"),
               GoodNaming(2, "0ABC01", "page.html", "binary")}),
       {DumpLine("0ABC01", "data", "csv", "binary", 1, 8, "data.csv"),
        DumpLine("0ABC01", "page", "htm", "binary", 2, 9, "page.html")},
       {{"data.csv", "a,b\r\n1,2"}, {"page.htm", "<p>x</p>"}},
       {}},
      {"a text attachment first is text",
       {"Subject: t\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
        "Content-Type: text/plain; charset=us-ascii; name=\"agenda.txt\"\n\n"
        "1. budget\n--b\n" +
        std::string("Content-Type: application/pdf; name=\"a.pdf\"\n"
                    "Content-Transfer-Encoding: base64\n\neHl6\n--b--\n")},
       Joined({GoodNaming(1, "0ABC01", "agenda.txt", "-text-"),
               GoodNaming(2, "0ABC01", "a.pdf", "binary")}),
       {DumpLine("0ABC01", "agenda", "txt", "-text-", 1, 4, "agenda.txt"),
        DumpLine("0ABC01", "a", "pdf", "binary", 2, 5, "a.pdf")},
       {{"agenda.txt", "1. budget"}, {"a.pdf", "xyz"}},
       {{"a.pdf", "xyz"}}},
      {"encoded text attachments (quoted-printable, a base64 .bat) are "
       "delivered decoded",
       Mixed({kPdf,
              {"Content-Type: text/plain; charset=utf-8; name=\"notes.txt\"",
               "Content-Transfer-Encoding: quoted-printable", "",
               "caf=C3=A9 =3D coffee"},
              {"Content-Type: application/x-msdos-program; name=\"run.bat\"",
               "Content-Transfer-Encoding: base64", "", "QGVjaG8gb2ZmDQo="}}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "notes.txt", "binary"),
               GoodNaming(3, "0ABC01", "run.bat", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf"),
        DumpLine("0ABC01", "notes", "txt", "binary", 2, 9, "notes.txt"),
        DumpLine("0ABC01", "run", "bat", "binary", 3, 9, "run.bat")},
       {{"a.pdf", "xyz"},
        {"notes.txt", "caf\xc3\xa9 = coffee"},
        {"run.bat", "@echo off\r\n"}},
       {{"a.pdf", "xyz"},
        {"notes.txt", "caf\xc3\xa9 = coffee"},
        {"run.bat", "@echo off\r\n"}}},
      {"a text attachment named only in RFC 2231 form is text",
       Mixed({kPdf,
              {"Content-Type: text/plain; charset=utf-8",
               "Content-Disposition: attachment;",
               "\tfilename*=utf-8''gr%C3%BC%C3%9Fe.txt", "",
               "Gr\xc3\xbc\xc3\x9f"
               "e"}}),
       Joined(
           {GoodNaming(1, "0ABC01", "a.pdf", "binary"), GoodNaming(2, "0ABC01",
                                                                   "gr\x81\xe1"
                                                                   "e.txt",
                                                                   "-text-")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf"),
        DumpLine("0ABC01",
                 "gr\x81\xe1"
                 "e",
                 "txt", "-text-", 2, 9,
                 "gr\x81\xe1"
                 "e.txt")},
       {{"a.pdf", "xyz"},
        {"gr\x81\xe1"
         "e.txt",
         "Gr\xc3\xbc\xc3\x9f"
         "e"}},
       {{"a.pdf", "xyz"}}},
      {"nameless attachments get names made from their place and type",
       Mixed({kPdf,
              {"Content-Type: text/csv", "Content-Disposition: attachment", "",
               "x,y"},
              {"Content-Type: image/png", "Content-Transfer-Encoding: base64",
               "Content-Disposition: attachment", "", "eHl6"}}),
       Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
               GoodNaming(2, "0ABC01", "part2.csv", "binary"),
               GoodNaming(3, "0ABC01", "part3.png", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf"),
        DumpLine("0ABC01", "part2", "csv", "binary", 2, 9, "part2.csv"),
        DumpLine("0ABC01", "part3", "png", "binary", 3, 9, "part3.png")},
       {{"a.pdf", "xyz"}, {"part2.csv", "x,y"}, {"part3.png", "xyz"}},
       {{"a.pdf", "xyz"}}},
      {"a forwarded message is a file, and its attachment one of its own",
       Mixed({{"Content-Type: message/rfc822", "", "From: x@example.com",
               "Content-Type: multipart/mixed; boundary=\"in\"", "", "--in",
               "Content-Type: text/plain", "", "inner text", "--in",
               "Content-Type: application/pdf; name=\"inner.pdf\"",
               "Content-Transfer-Encoding: base64", "", "eHl6", "--in--"}}),
       Joined({GoodNaming(1, "0ABC01", "forward.eml", "binary"),
               GoodNaming(2, "0ABC01", "inner.pdf", "binary")}),
       {DumpLine("0ABC01", "forward", "eml", "binary", 1, 8, "forward.eml"),
        DumpLine("0ABC01", "inner", "pdf", "binary", 2, 9, "inner.pdf")},
       {{"forward.eml",
         "From: x@example.com\r\nContent-Type: multipart/mixed; "
         "boundary=\"in\"\r\n\r\n--in\r\nContent-Type: text/plain\r\n\r\n"
         "inner text\r\n--in\r\nContent-Type: application/pdf; "
         "name=\"inner.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         "eHl6\r\n--in--"},
        {"inner.pdf", "xyz"}},
       {{"inner.pdf", "xyz"}}},
      {"a name that gives only _ becomes attach",
       Mixed({{"Content-Type: application/pdf",
               "Content-Disposition: attachment; filename*=utf-8''%3F%3F.pdf",
               "Content-Transfer-Encoding: base64", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", "??.pdf", "binary"),
       {DumpLine("0ABC01", "attach", "pdf", "binary", 1, 8, "??.pdf")},
       {{"attach.pdf", "xyz"}},
       {}},
      {"a blank after name=: the parameter is still read",
       Mixed({{"Content-Type: video/mpeg; name= \"a.mpg\"",
               "Content-Transfer-Encoding: base64", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", "a.mpg", "binary"),
       {DumpLine("0ABC01", "a", "mpg", "binary", 1, 8, "a.mpg")},
       {{"a.mpg", "xyz"}},
       {}},
      // What carries no file is left as the classic rules leave it.
      {"an inline image without a name is named as a nameless part",
       Mixed({{"Content-Type: image/png", "Content-Transfer-Encoding: base64",
               "Content-ID: <logo@x>", "", "eHl6"},
              kPdf}),
       Joined({GoodNaming(1, "0ABC01", "part1.png", "binary"),
               GoodNaming(2, "0ABC01", "a.pdf", "binary")}),
       {DumpLine("0ABC01", "part1", "png", "binary", 1, 8, "part1.png"),
        DumpLine("0ABC01", "a", "pdf", "binary", 2, 9, "a.pdf")},
       {{"a.pdf", "xyz"}, {"part1.png", "xyz"}},
       {{"a.pdf", "xyz"}}},
      {"an external body is no attachment, nor is the header it holds",
       Mixed({{"Content-Type: message/external-body; access-type=URL;",
               " URL=\"https://example.org/big.pdf\"", "",
               "Content-Type: application/pdf; name=\"big.pdf\"",
               "Content-ID: <big@x>", ""},
              kPdf}),
       GoodNaming(1, "0ABC01", "a.pdf", "binary"),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 15, "a.pdf")},
       {{"a.pdf", "xyz"}},
       {{"a.pdf", "xyz"}}},
      // mime.txt held the external body's lines, and the decoder, reading
      // it by the classic rules alone, named the header they hold: a
      // big.pdf no entry names, left in the work folder for good.
      {"an external body after an attachment names nothing in mime.txt "
       "either",
       Mixed({kPdf,
              {"Content-Type: message/external-body; access-type=URL;",
               " URL=\"https://example.org/big.pdf\"", "",
               "Content-Type: application/pdf; name=\"big.pdf\"",
               "Content-ID: <big@x>", ""}}),
       GoodNaming(1, "0ABC01", "a.pdf", "binary"),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf")},
       {{"a.pdf", "xyz"}},
       {{"a.pdf", "xyz"}}},
      {"an unnamed text part after an attachment",
       Mixed({kPdf,
              {"Content-Type: text/plain; charset=us-ascii", "", "-- ",
               "Alice"}}),
       Joined(
           {GoodNaming(1, "0ABC01", "a.pdf", "binary"), BadNaming(2, "text")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf")},
       {{"a.pdf", "xyz"}},
       {{"a.pdf", "xyz"}}},
      {"a name only in the body below the header is no name",
       Mixed({{"Content-Type: application/pdf", "",
               "Content-Disposition: attachment; filename=\"body.pdf\""},
              kPdf}),
       Joined({BadNaming(1, "application"),
               GoodNaming(2, "0ABC01", "a.pdf", "binary")}),
       {DumpLine("0ABC01", "a", "pdf", "binary", 2, 10, "a.pdf")},
       {{"a.pdf", "xyz"}},
       {{"a.pdf", "xyz"}}},
      // The decoder held the first part's header lines back in the body
      // (no boundary ends it) and, the second header starting on the very
      // line that decided the first, gave them to the second: prices.csv
      // was in the table and never written, a missing attachment.
      {"a header line naming a part, then a marker line naming the next, in "
       "a body no boundary ends",
       Lf({"Subject: prices", "MIME-Version: 1.0",
           "Content-Type: multipart/mixed", "", "See the prices.",
           "Content-Type: text/csv; name=\"prices.csv\"",
           "Content-Type: application/vnd.ms-excel;", " name=\"prices.xls\"",
           "Content-Transfer-Encoding: base64", "", "eHl6"}),
       Joined({GoodNaming(1, "0ABC01", "prices.csv", "binary"),
               GoodNaming(2, "0ABC01", "prices.xls", "binary")}),
       {DumpLine("0ABC01", "prices", "csv", "binary", 1, 4, "prices.csv"),
        DumpLine("0ABC01", "prices", "xls", "binary", 2, 5, "prices.xls")},
       {{"prices.csv", ""}, {"prices.xls", "xyz"}},
       {{"prices.xls", "xyz"}}},
      // The scan reads "\r\r\n" as a line and an empty line, which ends the
      // header before its file name; the data file the rebuild decodes
      // holds it as "\r\n", one line end, and the decoder wrote b.csv:
      // part1.csv was missing, b.csv left in the work folder for good.
      {"a doubled CR in a part header",
       Mixed({{"Content-Type: text/csv", "Content-Disposition: attachment;\r\r",
               " filename=\"b.csv\"", "", "x,y"}}),
       GoodNaming(1, "0ABC01", "part1.csv", "binary"),
       {DumpLine("0ABC01", "part1", "csv", "binary", 1, 8, "part1.csv")},
       {{"part1.csv", "x,y"}},
       {}},
      // Every line: the data file holds CR LF ends throughout, as a message
      // that arrived so would, and the decoder read it as one, named the
      // part and left a.pdf in the work folder for good.
      {"a doubled CR on every line",
       Lf({"MIME-Version: 1.0\r\r",
           "Content-Type: multipart/mixed; boundary=\"b\"\r\r", "\r\r",
           "--b\r\r", "Content-Type: application/pdf\r\r",
           "Content-Disposition: attachment; filename=\"a.pdf\"\r\r",
           "Content-Transfer-Encoding: base64\r\r", "\r\r", "eHl6\r\r",
           "--b--\r\r"}),
       BadNaming(1, "application"),
       {},
       {},
       {}},
      {"one part never gives two entries",
       Mixed({{"Content-Type: application/pdf; name=\"a.pdf\"",
               "Content-Type: text/csv",
               "Content-Disposition: attachment; filename=\"b.csv\"",
               "Content-Transfer-Encoding: base64", "", "eHl6"}}),
       GoodNaming(1, "0ABC01", "a.pdf", "binary"),
       {DumpLine("0ABC01", "a", "pdf", "binary", 1, 8, "a.pdf")},
       {{"a.pdf", "xyz"}},
       {{"a.pdf", "xyz"}}},
  };
}

TEST(HeaderBlockNamingTest, Table) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScanRun run;
    run.state.code_page = c.page;
    run.AddMessage("0ABC01", c.message);
    run.List({"0ABC01"});
    run.Run();
    EXPECT_EQ(run.NamingLines(), c.naming);
    // The entry lines, after the dump's two heading lines (one line and no
    // entry when nothing was named).
    const Lines dump = run.table.ScanDump();
    EXPECT_EQ(
        Lines(dump.begin() + std::min<std::size_t>(dump.size(), 2), dump.end()),
        c.dump);
    // The decoder over the scan's mime.txt, then over the whole data file
    // (back in LF form) as the rebuild runs it.
    EXPECT_EQ(WorkFiles(run), c.fragment) << "the decoder over mime.txt";
    EXPECT_EQ(dos::mime::testing::Decode(
                  run.fixture.fs.FileBytes("c/work/0ABC01.d"), 0, c.page,
                  dos::mime::DecoderInput::kDataFile),
              c.whole);
  }
}

// mime.txt holds what the classic rules put there, whatever the header
// reading names: here nothing before the second part's name line, as a
// failed classic naming of the first part leaves it.
TEST(HeaderBlockNamingTest, MimeTxtHoldsWhatTheClassicRulesPutThere) {
  ScanRun run;
  run.AddMessage(
      "0ABC01",
      Lf({"MIME-Version: 1.0", "", "Content-Type: application/pdf",
          "Content-Transfer-Encoding: base64",
          "Content-Disposition: attachment; filename=\"a.pdf\"", "", "eHl6",
          "Content-Type: image/png; name=\"b.png\"", "", "eHl6"}));
  run.List({"0ABC01"});
  run.RecordDecoderInputs();
  run.Run();
  EXPECT_EQ(run.NamingLines(),
            Joined({GoodNaming(1, "0ABC01", "a.pdf", "binary"),
                    GoodNaming(2, "0ABC01", "b.png", "binary")}));
  EXPECT_EQ(
      run.decoder_inputs,
      Lines{CrLf({"Content-Type: image/png; name=\"b.png\"", "", "eHl6"})});
}

}  // namespace
}  // namespace scan_test
