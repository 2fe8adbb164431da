// The decoder over whole data files whose parts the scan names from their
// header blocks: the names agree with the scan's (tests/scan have both side
// by side), and here the bytes: forwarded messages copied whole to the
// boundary that ends them, their own attachments decoded as well, held
// lines of a body given back when no part begins there, and the limits.
#include <gtest/gtest.h>

#include <string>

#include "mime_test_support.h"
#include "support/mail_data.h"

namespace dos::mime {
namespace {

using testing::Decode;
using testing::Files;

std::string Mixed(const std::string& boundary, const std::string& parts) {
  return "Subject: t\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
         "boundary=\"" +
         boundary + "\"\n\n--" + boundary +
         "\nContent-Type: text/plain\n\nHello.\n" + parts + "--" + boundary +
         "--\n";
}

// A forwarded message holding one PDF, "xyz" in base64.
std::string Inner(const std::string& boundary, const std::string& pdf_name) {
  return "From: b@example.org\nSubject: inner\nContent-Type: multipart/mixed; "
         "boundary=\"" +
         boundary + "\"\n\n--" + boundary +
         "\nContent-Type: text/plain\n\ninner\n--" + boundary +
         "\nContent-Type: application/pdf; name=\"" + pdf_name +
         "\"\nContent-Transfer-Encoding: base64\n\neHl6\n--" + boundary +
         "--\n";
}

// The copy of a forwarded message: its lines with CR LF, the line break
// before the boundary that ends it belonging to that boundary.
std::string Copied(const std::string& inner) {
  std::string copy = testing_support::CrLf(inner);
  copy.resize(copy.size() - 2);
  return copy;
}

TEST(DecoderHeaderBlockTest, Table) {
  struct Case {
    const char* name;
    std::string message;
    Files expected;
  };
  const std::string inner = Inner("in", "inner.pdf");
  const std::string middle =
      "From: c@example.org\nContent-Type: multipart/mixed; boundary=\"mid\"\n"
      "\n--mid\nContent-Type: message/rfc822\n\n" +
      inner + "--mid--\n";
  const Case cases[] = {
      {"a forwarded message with a name of its own, 8bit",
       Mixed("b",
             "--b\nContent-Type: message/rfc822; name=\"fwd.eml\"\n"
             "Content-Transfer-Encoding: 8bit\n"
             "Content-Disposition: attachment; filename=\"fwd.eml\"\n\n" +
                 inner),
       {{"fwd.eml", Copied(inner)}, {"inner.pdf", "xyz"}}},
      {"a forward inside a forward: each copied whole",
       Mixed("b", "--b\nContent-Type: message/rfc822\n\n" + middle),
       {{"forward.eml", Copied(middle)},
        {"forwar~1.eml", Copied(inner)},
        {"inner.pdf", "xyz"}}},
      {"a forwarded message in base64 is decoded, not read inside",
       Mixed("b",
             "--b\nContent-Type: message/rfc822; name=\"b64.eml\"\n"
             "Content-Transfer-Encoding: base64\n\n" +
                 testing_support::Base64("Subject: x\n\nbody\n")),
       {{"b64.eml", "Subject: x\n\nbody\n"}}},
      {"the top-level boundary in RFC 2231 sections",
       "Subject: t\nContent-Type: multipart/mixed;\n"
       " boundary*0*=us-ascii''%3D%3D%3Dab;\n boundary*1*=cd%3D%3D\n\n"
       "--===abcd==\nContent-Type: text/csv; name=\"a.csv\"\n\nx,y\n"
       "--===abcd==\nContent-Type: application/pdf; name=\"b.pdf\"\n"
       "Content-Transfer-Encoding: base64\n\neHl6\n--===abcd==--\n",
       {{"a.csv", "x,y"}, {"b.pdf", "xyz"}}},
      {"a part header inside a body that never ended: its lines held, then "
       "a part of its own",
       "Subject: t\nMIME-Version: 1.0\n\nContent-Type: application/pdf; "
       "name=\"a.pdf\"\n"
       "Content-Transfer-Encoding: base64\n\neHl6\n"
       "Content-Type: text/csv\nContent-Disposition: attachment; "
       "filename=\"b.csv\"\n\nx,y\n",
       {{"a.pdf", "xyz"}, {"b.csv", "x,y\r\n"}}},
      {"header-like lines in a body that begin no file are body lines",
       "Subject: t\nMIME-Version: 1.0\n\nContent-Type: text/plain; "
       "name=\"a.txt\"\n\n"
       "Content-Type: text/x-note\nContent-Disposition: inline\n\nend\n",
       {{"a.txt",
         "Content-Type: text/x-note\r\nContent-Disposition: inline\r\n"
         "\r\nend\r\n"}}},
      {"a header cut by the end of the input gives an empty file",
       "Subject: t\nMIME-Version: 1.0\n\n--b\nContent-Type: application/pdf\n"
       "Content-Disposition: attachment; filename=\"cut.pdf\"",
       {{"cut.pdf", ""}}},
      {"a nameless attachment gets the scan's made name",
       Mixed("b",
             "--b\nContent-Type: application/pdf; name=\"a.pdf\"\n"
             "Content-Transfer-Encoding: base64\n\neHl6\n"
             "--b\nContent-Type: image/png\nContent-Disposition: "
             "attachment\nContent-Transfer-Encoding: base64\n\neHl6\n"),
       {{"a.pdf", "xyz"}, {"part2.png", "xyz"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.message), c.expected);
    EXPECT_EQ(Decode(c.message, 7), c.expected);
  }
}

TEST(DecoderHeaderBlockTest, ForwardsNestedDeeperThanFourAreNotCopied) {
  std::string message = Inner("in", "inner.pdf");
  for (int level = 0; level < 5; ++level) {
    const std::string boundary = "b" + std::to_string(level);
    message =
        "From: x@example.org\nContent-Type: multipart/mixed; boundary=\"" +
        boundary + "\"\n\n--" + boundary +
        "\nContent-Type: message/rfc822\n\n" + message + "--" + boundary +
        "--\n";
  }
  testing::StringReadStream stream(message, 0);
  testing::MapTarget target;
  testing_support::CapturingConsole console;
  DecodeAttachments(stream, target, console);
  // Five forwards: the four outer ones copied, the fifth named but not
  // written (the rebuild notes it as missing), the PDF inside decoded.
  EXPECT_EQ(target.files.size(), 5u);
  EXPECT_EQ(target.files.count("forwar~4.eml"), 0u);
  EXPECT_EQ(target.files.at("inner.pdf"), "xyz");
  EXPECT_EQ(target.removed, std::vector<std::string>{"forwar~4.eml"});
  ASSERT_EQ(console.messages.size(), 1u);
  EXPECT_NE(console.messages[0].find("forwar~4.eml"), std::string::npos);
}

}  // namespace
}  // namespace dos::mime
