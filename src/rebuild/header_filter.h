// The header-line filter: the lines of an incoming message's text part that
// belong to its MIME structure (content headers, boundary lines, the MIME
// preamble) are withdrawn from the new message. A withdrawn line is replaced
// in the buffer itself by a line holding one blank, so the message's later
// entries, which reuse the buffer, write a one-blank line in its place.
#pragma once

#include <string>

namespace rebuild {

// Whether `line` goes into the new message. When one of the markers occurs
// anywhere in the line's lower-cased form, the line is replaced by " " and
// false is returned; otherwise the line is left untouched.
bool FilterHeaderLine(std::string& line);

}  // namespace rebuild
