// The message rebuild: for every entry of the AttachmentTable, one new
// message (its text part without MIME headers, a footer naming the
// attachment, the attachment UU-encoded or as its own text lines) with a
// control file of its own under a new sequence-code name, delivered into the
// spool; the original pair goes to BackupPath and leaves the spool after its
// message's last entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "run/run_context.h"
#include "scan/attachment_table.h"

namespace rebuild {

// The rebuild's run-wide values (named as the run log and docs name them).
struct RebuildState {
  std::vector<std::string> TextBuffer;    // the text part, grows as needed
  std::vector<std::string> ControlLines;  // the control file, grows as needed
  std::int16_t SeqHigh = 0;
  std::int16_t SeqLow = 0;
  std::string SequenceCode;
  std::string OldMessageName;
  std::string AttachmentBaseName;
  std::string AttachmentFileName;
  std::string NameMarker;
  std::string NextNameMarker;
  // Further bookkeeping of the rebuild is free to add fields here.
};

// Builds the new message of entry context.CurrentEntry into WorkPath
// ("temp.txt" and the new control file). Failures throw dos::DosError for
// the error trap.
void ProcessAttachment(run::RunContext& context,
                       const config::Settings& settings,
                       scan::AttachmentTable& table, RebuildState& state);

// Delivers entry context.CurrentEntry: the new pair into OriginalPath, the
// old pair into BackupPath, the work files removed. Runs after
// ProcessAttachment and after the error trap's two recoveries.
void Delivery(run::RunContext& context, const config::Settings& settings,
              const scan::AttachmentTable& table, RebuildState& state);

// The error trap's branch for a missing control file (error 53 while
// CurrentFile equals MessageName): its screen and log lines, and what the
// rebuild must remember so that Delivery and the message's later entries
// handle the message as not rebuilt. The trap then calls Delivery.
void MissingControlFile(run::RunContext& context,
                        const config::Settings& settings,
                        scan::AttachmentTable& table, RebuildState& state);

// The error trap's branch for a missing encoded attachment (error 53 while
// CurrentFile equals AttachmentBaseName): the screen and log lines, the note
// in "temp.txt", Status "error", the rewritten control file. The trap then
// calls Delivery.
void MissingEncodedAttachment(run::RunContext& context,
                              const config::Settings& settings,
                              scan::AttachmentTable& table,
                              RebuildState& state);

}  // namespace rebuild
