// The content transfer decodings on bytes, without I/O: base64,
// quoted-printable and uuencoded lines. Each decoder takes its input in
// pieces of any size and writes what it decodes into the caller's buffer
// (at most MaxOutput(piece size) bytes; a string-appending form is there for
// convenience), so a body streams through in bounded memory whatever its
// size or line length, without a byte copied twice. They are lenient the way
// broken mail needs: junk is skipped or kept, never an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos::mime {

// Base64: characters outside the alphabet (line breaks, blanks, junk) are
// skipped; the first "=" ends the data (what follows is ignored); a last
// group cut short by missing padding still gives its whole bytes.
class Base64Decoder {
 public:
  static constexpr std::size_t MaxOutput(std::size_t size) {
    return size / 4 * 3 + 5;
  }
  // Writes the bytes of `text` at `out`; returns the end of what it wrote.
  char* Feed(std::string_view text, char* out);
  // Flushes a last group of 2 or 3 characters (1 or 2 bytes).
  char* Finish(char* out);
  void Feed(std::string_view text, std::string& out);
  void Finish(std::string& out);
  bool ended() const { return ended_; }

 private:
  std::uint32_t bits_ = 0;  // the characters of the current group
  int count_ = 0;           // 0-3 characters held in bits_
  bool ended_ = false;
};

// Whether the decoders may use the widest vector instructions the
// processor has (they do by default). The narrower ones give the same
// bytes; tests turn the widest off to check them on the same machine.
void UseWideVectors(bool on);

// Quoted-printable, one line at a time: Feed the line's bytes (in pieces),
// then EndLine. "=XX" (upper- or lower-case hex) is the byte XX; an "=" at
// the line's end is a soft break; any other "=" sequence is kept as it
// stands; blanks and tabs at a line's end are transport padding and
// dropped (a run of more than 64 KiB of them is kept, so memory stays
// bounded).
class QuotedPrintableDecoder {
 public:
  std::size_t MaxOutput(std::size_t size) const {
    return size + blanks_.size() + kSlack;
  }
  char* Feed(std::string_view piece, char* out);
  // Ends the line (writing at most 2 bytes); `soft` tells whether it ended
  // with a soft break (no line break is to be written for it).
  char* EndLine(char* out, bool& soft);
  void Feed(std::string_view piece, std::string& out);
  bool EndLine(std::string& out);  // returns `soft`

 private:
  // Room for an "=" sequence left by the last piece and for block copies
  // past the last byte.
  static constexpr std::size_t kSlack = 2 + 16;
  enum class State { kText, kEquals, kEqualsBlank, kEqualsHex };
  char* FlushBlanks(char* o);

  State state_ = State::kText;
  char hex_ = 0;        // the first digit after "=" in kEqualsHex
  std::string blanks_;  // blanks and tabs not yet known to be inside the line
};

// Whether `line` opens a uuencoded block: "begin", a blank, octal digits, a
// blank and a name.
bool IsUuBeginLine(std::string_view line);
// Whether `line` closes one: "end", maybe followed by blanks.
bool IsUuEndLine(std::string_view line);
// Appends the bytes of one uuencoded data line (its first character gives
// the count; characters missing at the end, as when a mailer dropped
// trailing blanks, count as zero).
void DecodeUuLine(std::string_view line, std::string& out);
// A uuencoded line never holds more than this many useful characters.
inline constexpr std::size_t kUuLineMax = 1 + 84;

}  // namespace dos::mime
