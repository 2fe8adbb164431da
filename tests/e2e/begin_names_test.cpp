// Names from mail that broke the receiver's uudecode or reached a terminal:
// the name on a "begin" line never starts with "~" (sharutils' uudecode reads
// "~x.pdf" as user x.pdf's home folder and refuses the block) and holds no
// control character; the footer, the log and the screen show a name's
// control characters escaped, so no ESC sequence or NUL from mail gets
// through.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;
using std::string_literals::operator""s;

bool HasControl(const std::string& text, const std::string& allowed = "") {
  return std::any_of(text.begin(), text.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 || byte == 127) && allowed.find(c) == std::string::npos;
  });
}

// The new message `message` names `shown` in its footer and on one log line
// of `folder`'s run, and carries `payload` under the begin line's name
// `begin`: sharutils' uudecode writes that file, into its own folder.
void ExpectNamedAndDecoded(const TempFolder& folder, const std::string& message,
                           const std::string& shown, const std::string& begin,
                           const std::string& payload) {
  const std::vector<std::string> lines = SplitLines(message, false);
  const std::string footer = " Original attachment File Name: " + shown;
  EXPECT_TRUE(std::any_of(
      lines.begin(), lines.end(),
      [&](const std::string& l) { return l.rfind(footer, 0) == 0; }));
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "begin 644 " + begin) !=
              lines.end());
  EXPECT_EQ(
      e2e::LogLinesWith(folder, " original file attachment name: " + shown)
          .size(),
      1u);
  // uudecode makes the file under the begin line's name, in its own folder.
  TempFolder scratch;
  e2e::RunResult decoded = e2e::UudecodeInto(scratch, message);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(scratch.Read(begin), payload);
}

TEST(BeginNamesTest, NamesFromMailBreakNeitherUudecodeNorTheLog) {
  struct Case {
    std::string name;   // as the mail gives it
    std::string shown;  // in the footer and the log
    std::string begin;  // on the begin line
  };
  const std::vector<Case> cases = {
      {"~/x.pdf", "~/x.pdf", "__x.pdf"},
      {"~x.pdf", "~x.pdf", "_x.pdf"},
      {"a\0c.pdf"s, "a\\x00c.pdf", "a_c.pdf"},
      {"\x1b[31mred.pdf", "\\x1B[31mred.pdf", "__31mred.pdf"},
  };
  std::vector<testing_support::Attachment> attachments;
  std::vector<std::string> payloads;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    payloads.push_back(
        testing_support::RandomBytes(1000 + i, 30 + static_cast<unsigned>(i)));
    attachments.push_back({cases[i].name, "application/pdf", payloads.back()});
  }
  TempFolder folder;
  folder.StandardLayout();
  e2e::SpoolPair pair{
      "0AAAA1", testing_support::MimeMessage("names", "Names.\n", attachments),
      testing_support::ControlFile("0AAAA1"), payloads};
  e2e::WritePairs(folder, {pair});

  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, {pair});
  e2e::ExpectDeliveredOnce(folder, {pair});
  EXPECT_FALSE(HasControl(r.out, "\n")) << r.out;

  const std::string codes[] = {"C01AA", "C01AB", "C01AC", "C01AD"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].shown);
    const std::string file = "c/SPOOL/0" + codes[i] + ".d";
    const std::string message = folder.Read(file);
    EXPECT_FALSE(HasControl(message, "\n"));
    ExpectNamedAndDecoded(folder, message, cases[i].shown, cases[i].begin,
                          payloads[i]);
  }
  // The log's only control bytes are its line ends (fields never set, the
  // summary's Status and the entry after the last one, are blanks).
  EXPECT_FALSE(HasControl(folder.Log(), "\r\n"));
}

// Names decoded from encoded words are written in the reader's code page
// (CP437 unless ATTXFER_CODEPAGE names another): the footer, the log, the
// short name and the begin line, so a DOS decoder makes the right file.
TEST(BeginNamesTest, DecodedNamesAreInTheReadersCodePage) {
  struct Name {
    std::string written;  // in the header
    std::string shown;    // OrigName, in the footer and the log
    std::string begin;    // on the begin line (the short name)
  };
  struct Page {
    const char* setting;  // ATTXFER_CODEPAGE, "" for unset
    std::vector<Name> names;
  };
  const std::string resume = "=?UTF-8?Q?R=C3=A9sum=C3=A9.doc?=";
  const std::string report = "=?ISO-8859-1?Q?Pr=FCfbericht.pdf?=";
  const std::string quoted = "=?UTF-8?Q?=E2=80=9Cq=E2=80=9D.pdf?=";
  // Three characters of three bytes: the short name keeps the two that fit
  // whole (it once kept two bytes of the third, no UTF-8 name).
  const std::string japanese = "=?UTF-8?B?5pel5pys6KqeLnBkZg==?=";
  // Code pages 437 and 850 write these names alike.
  const std::vector<Name> one_byte = {
      {resume, "r\x82sum\x82.doc", "r\x82sum\x82.doc"},
      {report,
       "pr\x81"
       "fbericht.pdf",
       "pr\x81"
       "fberi.pdf"},
      {quoted, "\"q\".pdf", "_q_.pdf"}};
  const std::vector<Page> pages = {
      {"", one_byte},
      {"850", one_byte},
      {"utf-8",
       {{resume, "r\xc3\xa9sum\xc3\xa9.doc", "r\xc3\xa9sum\xc3\xa9.doc"},
        {report,
         "pr\xc3\xbc"
         "fbericht.pdf",
         "pr\xc3\xbc"
         "fber.pdf"},
        {quoted, "\xe2\x80\x9cq\xe2\x80\x9d.pdf",
         "\xe2\x80\x9cq\xe2\x80\x9d.pdf"},
        {japanese, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.pdf",
         "\xe6\x97\xa5\xe6\x9c\xac.pdf"}}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.setting);
    std::vector<testing_support::Attachment> attachments;
    std::vector<std::string> payloads;
    for (std::size_t i = 0; i < page.names.size(); ++i) {
      payloads.push_back(
          testing_support::RandomBytes(700 + i, 40 + static_cast<unsigned>(i)));
      attachments.push_back(
          {page.names[i].written, "application/pdf", payloads.back()});
    }
    TempFolder folder;
    folder.StandardLayout();
    e2e::SpoolPair pair{
        "0AAAA1",
        testing_support::MimeMessage("names", "Names.\n", attachments),
        testing_support::ControlFile("0AAAA1"), payloads};
    e2e::WritePairs(folder, {pair});
    std::map<std::string, std::string> env;
    if (*page.setting != '\0') env["ATTXFER_CODEPAGE"] = page.setting;
    e2e::RunResult r = folder.Run({}, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    e2e::ExpectDeliveredOnce(folder, {pair});

    const std::string codes[] = {"C01AA", "C01AB", "C01AC", "C01AD"};
    for (std::size_t i = 0; i < page.names.size(); ++i) {
      const Name& name = page.names[i];
      SCOPED_TRACE(name.begin);
      const std::string message = folder.Read("c/SPOOL/0" + codes[i] + ".d");
      ExpectNamedAndDecoded(folder, message, name.shown, name.begin,
                            payloads[i]);
    }
  }
}

}  // namespace
