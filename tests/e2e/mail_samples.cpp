/*
 * Builds the input of a run from fixed text and seeded bytes, and reads the UU blocks back out of
 * the result, so a test can compare the payload it put in with the one that came out. MimeMessage
 * passes every attachment except text/plain through Base64, and DecodedBlocks cuts out each
 * complete block and hands it to Uudecode. The builders keep no state between calls: equal
 * arguments give equal messages.
 */
#include "e2e/mail_samples.h"

#include <random>

#include "e2e/e2e_support.h"

namespace e2e {

std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits and leave as four 6-bit digits: "abc" is 0x616263 and gives "YWJj",
    // while a lone "a" gives "YQ==". The casts keep bytes from 0x80 up from sign-extending over
    // their neighbours.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    column += 4;
    if (column == 76) {
      out += '\n';
      column = 0;
    }
  }
  // 57 input bytes fill a line of 76 exactly, and its end is already written; only a shorter last
  // line still needs one.
  if (column != 0) out += '\n';
  return out;
}

std::string MimeMessage(const std::string& subject, const std::string& text,
                        const std::vector<Attachment>& attachments) {
  const std::string boundary = "------------0123456789ABCDEF";
  std::string m = "From sender@example.com Mon Dec 21 09:15:00 2026\n";
  m += "From: Sender <sender@example.com>\n";
  m += "To: user@example.org\n";
  m += "Subject: " + subject + "\n";
  m += "MIME-Version: 1.0\n";
  m += "Content-Type: multipart/mixed;\n boundary=\"" + boundary + "\"\n";
  m += "\nThis is a multi-part message in MIME format.\n";
  m += "--" + boundary + "\n";
  m += "Content-Type: text/plain; charset=\"iso-8859-1\"\n";
  m += "Content-Transfer-Encoding: 7bit\n\n";
  m += text + "\n";
  for (const Attachment& a : attachments) {
    m += "--" + boundary + "\n";
    const bool is_text = a.content_type == "text/plain";
    m += "Content-Type: " + a.content_type + ";";
    m += a.name_on_next_line ? "\n name=\"" + a.name + "\"\n"
                             : " name=\"" + a.name + "\"\n";
    m += std::string("Content-Transfer-Encoding: ") + (is_text ? "7bit" : "base64") + "\n";
    m += "Content-Disposition: attachment;\n filename=\"" + a.name + "\"\n\n";
    m += is_text ? a.bytes : Base64(a.bytes);
    m += "\n";
  }
  m += "--" + boundary + "--\n";
  return m;
}

std::string ControlFile(const std::string& name) {
  // The first character of the name is dropped, so "0AAAA1" gives "D.gatewayAAAA1". An empty name
  // makes substr throw.
  return "U uucp gateway\nF D.gateway" + name.substr(1) + "\nI D.gateway" +
         name.substr(1) + "\nC rmail user\n";
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

std::vector<std::string> DecodedBlocks(const std::string& message) {
  std::vector<std::string> blocks;
  std::size_t pos = 0;
  while ((pos = message.find("begin 644 ", pos)) != std::string::npos) {
    if (pos != 0 && message[pos - 1] != '\n') {
      ++pos;
      continue;
    }
    // UU data lines hold no lower-case letters, so this cannot stop inside the data.
    std::size_t end = message.find("\nend", pos);
    if (end == std::string::npos) break;
    blocks.push_back(Uudecode(message.substr(pos, end + 4 - pos) + "\n"));
    pos = end + 4;
  }
  return blocks;
}

}  // namespace e2e
