// How a text attachment is found in its message: by the name its header
// gives, read as the scan read it. The rebuild copies a "-text-" entry's
// lines from the first line that names it, and stops before the first line
// that names the message's next attachment.
#pragma once

#include <string>
#include <string_view>

#include "context/run_context.h"
#include "dos/charsets.h"
#include "scan/message_lines.h"

namespace rebuild {

// The marker the run log shows for an attachment name: "name=", a double
// quote, then `orig_name` (the trimmed OrigName).
std::string NameMarkerFor(std::string_view orig_name);

// Whether `line` (as read) names `orig_name` by the classic rule: some
// "name=" in it (any of them, "filename=" included, the key in any case)
// has a value that begins with `orig_name` once lower-cased. A quoted value
// is taken from right after its opening quote, so for quoted names this is
// the plain search for NameMarkerFor(orig_name) in the lower-cased line; an
// unquoted value runs to the first ";", blank or tab, or to the line's end,
// as the scan reads it. A value holding RFC 2047 encoded words is compared
// decoded, as the scan names it.
// Decoded names are compared as the scan writes them, in `page`.
bool NamesAttachment(std::string_view line, std::string_view orig_name,
                     dos::CodePage page = dos::CodePage::kCp437);

// The name the part header around the current line `line` of `lines` gives
// (read on by looking ahead, the lines left for the copy), as the scan reads
// it where the classic rule finds no "name=" on the line or the next: ""
// when the line holds no Content-Type field, the classic rule applies, or
// the part carries no named file.
std::string HeaderName(context::RunContext& context, scan::MessageLines& lines,
                       const std::string& line,
                       dos::CodePage page = dos::CodePage::kCp437);

}  // namespace rebuild
