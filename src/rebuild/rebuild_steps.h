// Small helpers the rebuild's stages share: work-folder paths and the
// "log the command line, then run it" step.
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"
#include "context/run_context.h"

namespace rebuild {

// The DOS path of `name` in `folder`, joined by one backslash as every
// command and log line builds it.
inline std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '\\';
  path += name;
  return path;
}

// Writes the command line to the run log, then runs it.
inline void LogAndRun(context::RunContext& context, const std::string& line) {
  context.Log(line);
  context.Command(line);
}

// Runs a command line and writes it to the run log first, followed by
// `tail` (a few words on what it does).
inline void LogAndRun(context::RunContext& context, const std::string& line,
                      std::string_view tail) {
  context.Log(line + std::string(tail));
  context.Command(line);
}

}  // namespace rebuild
