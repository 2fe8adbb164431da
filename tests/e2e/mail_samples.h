// Small hand-written MIME messages for whole runs, as common mail clients
// write them (the name on the Content-Type line or the line after it).
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct Attachment {
  std::string name;          // as written in the header
  std::string content_type;  // e.g. "application/pdf"
  std::string bytes;         // the attachment itself
  bool name_on_next_line = false;
};

// Standard base64 with 76-character lines ended by "\n".
std::string Base64(const std::string& bytes);

// A multipart/mixed message with LF line ends: headers, a text part of
// `text` (lines ended by "\n"), then each attachment base64-encoded (or, for
// text/plain, as 7bit text).
std::string MimeMessage(const std::string& subject, const std::string& text,
                        const std::vector<Attachment>& attachments);

// A control file as UUCP writes it, LF ends.
std::string ControlFile(const std::string& name);

// Deterministic pseudo-random bytes.
std::string RandomBytes(std::size_t size, unsigned seed);

// The UU blocks ("begin" to "end") found in a rebuilt message, decoded by
// sharutils' uudecode, in order.
std::vector<std::string> DecodedBlocks(const std::string& message);

}  // namespace e2e
