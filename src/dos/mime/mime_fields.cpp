#include "dos/mime/mime_fields.h"

#include "dos/ascii_case.h"
#include "dos/part_header.h"

#include <algorithm>

namespace dos::mime {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The field's name, lower case and trimmed, or "" when there is no colon.
std::string FieldName(std::string_view field) {
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return "";
  return LowerAsciiCopy(TrimBlanks(field.substr(0, colon)));
}

// The first word of the field's value, lower case: up to any of `stops`.
std::string FirstWord(std::string_view field, std::string_view stops) {
  std::string_view value = field.substr(field.find(':') + 1);
  value = TrimBlanks(value);
  return LowerAsciiCopy(value.substr(0, value.find_first_of(stops)));
}

// The boundary parameter as written: the first "boundary=" of the field,
// else its RFC 2231 form (boundary*=, boundary*0=, ...).
std::string Boundary(std::string_view field) {
  constexpr std::string_view kKey = "boundary=";
  const std::string lower = LowerAsciiCopy(field);
  const std::size_t at = lower.find(kKey);
  if (at != std::string::npos) {
    return std::string(ParameterValueAt(field.substr(at + kKey.size())));
  }
  const std::size_t colon = field.find(':');
  return FieldValue(field.substr(colon + 1)).Extended("boundary").value_or("");
}

}  // namespace

void HeaderBlock::AddLine(std::string_view line) {
  if (line.empty()) return;
  if (line[0] == ' ' || line[0] == '\t') {
    // A continuation with no field before it (its field lost) is dropped.
    if (!field_.empty() && field_.size() < kFieldLimit) {
      field_.append(line.substr(0, kFieldLimit - field_.size()));
    }
    return;
  }
  EndField();
  field_.assign(line.substr(0, kFieldLimit));
}

void HeaderBlock::EndField() {
  if (field_.empty()) return;
  const std::string field_name = FieldName(field_);
  if (field_name == "content-type" && !content_type_read_) {
    content_type_read_ = true;
    content_type = FirstWord(field_, "; \t(");
    if (content_type.starts_with("multipart/")) {
      boundary = Boundary(field_);
    }
  } else if (field_name == "content-transfer-encoding" && !transfer_encoding) {
    transfer_encoding = FirstWord(field_, "; \t(");
  }
  field_.clear();
}

}  // namespace dos::mime
