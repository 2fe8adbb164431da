// Writes one attachment's body, decoded by its transfer encoding, into an
// open file, a line at a time, with the line rules the system relies on:
// text is written with CR LF line ends whatever the input had (so the
// decoder gives the same bytes on the scan's CR LF fragment and on the LF
// data file), the line break right before a boundary belongs to the
// boundary, and at the end of the input a body keeps its last line break.
// Output is gathered in a bounded buffer and written in large pieces.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "dos/mime/line_source.h"
#include "dos/mime/transfer_decoders.h"
#include "dos/storage/file_system.h"

namespace dos::mime {

enum class Encoding {
  kText,    // 7bit, 8bit or none; a uuencoded block in it is decoded
  kLines,   // text copied line by line (a forwarded message)
  kBinary,  // bytes as they stand
  kBase64,
  kQuotedPrintable,
  kUuencode,  // x-uuencode, x-uue, uuencode
  kUnknown,   // anything else: not decoded
};

// The encoding a Content-Transfer-Encoding value names (`lower_value`
// lower-cased, blanks and comments already cut off); "" is kText.
Encoding EncodingNamed(std::string_view lower_value);

class BodyWriter {
 public:
  // `encoding` must not be kUnknown. With `sniff_base64`, a kText body whose
  // first non-empty line looks like base64 is decoded as base64 (for a part
  // whose header may have lost its Content-Transfer-Encoding line).
  BodyWriter(Encoding encoding, std::unique_ptr<WriteStream> file,
             bool sniff_base64);

  // One line of the body: its head, then (for a long line) the rest in
  // pieces, then its end. Throw the file's DosError.
  void BeginLine(std::string_view head);
  void More(std::string_view piece);
  void EndLine(LineEnd end);

  // Whether whole lines may be given at once (TakeLines): their line ends
  // make no difference to the output (base64).
  bool TakesLines() const { return mode_ == Mode::kBase64; }
  // Whole lines, each with its end, as BeginLine and EndLine of each would
  // write them. Only when TakesLines().
  void TakeLines(std::string_view lines) { Decode(lines); }

  // Ends the body: at a boundary (`at_end_of_input` false) the last line
  // break is dropped, at the end of the input it is kept. Flushes and
  // closes the file; throws its DosError.
  void Finish(bool at_end_of_input);

 private:
  enum class Mode {
    kUndecided,  // kText before its first non-empty line
    kText,
    kBinary,
    kBase64,
    kQuotedPrintable,
    kUuSeek,  // before the "begin" line
    kUuData,
    kUuDone,
  };

  // Room for `size` more bytes at the end of the buffer (written out first
  // when it would pass kCapacity, grown when smaller); `size` must not
  // exceed kCapacity.
  char* Room(std::size_t size);
  // The output now ends at `end`, inside the room Room gave. A call of its
  // own, so the buffer's place is read after Room, which may move it.
  void EndsAt(const char* end);
  void Emit(std::string_view bytes);
  void EmitBreaks(std::size_t count);
  void Decode(std::string_view bytes);
  void FlushBuffer();

  Mode mode_;
  bool sniff_base64_;
  std::unique_ptr<WriteStream> file_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes, used_ of them output
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool pending_break_ = false;  // text, quoted-printable: a CR LF is due
  LineEnd pending_end_ = LineEnd::kNone;  // binary: the last line's end
  std::size_t empty_lines_ = 0;           // kUndecided
  bool skip_line_ = false;                // the current line is a "begin" line
  std::string uu_line_;
  std::string uu_decoded_;
  Base64Decoder base64_;
  QuotedPrintableDecoder quoted_printable_;
};

}  // namespace dos::mime
