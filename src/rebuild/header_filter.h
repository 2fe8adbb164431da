// The header-line filter: the lines of an incoming message's text part that
// belong to its MIME structure (content headers, boundary lines, the MIME
// preamble) are withdrawn from the new message. A withdrawn line is replaced
// in the buffer itself by a line holding one blank, so the message's later
// entries, which reuse the buffer, write a one-blank line in its place.
#pragma once

#include <string>
#include <string_view>

namespace rebuild {

// Lower-cases the letters A to Z only; every other byte stays as it is.
std::string LowerAscii(std::string_view text);

// Whether `line` is kept (KeepLine "yes"). When one of the markers occurs
// anywhere in the line's lower-cased form, the line is replaced by " " and
// false is returned; otherwise the line is left untouched.
bool FilterHeaderLine(std::string& line);

}  // namespace rebuild
