// The one object that holds a run: the shared context and each subsystem's
// own record. Run control builds it and hands the stages the parts they
// work on.
#pragma once

#include <set>
#include <string>

#include "config/settings.h"
#include "context/run_context.h"
#include "rebuild/rebuild.h"
#include "scan/attachment_table.h"
#include "scan/message_scan.h"

namespace run {

struct RunState {
  explicit RunState(context::RunContext& context) : context(context) {}

  context::RunContext& context;
  config::Settings settings;
  scan::ScanState scan;
  scan::AttachmentTable table;
  rebuild::RebuildState rebuild;
  // Whether the run has begun to work in WorkPath: from then on either
  // exit leaves nothing there that the run made.
  bool work_folder_in_use = false;
  // What the work folder held before the intake: files the program did not
  // make, which its clean-up never touches.
  std::set<std::string> work_files_before;
};

}  // namespace run
