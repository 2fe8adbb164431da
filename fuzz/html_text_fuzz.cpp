// The HTML-to-text renderer on any bytes: it ends, and its lines hold no
// line end, no trailing blank, never two empty lines in a row nor an empty
// first or last one, and its output stays within a bound of its input (no
// markup multiplies text without limit). Each line written in the code
// pages keeps its ASCII. The same bytes as a message's text part (its
// lines): the readable text holds no line end and marks each header line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/charsets.h"
#include "dos/mime/html_text.h"
#include "dos/mime/text_part.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using fuzzing::Check;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = dos::mime::HtmlToText(html);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    bytes += line.size() + 1;
    Check(line.find_first_of("\r\n") == std::string::npos,
          "a line holds no line end", line);
    Check(line.empty() || line.back() != ' ', "no trailing blank", line);
    Check(!(line.empty() &&
            (i == 0 || i + 1 == lines.size() || lines[i - 1].empty())),
          "empty lines only between text, one at a time", line);
    for (dos::CodePage page : {dos::CodePage::kCp437, dos::CodePage::kCp850}) {
      const std::string shown = dos::Utf8ToCodePage(line, page);
      // Every ASCII byte of the line is in the code page's text, in order
      // (spellings only add ASCII around them).
      std::size_t at = 0;
      for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) continue;
        at = shown.find(c, at);
        if (at == std::string::npos) break;
        ++at;
      }
      Check(at != std::string::npos, "the code page keeps the line's ASCII",
            line);
    }
  }
  // A rule of 40 dashes for "<hr>" is the most any markup makes of its
  // bytes.
  Check(bytes <= 16 * size + 64, "the text stays within a bound of the input",
        std::string(html.substr(0, 200)));
  std::vector<std::string> part;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= html.size(); ++i) {
    if (i == html.size() || html[i] == '\n') {
      part.emplace_back(html.substr(start, i - start));
      start = i + 1;
    }
  }
  for (dos::CodePage page : {dos::CodePage::kCp437, dos::CodePage::kUtf8}) {
    const std::optional<dos::mime::ReadableText> readable =
        dos::mime::ReadableTextPart(part, page);
    if (!readable) continue;
    Check(readable->header_lines <= part.size() &&
              readable->mime_field.size() == readable->header_lines,
          "the header is lines of the text part", "");
    for (const std::string& line : readable->body) {
      Check(line.find('\n') == std::string::npos, "a body line holds no LF",
            line);
    }
  }
  return 0;
}
