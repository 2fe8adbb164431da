// Whole runs on mail longer than the classic design could count or hold:
// every count is wide enough for any message the program can read, and the
// table dump shows the wider number in its usual format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/mail_samples.h"
#include "e2e/spool_checks.h"

namespace {

using e2e::SplitLines;
using e2e::TempFolder;

// 70,000 text lines before the attachment: the classic 16-bit count wrapped,
// and its later saturating form cut the text part at 32,765 lines without a
// word.
TEST(LongMailTest, TextPartBeyondA16BitCountComesOutWhole) {
  TempFolder folder;
  folder.StandardLayout();
  std::string text;
  for (int i = 1; i <= 70000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string payload = e2e::RandomBytes(2000, 11);
  e2e::SpoolPair pair{
      "0AAAA1",
      e2e::MimeMessage("long", text,
                       {{"data.bin", "application/octet-stream", payload}}),
      e2e::ControlFile("0AAAA1"),
      {payload}};
  e2e::WritePairs(folder, {pair});

  e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, {pair});
  e2e::ExpectDeliveredOnce(folder, {pair});

  // TextLines is the marker line's number less two.
  const std::vector<std::string> lines = SplitLines(pair.data, false);
  std::size_t marker = 0;
  while (lines[marker].rfind("Content-Type: application/", 0) != 0) ++marker;
  const std::string text_lines = std::to_string(marker + 1 - 2);
  EXPECT_EQ(e2e::LogLinesWith(folder, " '0AAAA1  ' "),
            std::vector<std::string>{
                " '0AAAA1  ' 'data    ' 'bin' 'binary' ' 1 ' ' " + text_lines +
                " ' 'data.bin                                          '"});

  const std::vector<std::string> rebuilt =
      SplitLines(folder.Read("c/SPOOL/0C01AA.d"), false);
  std::size_t at = 0;
  for (int i = 1; i <= 70000; ++i) {
    const std::string want = "line " + std::to_string(i);
    while (at < rebuilt.size() && rebuilt[at] != want) ++at;
    ASSERT_LT(at, rebuilt.size()) << "the rebuilt message lacks " << want;
  }
}

}  // namespace
