// What the program tells a person about DOS drives, which depends on the
// host: on Linux a drive is a folder (ATTXFER_DRIVE_X, or the folder x);
// on Windows it is the machine's own drive unless ATTXFER_DRIVE_X names a
// folder for it.
#pragma once

#include <span>
#include <string>

namespace dos {

// The lines of --help that explain ATTXFER_DRIVE_X, aligned with the rest
// of the help's environment section.
std::span<const char* const> DriveHelpLines();

// The lines of --help on exit statuses that only this host has (none on
// Linux), after those of status 3.
std::span<const char* const> StatusHelpLines();

// What to do about the DOS drive `letter` (upper case) that maps to no
// folder, for the end of an error message ("set ATTXFER_DRIVE_D or make the
// folder d").
std::string UnmappedDriveAdvice(char letter);

}  // namespace dos
