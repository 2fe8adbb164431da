/*
 * Supplies help and advice wording for a host where a DOS drive is a folder.
 */
#include "dos/host_words.h"

#include "dos/ascii_case.h"

namespace dos {

std::span<const char* const> DriveHelpLines() {
  // Static, because the returned span only points at the array.
  static const char* const kLines[] = {
      "  ATTXFER_DRIVE_X          host folder for DOS drive X: (any letter,",
      "                           upper case); unset, the folder x or X in",
      "                           the current folder",
  };
  return kLines;
}

std::span<const char* const> StatusHelpLines() { return {}; }

// 'C' gives "set ATTXFER_DRIVE_C or make the folder c".
std::string UnmappedDriveAdvice(char letter) {
  return std::string("set ATTXFER_DRIVE_") + letter + " or make the folder " +
         LowerAsciiChar(letter);
}

}  // namespace dos
