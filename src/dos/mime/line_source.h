// The decoder's view of its input: lines, each a bounded head followed, for
// a line longer than the head, by the rest in pieces. Matching (markers,
// header fields, boundaries) looks at the head only, while body bytes
// stream through, so neither a megabyte line nor a 100 MiB one makes memory
// grow.
//
// A line ends at a line feed, a carriage return and line feed, or a lone
// carriage return: a lone carriage return ends a line for the message scan
// too (it reads up to a carriage return), so both see the same lines (but
// for a CR LF of a data file converted back after the scan, see
// DecoderInput).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "dos/line_head.h"
#include "dos/storage/file_system.h"

namespace dos::mime {

enum class LineEnd { kNone, kLf, kCrLf, kCr };

// The bytes of a line end ("" for kNone).
std::string_view LineEndBytes(LineEnd end);

class LineSource {
 public:
  static constexpr std::size_t kHeadLimit = kLineHead;

  explicit LineSource(ReadStream& input);
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // Moves to the next line (skipping what is left of the current one);
  // false at the end of the input. Throws the input's DosError.
  bool Next();

  // The first kHeadLimit bytes of the line, without its end. Valid until the
  // next call of Next or Rest.
  std::string_view head() const { return head_; }
  // Whether bytes beyond the head remain (the line is longer than the head).
  bool long_line() const { return in_rest_; }
  // Whether the head may hold ": " (false: it holds none, so no marker).
  bool colon() const { return colon_; }

  // Hands the rest of a long line to `piece(std::string_view)`, in pieces of
  // at most the buffer's size; afterwards end() is known.
  template <typename Piece>
  void Rest(Piece&& piece) {
    while (in_rest_) {
      const std::string_view bytes = NextRestPiece();
      if (!bytes.empty()) piece(bytes);
    }
  }

  // How the line ended; known once nothing of the line is left to read.
  LineEnd end() const { return end_; }

  // Skips what is left of the line, as Next would first: afterwards end()
  // is known.
  void SkipRest() {
    while (in_rest_) NextRestPiece();
  }

  // Lines that are plain body text to every matcher: no ':' anywhere in
  // them (so no marker, no header field, no "name=" after a marker), and
  // not beginning with a blank, a tab or a '-' (no continuation line, no
  // boundary). An encoded body is such lines almost entirely.
  struct PlainLines {
    std::string_view bytes;  // the lines, each with its end
    std::size_t count = 0;
  };
  // Moves over the plain lines that stand whole in the buffer from the
  // next line on, none longer than kHeadLimit (skipping what is left of
  // the current line first), as that many calls of Next would: afterwards
  // the last of them is the current line (head() and end()). Stops at the
  // first line that is not plain, or that the buffer does not hold to its
  // end; count 0 when the next line is such a line. `bytes` is valid until
  // the next call of Next, Rest or TakePlainLines.
  PlainLines TakePlainLines();

 private:
  bool Fill();
  // Consumes the terminator at pos_ (a '\n' or '\r') into end_.
  void TakeLineEnd();
  std::string_view NextRestPiece();

  ReadStream& input_;
  // Never cleared: only the bytes Fill() read are looked at, and a decoder
  // run per message need not write a quarter of a megabyte first.
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool at_end_ = false;
  std::string head_copy_;  // the head when it spans refills
  std::string_view head_;
  bool in_rest_ = false;
  bool colon_ = false;
  bool end_pending_ = false;  // a rest piece ended at a CR not yet taken
  LineEnd end_ = LineEnd::kNone;
};

}  // namespace dos::mime
