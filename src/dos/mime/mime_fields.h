// The header block of one MIME part, as far as the decoder needs it: the
// type of the first Content-Type field (with its boundary parameter for a
// multipart), the first Content-Transfer-Encoding, and the attachment name
// the scan's rules gave the part. Fields are gathered line by line,
// continuation lines included, each capped at 64 KiB; parameter values are
// read as dos/part_header.h reads them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dos/short_name.h"

namespace dos::mime {

struct HeaderBlock {
  static constexpr std::size_t kFieldLimit = 64 * 1024;

  // Adds a line of the block: a new field, or the continuation (leading
  // blank or tab) of the one before.
  void AddLine(std::string_view line);
  // Reads the field gathered so far, if any.
  void EndField();

  bool at_input_start = false;  // the block began at the input's first line
  std::string content_type;     // "type/subtype" of the first, lower case
  std::string boundary;         // its boundary parameter, as written
  std::optional<std::string> transfer_encoding;  // lower case, bare token
  std::optional<ShortName> name;                 // the scan's name for the part

 private:
  std::string field_;
  bool content_type_read_ = false;
};

}  // namespace dos::mime
