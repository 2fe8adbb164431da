#include "dos/mime/text_part.h"

#include <string_view>
#include <utility>

#include "dos/ascii_case.h"
#include "dos/mime/attachment_markers.h"
#include "dos/mime/html_text.h"
#include "dos/mime/naming_steps.h"
#include "dos/mime/transfer_decoders.h"
#include "dos/part_header.h"

namespace dos::mime {

namespace {

constexpr int kMaxDepth = 32;

using Lines = std::vector<std::string>;

// A part that holds no other parts: its header and the lines of its body,
// [begin, end).
struct Leaf {
  PartHeader header;
  std::size_t begin;
  std::size_t end;
};

// Whether `line` is a delimiter of `boundary` ("--" boundary, trailing
// blanks allowed), and whether it closes the multipart.
bool IsDelimiter(std::string_view line, std::string_view boundary,
                 bool& closing) {
  if (line.size() < 2 + boundary.size() || !line.starts_with("--") ||
      line.substr(2, boundary.size()) != boundary) {
    return false;
  }
  std::string_view rest = line.substr(2 + boundary.size());
  closing = rest.starts_with("--");
  if (closing) rest.remove_prefix(2);
  return rest.find_first_not_of(" \t") == std::string_view::npos;
}

class Walker {
 public:
  explicit Walker(const Lines& lines) : lines_(lines) {}

  // The part whose header begins at `begin`.
  void Entity(std::size_t begin, std::size_t end, int depth) {
    const std::size_t header_end = HeaderEnd(begin, end);
    const PartHeader header = HeaderOf(begin, header_end);
    Walk(header, header_end < end ? header_end + 1 : end, end, depth);
  }

  // The body [body, end) of a part with `header`.
  void Walk(const PartHeader& header, std::size_t body, std::size_t end,
            int depth) {
    const std::string& type = header.content_type();
    if (!type.starts_with("multipart/")) {
      leaves_.push_back(Leaf{header, body, end});
      return;
    }
    const std::optional<std::string> boundary =
        header.TypeParameter("boundary");
    if (depth >= kMaxDepth || !boundary || boundary->empty()) return;
    std::vector<std::pair<std::size_t, std::size_t>> children;
    // The preamble, before the first delimiter, is no part.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t start = kNone;
    for (std::size_t i = body; i < end; ++i) {
      bool closing = false;
      if (!IsDelimiter(lines_[i], *boundary, closing)) continue;
      if (start != kNone) children.emplace_back(start, i);
      start = closing ? kNone : i + 1;
      if (closing) break;
    }
    if (start != kNone) children.emplace_back(start, end);
    if (type == "multipart/alternative" && children.size() > 1) {
      alternatives_ = true;
    }
    if (type != "multipart/alternative") {
      for (const auto& [from, to] : children) Entity(from, to, depth + 1);
      return;
    }
    // Of the alternatives the reader gets the plain text; without one,
    // what holds parts of its own (an HTML body with its images), else
    // the HTML.
    std::optional<std::size_t> plain, nested, html;
    for (std::size_t n = 0; n < children.size(); ++n) {
      const auto [from, to] = children[n];
      const PartHeader child = HeaderOf(from, HeaderEnd(from, to));
      const std::string& child_type = child.content_type();
      if ((child_type.empty() || child_type == "text/plain") && !plain) {
        plain = n;
      } else if (child_type.starts_with("multipart/") && !nested) {
        nested = n;
      } else if (child_type == "text/html" && !html) {
        html = n;
      }
    }
    const std::optional<std::size_t> chosen =
        plain ? plain : (nested ? nested : html);
    if (chosen) {
      Entity(children[*chosen].first, children[*chosen].second, depth + 1);
    }
  }

  std::size_t HeaderEnd(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
      if (lines_[i].empty()) return i;
    }
    return end;
  }

  PartHeader HeaderOf(std::size_t begin, std::size_t end) const {
    return PartHeader(
        std::vector<std::string_view>(lines_.begin() + static_cast<long>(begin),
                                      lines_.begin() + static_cast<long>(end)));
  }

  const std::vector<Leaf>& leaves() const { return leaves_; }
  // Whether a multipart/alternative offered more than one body.
  bool alternatives() const { return alternatives_; }

 private:
  const Lines& lines_;
  std::vector<Leaf> leaves_;
  bool alternatives_ = false;
};

bool HasContent(const Lines& lines, const Leaf& leaf) {
  for (std::size_t i = leaf.begin; i < leaf.end; ++i) {
    if (lines[i].find_first_not_of(" \t") != std::string::npos) return true;
  }
  return false;
}

bool IsPlain(const PartHeader& header) {
  return header.content_type().empty() || header.content_type() == "text/plain";
}

// A body the reader reads as the message's text: plain text or HTML, not
// an attachment by its disposition or its name.
bool IsText(const PartHeader& header) {
  return (IsPlain(header) || header.content_type() == "text/html") &&
         header.disposition() != "attachment" && !header.FileName();
}

// Whether a body in this transfer encoding reads as it stands.
bool StandsAsItIs(std::string_view encoding) {
  return IsLineEncoding(encoding) || encoding == "binary";
}

// The body's bytes, its transfer encoding undone; lines joined by LF.
std::string BodyBytes(const Lines& lines, const Leaf& leaf) {
  std::string out;
  const std::string& encoding = leaf.header.transfer_encoding();
  if (encoding == "base64") {
    Base64Decoder decoder;
    for (std::size_t i = leaf.begin; i < leaf.end; ++i) {
      decoder.Feed(lines[i], out);
    }
    decoder.Finish(out);
    return out;
  }
  if (encoding == "quoted-printable") {
    QuotedPrintableDecoder decoder;
    for (std::size_t i = leaf.begin; i < leaf.end; ++i) {
      decoder.Feed(lines[i], out);
      const bool soft = decoder.EndLine(out);
      // The line break before the part's end belongs to the boundary.
      if (!soft && i + 1 < leaf.end) out += '\n';
    }
    return out;
  }
  for (std::size_t i = leaf.begin; i < leaf.end; ++i) {
    out += lines[i];
    if (i + 1 < leaf.end) out += '\n';
  }
  return out;
}

// Text split into lines at LF, CR LF or a lone CR.
Lines SplitLines(std::string_view text) {
  Lines out;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(c);
  }
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

// Text that holds UTF-8 where it can, in the code page: bytes that are no
// UTF-8 (nothing declared their charset) stay.
std::string ShownInCodePage(const std::string& text, CodePage page) {
  return IsValidUtf8(text) ? Utf8ToCodePage(text, page) : text;
}

// A text body's lines as the reader sees them, in the code page.
Lines TextOf(const Lines& lines, const Leaf& leaf, CodePage page) {
  const std::string bytes = BodyBytes(lines, leaf);
  const std::string charset = leaf.header.TypeParameter("charset").value_or("");
  Lines text;
  if (leaf.header.content_type() == "text/html") {
    const std::optional<std::string> utf8 =
        charset.empty() ? std::nullopt : ToUtf8(charset, bytes);
    for (std::string& line : HtmlToText(utf8 ? *utf8 : bytes)) {
      text.push_back(utf8 ? Utf8ToCodePage(line, page)
                          : ShownInCodePage(line, page));
    }
  } else {
    text = SplitLines(CharsetToCodePage(charset, bytes, page));
  }
  while (!text.empty() &&
         text.back().find_first_not_of(" \t") == std::string::npos) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::optional<ReadableText> ReadableTextPart(const Lines& lines,
                                             CodePage page) {
  Walker walker(lines);
  const std::size_t header_end = walker.HeaderEnd(0, lines.size());
  if (header_end == lines.size()) return std::nullopt;
  bool declares_mime = false;
  for (std::size_t i = 0; i < header_end; ++i) {
    if (DeclaresMime(lines[i])) declares_mime = true;
  }
  if (!declares_mime) return std::nullopt;
  const PartHeader header = walker.HeaderOf(0, header_end);
  const std::string& type = header.content_type();
  if (!type.starts_with("multipart/") && !IsText(header)) {
    return std::nullopt;  // the message is its own attachment
  }
  walker.Walk(header, header_end + 1, lines.size(), 0);

  std::vector<const Leaf*> with_content;
  for (const Leaf& leaf : walker.leaves()) {
    if (HasContent(lines, leaf)) with_content.push_back(&leaf);
  }
  if (with_content.empty()) return std::nullopt;
  if (with_content.size() == 1 && !walker.alternatives() &&
      IsPlain(with_content[0]->header) && IsText(with_content[0]->header) &&
      StandsAsItIs(with_content[0]->header.transfer_encoding())) {
    return std::nullopt;  // the classic case: one plain body as it stands
  }

  ReadableText readable;
  readable.header_lines = header_end;
  bool mime = false;
  for (std::size_t i = 0; i < header_end; ++i) {
    const std::string& line = lines[i];
    if (line.empty() || (line[0] != ' ' && line[0] != '\t')) {
      mime = StartsWithIgnoreCase(line, "content-") ||
             StartsWithIgnoreCase(line, "mime-version:");
    }
    readable.mime_field.push_back(mime);
  }
  for (const Leaf* leaf : with_content) {
    if (!IsText(leaf->header)) continue;
    Lines text = TextOf(lines, *leaf, page);
    if (text.empty()) continue;
    if (!readable.body.empty()) readable.body.emplace_back();
    for (std::string& line : text) readable.body.push_back(std::move(line));
  }
  return readable;
}

}  // namespace dos::mime
