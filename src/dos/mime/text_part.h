// What a reader should see of a message's text part (its lines before the
// first attachment): its own header, then its text. Where that part is one
// plain-text body as it stands (7bit or 8bit text/plain, or mail without
// MIME), the rebuild keeps the classic text, its header-line filter over
// every line. Where it holds more (an HTML alternative, inline parts, a body
// in quoted-printable or base64, an HTML body alone), the text is the plain
// body decoded: the text/plain alternative, else the HTML rendered as text;
// every such body in the reader's code page. No boundary line, no part
// header, no encoded data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dos/charsets.h"

namespace dos::mime {

struct ReadableText {
  // The message's own header: lines [0, header_lines) of the text part.
  std::size_t header_lines = 0;
  // Which of those belong to MIME fields (Content-*, MIME-Version, with
  // their continuation lines): left out.
  std::vector<bool> mime_field;
  // The text, decoded, in the code page, one line each.
  std::vector<std::string> body;
};

// The readable text of `lines` (a text part as read, without line ends);
// nullopt where the classic text applies (see above). The parts are walked
// as far as the lines go (a text part ends before an attachment, often
// inside an open multipart); at most 32 multiparts deep.
std::optional<ReadableText> ReadableTextPart(
    const std::vector<std::string>& lines, CodePage page);

}  // namespace dos::mime
