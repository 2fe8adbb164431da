// HTML as a plain-text reader sees it: what a mail's text/html body says,
// for a message that has no plain-text alternative. Tags are taken out,
// character references decoded, block elements (paragraphs, headings, list
// items, table rows, <br>) end lines, a link keeps its text and its address
// ("text <https://...>"), an image its alt text ("[logo]"), and what a
// reader never sees (scripts, styles, the title, comments) is left out.
// Broken HTML (unclosed tags, stray "<" and "&", tags cut at the end) gives
// text all the same: the renderer never fails, takes time in proportion to
// its input and holds no more than its output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::mime {

// The text of `html`, in lines without line ends. Character references
// become UTF-8; every other byte is kept as it stands (a body in a charset
// is turned into UTF-8 before it is rendered). Runs of blanks and line
// breaks are one blank outside <pre>; lines carry no trailing blanks, and
// empty lines never come two in a row nor first or last.
std::vector<std::string> HtmlToText(std::string_view html);

}  // namespace dos::mime
