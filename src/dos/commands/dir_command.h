// The dir command: a DOS-style listing of the files matching DIR\PATTERN.
//
// Header, blank and summary lines begin with a blank or are empty; only a
// file's line begins with its name, in upper case, the base left-justified
// in eight columns, a blank, then the extension in three, then size, date
// and time (UTC):
//
//    Volume in drive C has no label
//    Directory of C:\WORK
//
//   0ABC     D        1234 09-28-26  2:05p
//           1 file(s)       1234 bytes
//
// Files are sorted by base name and then extension, ignoring case; host
// names that are not 8.3 names are not listed. No match: the listing without
// file lines, and "File not found" on the screen.
#pragma once

#include <string>
#include <vector>

#include "dos/commands/interpreter.h"

namespace dos {

void DirCommand(CommandContext& context, const std::vector<std::string>& args);

}  // namespace dos
