// Spool intake: copies the incoming spool pairs into WorkPath and writes the
// message list "zfiles.txt" (one message name per line) from a listing of
// the work folder's data files. Nothing in OriginalPath changes.
#pragma once

#include "config/settings.h"
#include "run/run_context.h"

namespace scan {

void CollectSpoolFiles(run::RunContext& context,
                       const config::Settings& settings);

}  // namespace scan
