// How a text attachment is found in its message: by the name parameter of
// its header lines. The rebuild copies a "-text-" entry's lines from the
// first line that names it, and stops before the first line that names the
// message's next attachment.
#pragma once

#include <string>
#include <string_view>

namespace rebuild {

// The marker the run log shows for an attachment name: "name=", a double
// quote, then `orig_name` (the trimmed OrigName).
std::string NameMarkerFor(std::string_view orig_name);

// Whether `lower_line` (a lower-cased message line) names `orig_name`: some
// "name=" in it (any of them, "filename=" included) has a value that begins
// with `orig_name`. A quoted value is taken from right after its opening
// quote, so for quoted names this is the plain search for
// NameMarkerFor(orig_name); an unquoted value runs to the first ";", blank
// or tab, or to the line's end, as the scan reads it.
bool NamesAttachment(std::string_view lower_line, std::string_view orig_name);

}  // namespace rebuild
