// The MIME decoder, run as "uudeview -i INPUT -p DIR". For every attachment
// of INPUT that the message scan can name, it writes the decoded bytes into
// DIR under exactly the short name the scan derives for it (short_name.h),
// and nothing else. It works on a whole message and on the scan's fragment
// (no top-level headers), streams (memory does not grow with an attachment's
// size), and never crashes or hangs on broken mail: it decodes what it can.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/charsets.h"
#include "dos/commands/interpreter.h"
#include "dos/console.h"
#include "dos/storage/file_system.h"

namespace dos::mime {

// Where decoded attachments go: the folder DIR, addressed by short name.
// A short name is ShortName::FileName() of a name the short-name functions
// gave ("report.pdf", or "readme." when the extension is empty); each is
// created at most once per input.
class DecodeTarget {
 public:
  virtual ~DecodeTarget() = default;
  // A new (or emptied) file of that short name in DIR. The file is complete
  // once the stream is closed; a stream destroyed unclosed (the decoder
  // failed) may leave the name as it was. nullptr: the target has made the
  // file without its bytes (it makes them itself when they are read), and
  // the part is walked but not decoded.
  virtual std::unique_ptr<WriteStream> Create(
      const std::string& short_name) = 0;
  // Removes a file of that short name in DIR if there is one.
  virtual void Remove(const std::string& short_name) = 0;
  // The part of that short name is in a transfer encoding the decoder does
  // not know: the file Create makes next holds its body as it stands.
  virtual void NotDecoded(const std::string& /*short_name*/) {}
};

// What the decoder's input is. kMessage: a whole message as it arrived (LF
// or CR LF ends), or the scan's fragment of one (told by its first line, see
// decoder.cpp); the scan read either line for line as the decoder does.
// kDataFile: a message's data file as the rebuild decodes it, converted
// back to LF ends after the scan read it, so that each CR LF in it was
// CR CR LF for the scan: a line and then an empty line.
enum class DecoderInput { kMessage, kDataFile };

// Decodes every attachment the scan would name from `input` into `target`.
// Messages go to console.CommandMessage (one for each part in an encoding
// it does not know). Throws DosError only for failures of the input or the
// target.
void DecodeAttachments(ReadStream& input, DecodeTarget& target,
                       Console& console, CodePage page = CodePage::kCp437,
                       DecoderInput form = DecoderInput::kMessage);

// The "uudeview" command: uudeview -i INPUT -p DIR. INPUT and DIR are DOS
// paths; both are checked before anything is written (DosError 53, 76 for
// the interpreter's message). An INPUT named as a spool pair's data file
// (0*.D) is one the scan converted back (DecoderInput::kDataFile): the run
// decodes no other file of such a name, and mail cannot name one. A file is
// written under a temporary name in DIR and renamed over its short name
// when complete.
// Names are written in `page`, as the scan writes them. `not_decoded`, when
// given, ends up holding the short names this run wrote with the body as
// it stands (DecodeTarget::NotDecoded), and nothing else.
void DecoderCommand(CommandContext& context,
                    const std::vector<std::string>& args,
                    CodePage page = CodePage::kCp437,
                    std::vector<std::string>* not_decoded = nullptr);

}  // namespace dos::mime
