// Spool intake: copies the incoming spool pairs into WorkPath and writes the
// message list "zfiles.txt" (one message name per line) from a listing of
// the work folder's data files. Nothing in OriginalPath changes.
#pragma once

#include "config/settings.h"
#include "context/run_context.h"

namespace scan {

void CollectSpoolFiles(context::RunContext& context,
                       const config::Settings& settings);

}  // namespace scan
