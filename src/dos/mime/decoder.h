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

// Decodes every attachment the scan would name from `input` into `target`:
// a whole message (LF or CR LF ends) or the scan's fragment of one (told by
// its first line, see decoder.cpp). Messages go to console.CommandMessage (one
// for each part in an encoding it does not know). Throws DosError only for
// failures of the input or the target.
void DecodeAttachments(ReadStream& input, DecodeTarget& target,
                       Console& console, CodePage page = CodePage::kCp437);

// The "uudeview" command: uudeview -i INPUT -p DIR. INPUT and DIR are DOS
// paths; both are checked before anything is written (DosError 53, 76 for
// the interpreter's message). A file is written under a temporary name in
// DIR and renamed over its short name when complete.
// Names are written in `page`, as the scan writes them. `not_decoded`, when
// given, ends up holding the short names this run wrote with the body as
// it stands (DecodeTarget::NotDecoded), and nothing else.
void DecoderCommand(CommandContext& context,
                    const std::vector<std::string>& args,
                    CodePage page = CodePage::kCp437,
                    std::vector<std::string>* not_decoded = nullptr);

}  // namespace dos::mime
