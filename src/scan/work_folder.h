// The work folder holds nothing the program made once a run has ended.
// Before the spool intake, what an interrupted run left of the run's own
// kinds goes: work copies of spool pairs ("0*.?"), the work files
// ("temp.txt", "mime.txt", ...), encoder outputs ("*.001"). At either exit
// the same kinds go again, with the decoded attachments the run named.
// Anything else in the folder (a file the program did not make) is never
// touched. Every removal is a logged "del" command; a folder that holds
// none of these gets no line at all.
#pragma once

#include <set>
#include <string>

#include "config/settings.h"
#include "context/run_context.h"
#include "scan/attachment_table.h"

namespace scan {

// Before the intake. Returns the names (upper case) of what the work folder
// holds then: files the program did not make. Throws the log's errors.
std::set<std::string> RemoveLeftovers(context::RunContext& context,
                                      const config::Settings& settings);

// At either exit of a run that reached the intake: the same kinds, and the
// decoded attachments of the table's entries, unless a file of that name
// was there before the run (`there_before`). Throws the log's errors.
void RemoveRunFiles(context::RunContext& context,
                    const config::Settings& settings,
                    const AttachmentTable& table,
                    const std::set<std::string>& there_before);

}  // namespace scan
