/*
 * Holds the Windows wording of some user-facing texts: help lines, and advice that puts the drive
 * letter into the variable's name. The line arrays are static because the returned spans only
 * point at them.
 */
#include "dos/host_words.h"

namespace dos {

std::span<const char* const> DriveHelpLines() {
  static const char* const kLines[] = {
      "  ATTXFER_DRIVE_X          folder that stands for DOS drive X: (any",
      "                           letter, upper case); unset, the Windows",
      "                           drive X: itself",
  };
  return kLines;
}

std::span<const char* const> StatusHelpLines() {
  static const char* const kLines[] = {
      "  4  the program failed inside itself (an error it did not expect);",
      "     the run log shows how far it got",
  };
  return kLines;
}

std::string UnmappedDriveAdvice(char letter) {
  return std::string("this machine has no drive ") + letter +
         ": (set ATTXFER_DRIVE_" + letter + " to a folder for it)";
}

}  // namespace dos
