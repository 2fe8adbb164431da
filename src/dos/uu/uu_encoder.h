// The UU encoder, run as "uuenview -u FILE -od DIR": writes DIR\BASE.001
// (BASE being FILE's name before its first dot) holding "begin 644 NAME",
// the data in standard uuencoding (45 bytes a line, a backquote for zero),
// a backquote line and "end", every line ended by CR LF. Streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/commands/interpreter.h"
#include "dos/storage/file_system.h"
#include "dos/storage/held_file_shortcuts.h"

namespace dos::uu {

// The name a "begin" line gives for a file named `name`: the name itself,
// except that every control character (bytes 0-31 and 127) becomes "_", and
// so does a leading "~", which sharutils' uudecode reads as a user's home
// folder ("~x.pdf" as user x.pdf's) and then refuses the whole block.
std::string BeginLineName(std::string_view name);

// The UU encoding as a transform: the "begin" line (with BeginLineName)
// before the first bytes, a line for every 45 bytes as they come, and at
// the end the short last line, the backquote line and "end" (see
// UuEncode).
// With LineEnd::kLf every line ends with LF alone: the bytes that
// dos2unix.com makes of the CR LF encoding, made at once.
enum class LineEnd { kCrLf, kLf };
class UuEncoder : public ByteTransform {
 public:
  explicit UuEncoder(std::string name, LineEnd end = LineEnd::kCrLf)
      : name_(std::move(name)),
        lf_(end == LineEnd::kLf),
        line_size_(lf_ ? 62 : 63) {}
  void Feed(std::string_view in, std::string& out) override;
  void Finish(std::string& out) override;

 private:
  void Begin(std::string& out);

  std::string name_;
  bool lf_;
  std::size_t line_size_;  // of a full line
  bool begun_ = false;
  unsigned char pending_[45];
  std::size_t pending_size_ = 0;
};

// Encodes all of `input` as a UU block named `name` into `output`:
// "begin 644 " and BeginLineName(name), one line per 45 bytes (a length
// character, then four characters per three bytes, the last group padded with
// zero bytes), a line holding a single backquote, and "end"; each line ends
// with CR LF. A zero value is written as a backquote, never as a blank, so no
// line carries trailing blanks that a mail path could strip. Memory does not
// grow with the input. Throws what the streams throw (57 read failure; 61, 57
// write failures); does not close `output`.
void UuEncode(ReadStream& input, std::string_view name, WriteStream& output);

// The "uuenview" command: uuenview -u FILE -od DIR. NAME is FILE's name as
// its folder holds it; the output DIR\BASE.001 is written under a temporary
// name in DIR and renamed into place, replacing a file whose name matches
// case-insensitively, so a half-written .001 never stands under its real
// name. A missing FILE, or words other than these, print a message through
// context.console.CommandMessage and write nothing. Other failures throw
// DosError for the interpreter to report (76 DIR missing, 75 DIR\BASE.001 is a
// folder, 57 reading FILE, 61, 70, 57 writing); the temporary file is
// removed then and an existing .001 is left as it was.
void EncoderCommand(CommandContext& context,
                    const std::vector<std::string>& args);

}  // namespace dos::uu
