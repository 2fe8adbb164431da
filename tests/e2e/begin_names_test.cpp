// Names from mail that broke the receiver's uudecode or reached a terminal:
// the name on a "begin" line never starts with "~" (sharutils' uudecode reads
// "~x.pdf" as user x.pdf's home folder and refuses the block) and holds no
// control character; the footer, the log and the screen show a name's
// control characters escaped, so no ESC sequence or NUL from mail gets
// through.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::string footer = " Original attachment File Name: " + cases[i].shown;
    const std::vector<std::string> lines = SplitLines(message, false);
    EXPECT_TRUE(std::any_of(
        lines.begin(), lines.end(),
        [&](const std::string& l) { return l.rfind(footer, 0) == 0; }));
    EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                          "begin 644 " + cases[i].begin) != lines.end());
    // uudecode writes the file the begin line names, into its own folder.
    TempFolder scratch;
    scratch.Write("in.uu", message);
    e2e::RunResult decoded =
        testing_support::RunProgram({"uudecode", "in.uu"}, scratch.path(),
                                    {{"HOME", scratch.path().string()}});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(scratch.Read(cases[i].begin), payloads[i]);
    EXPECT_EQ(e2e::LogLinesWith(
                  folder, " original file attachment name: " + cases[i].shown)
                  .size(),
              1u);
  }
  // The log's only control bytes are its line ends (fields never set, the
  // summary's Status and the entry after the last one, are blanks).
  EXPECT_FALSE(HasControl(folder.Log(), "\r\n"));
}

}  // namespace
