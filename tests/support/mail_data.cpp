/*
 * Builds mail as strings: random payloads, base64 text, multipart messages, nested forwards and
 * UUCP control files. The same arguments give the same bytes, since the only randomness comes from
 * a caller's seed or generator. MimeMessage encodes its non-text attachments with Base64. The
 * messages and control files have LF line ends, which CrLf can convert.
 */
#include "support/mail_data.h"

#include <algorithm>
#include <cstdint>

namespace testing_support {

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  return RandomBytes(random, size);
}

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  // One draw per byte, so the caller's generator moves on by exactly `size` steps. Taking the low
  // bits directly avoids a distribution, whose results may differ between standard libraries.
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

std::string Base64(std::string_view bytes, std::size_t line_length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) |
              (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n input bytes give n + 1 characters, and padding fills the rest: for "M" the group is
      // 0x4D0000, its first two six-bit values are 19 and 16, and the result is "TQ==".
      encoded += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  std::string lines;
  lines.reserve(encoded.size() + encoded.size() / 64 + 2);
  // With npos the first step already passes the end, which leaves a single line. The length must
  // not be zero, or i would stay where it is.
  for (std::size_t i = 0; i < encoded.size(); i += line_length) {
    lines.append(encoded, i, line_length).append("\n");
  }
  return lines;
}

std::string MimeMessage(std::string_view subject, std::string_view text,
                        const std::vector<Attachment>& attachments) {
  const std::string boundary = "------------0123456789ABCDEF";
  std::string m = "From sender@example.com Mon Dec 21 09:15:00 2026\n";
  m += "From: Sender <sender@example.com>\n";
  m += "To: user@example.org\n";
  m += "Subject: " + std::string(subject) + "\n";
  m += "MIME-Version: 1.0\n";
  m += "Content-Type: multipart/mixed;\n boundary=\"" + boundary + "\"\n";
  m += "\nThis is a multi-part message in MIME format.\n";
  m += "--" + boundary + "\n";
  m += "Content-Type: text/plain; charset=\"iso-8859-1\"\n";
  m += "Content-Transfer-Encoding: 7bit\n\n";
  m += std::string(text) + "\n";
  for (const Attachment& a : attachments) {
    m += "--" + boundary + "\n";
    const bool is_text = a.content_type == "text/plain";
    m += "Content-Type: " + a.content_type + ";";
    m += a.name_on_next_line ? "\n name=\"" + a.name + "\"\n"
                             : " name=\"" + a.name + "\"\n";
    m += std::string("Content-Transfer-Encoding: ") +
         (is_text ? "7bit" : "base64") + "\n";
    m += "Content-Disposition: attachment;\n filename=\"" + a.name + "\"\n\n";
    m += is_text ? a.bytes : Base64(a.bytes);
    // Puts the boundary on a new line even when the text bytes lack a final LF; after base64,
    // which ends its own last line, it adds an empty line.
    m += "\n";
  }
  m += "--" + boundary + "--\n";
  return m;
}

std::string CrLf(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::string NestedForwards() {
  std::string message = "Subject: level 5\n\nThe innermost text.\n";
  // Wraps from the inside out, so level 0 ends up outermost. Each level has its own boundary, b4
  // to b0, so that an inner closing line does not end an outer part.
  for (int level = 4; level >= 0; --level) {
    const std::string b = "b" + std::to_string(level);
    message = "From: a@example.org\nSubject: level " + std::to_string(level) +
              "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
              "boundary=\"" +
              b + "\"\n\n--" + b + "\nContent-Type: text/plain\n\nText " +
              std::to_string(level) + ".\n--" + b +
              "\nContent-Type: message/rfc822\n\n" + message + "--" + b +
              "--\n";
  }
  return message;
}

std::string ControlFile(std::string_view name) {
  // "0AAAA1" gives "D.gatewayAAAA1"; an empty name makes substr throw.
  const std::string job = "D.gateway" + std::string(name.substr(1));
  return "U uucp gateway\nF " + job + "\nI " + job + "\nC rmail user\n";
}

}  // namespace testing_support
