// Mail to test with, for the unit tests, the whole runs, the fuzz targets
// and the benchmarks alike: random payloads, base64, and multipart messages
// and control files as a mail gateway leaves them in the spool.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// `size` pseudo-random bytes (std::mt19937, so the same for the same size
// and seed everywhere).
std::string RandomBytes(std::size_t size, unsigned seed);
// The same, drawn from `random` (for tests that draw sizes from it too).
std::string RandomBytes(std::mt19937& random, std::size_t size);

// `text` with every LF made CR LF (how the program writes text, and the
// scan's copy of a message).
std::string CrLf(std::string_view text);

// Standard base64 in lines of `line_length` characters (std::string::npos:
// all on one line), each ended by "\n"; "" for no bytes.
std::string Base64(std::string_view bytes, std::size_t line_length = 76);

struct Attachment {
  std::string name;          // as written in the header
  std::string content_type;  // e.g. "application/pdf"
  std::string bytes;         // the attachment itself
  // The name parameter on a line of its own after the Content-Type line.
  bool name_on_next_line = false;
};

// A multipart/mixed message with LF line ends, as common mail clients write
// it: a mailbox's "From " line, headers, a text part of `text` (lines ended
// by "\n"), then each attachment base64-encoded (text/plain as 7bit text),
// the name on the Content-Type line or the line after it.
std::string MimeMessage(std::string_view subject, std::string_view text,
                        const std::vector<Attachment>& attachments);

// A control file as UUCP writes it for the spool message `name` (six
// characters, e.g. "0AAAA1"), LF ends.
std::string ControlFile(std::string_view name);

// A message that forwards a message that forwards one, five deep (each a
// nameless message/rfc822 part after a text part): its five forwards are
// named forward.eml, forward~1.eml, ... forwar~4.eml, and the decoder
// writes no fifth one inside four others, so the rebuild meets the fifth
// entry's missing encoded attachment.
std::string NestedForwards();

}  // namespace testing_support
