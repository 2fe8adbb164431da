// The values the configuration stage sets once and no later stage changes:
// the three folders exactly as configured (a trailing backslash stays, so
// lines built from them show it doubled) and the notification address.
#pragma once

#include <string>

namespace config {

struct Settings {
  std::string OriginalPath;   // the incoming spool folder
  std::string WorkPath;       // the work folder
  std::string BackupPath;     // the backup folder
  std::string NotifyAddress;  // an accepted address, or "error"
  // The folder being probed; the error trap prints it for a missing folder.
  std::string TestPath;
};

}  // namespace config
