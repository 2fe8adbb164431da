// The promise a run keeps whatever fails under it: no mail is lost. Every
// message that was in the spool is afterwards either still there byte for
// byte (data and control file), or rebuilt (new pairs in the spool whose UU
// blocks give back each of its attachments) with its original pair in the
// backup folder byte for byte. Also here: a message of mail_data.h as a
// spool holds it, and a UU decoder to read the rebuilt ones.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/mail_data.h"
#include "support/memory_file_system.h"

namespace testing_support {

// One message as it arrived in the spool.
struct SpoolMessage {
  std::string name;                      // six characters, e.g. "0AAA01"
  std::string data;                      // the .d file
  std::string control;                   // the .x file
  std::vector<std::string> attachments;  // what each attachment decodes to
  // The text part (LF ends) that every rebuilt message of it carries.
  std::string text;
};

// A MimeMessage of `attachments` with its control file, as a SpoolMessage.
SpoolMessage MessageWith(std::string name, std::string_view subject,
                         const std::vector<Attachment>& attachments);

// The payload of every complete "begin" ... "end" UU block in `text`
// (LF or CR LF ends), in order.
std::vector<std::string> UuDecodeBlocks(std::string_view text);

// A run's folders in `fs` as the whole runs in memory use them: an
// attxfer.cfg naming C:\SPOOL, C:\WORK and C:\BACKUP (drive C: being the
// folder "c"), the three folders, and each message's pair in the spool.
void PutStandardSpool(MemoryFileSystem& fs,
                      const std::vector<SpoolMessage>& spool);

// The files of one folder (not below it), by upper-cased name, as DOS sees
// them.
std::map<std::string, std::string> FolderByName(const MemoryFileSystem& fs,
                                                const std::string& dir);

// The line a rebuilt message carries in place of an encoded attachment that
// was missing.
inline constexpr std::string_view kMissingAttachmentNote =
    "There was no MIME encoded file attached to this message.";

struct PromiseOptions {
  // Spool files the test itself removed ("0AAA02.X", upper case): a message
  // whose data file is gone is not looked for; one whose control file is
  // gone must still have its data file in the spool.
  std::set<std::string> gone;
  // Whether a rebuilt message's note on a missing encoded attachment stands
  // for the attachment (the run's recovery when the encoder's or decoder's
  // output is missing; the original is then kept in the backup folder).
  bool note_accounts_for_attachment = false;
};

// Where the promise is broken, one line each; empty when it holds. Also
// counts as broken: a file in the spool that is no spool file, a rebuilt
// data file without its control file (or the reverse), a UU block with a
// "begin" line and no "end" (a half-written message), or a rebuilt message
// without its original's text part.
std::vector<std::string> BrokenPromises(
    const std::map<std::string, std::string>& spool,
    const std::map<std::string, std::string>& backup,
    const std::vector<SpoolMessage>& originals,
    const PromiseOptions& options = {});

// Where an attachment of `originals` reached the spool other than exactly
// once, one line each: counted over the UU blocks of every rebuilt data
// file in `spool` (by upper-cased name, as FolderByName gives it). For a
// message still in the spool as it arrived, none of its attachments may be
// there; for one that left it, each exactly once.
std::vector<std::string> NotDeliveredOnce(
    const std::map<std::string, std::string>& spool,
    const std::vector<SpoolMessage>& originals);

}  // namespace testing_support
