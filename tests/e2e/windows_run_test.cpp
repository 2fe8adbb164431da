// Whole runs of the Windows build where Windows gives names a meaning of its
// own: attachments named after devices (NUL, aux.doc, com1.d) or with a ':'
// arrive whole under changed names, and no byte of them goes to a device;
// and names in a DOS code page and a drive folder with a name beyond ASCII
// work as on Linux. Windows only.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/spool_checks.h"
#include "support/mail_data.h"

namespace {

using e2e::SpoolPair;
using e2e::TempFolder;
using testing_support::RandomBytes;

TEST(WindowsRunTest, AttachmentsNamedAfterDevicesArriveWhole) {
  TempFolder folder;
  folder.StandardLayout();
  std::vector<testing_support::Attachment> attachments;
  std::vector<std::string> bytes;
  unsigned seed = 40;
  for (const char* name :
       {"NUL", "aux.doc", "com1.d", "LPT1", "con.txt", "a:b.txt", "prn.d"}) {
    bytes.push_back(RandomBytes(1500 + seed, seed));
    attachments.push_back({name, "application/octet-stream", bytes.back()});
    ++seed;
  }
  const SpoolPair pair = {
      "0AAAA1",
      testing_support::MimeMessage("devices", "Hello.\n", attachments),
      testing_support::ControlFile("0AAAA1"), bytes};
  e2e::WritePairs(folder, {pair});
  const e2e::RunResult r = folder.Run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, {pair});
  e2e::ExpectDeliveredOnce(folder, {pair});
  EXPECT_FALSE(folder.Exists("c/SPOOL/0AAAA1.d"));
}

// A Latin-1 attachment name keeps its bytes in its short name (the DOS
// rules allow them), and a drive's folder may have any name.
TEST(WindowsRunTest, NamesBeyondAsciiWorkAsOnLinux) {
  TempFolder folder;
  folder.MakeFolder("m\xC3\xA4il/SPOOL");
  folder.MakeFolder("m\xC3\xA4il/WORK");
  folder.MakeFolder("m\xC3\xA4il/BACKUP");
  folder.Write("attxfer.cfg",
               "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\nuser@example.org\r\n");
  const std::string data = RandomBytes(2000, 7);
  const SpoolPair pair = {
      "0AAAA1",
      testing_support::MimeMessage(
          "names", "Hello.\n",
          {{"r\xE9sum\xE9.doc", "application/msword", data}}),
      testing_support::ControlFile("0AAAA1"),
      {data}};
  e2e::WritePairs(folder, {pair}, "m\xC3\xA4il/SPOOL");
  const e2e::RunResult r = folder.Run(
      {}, {{"ATTXFER_DRIVE_C", (folder.path() / "m\xC3\xA4il").string()}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  e2e::ExpectOriginalsKept(folder, {pair}, "m\xC3\xA4il/SPOOL",
                           "m\xC3\xA4il/BACKUP");
  e2e::ExpectDeliveredOnce(folder, {pair}, "m\xC3\xA4il/SPOOL");
  const std::vector<std::string> lines = e2e::LogLinesWith(folder, "r\xE9sum");
  EXPECT_FALSE(lines.empty()) << folder.Log();
}

}  // namespace

#endif  // _WIN32
