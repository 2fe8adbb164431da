// What the host sets up in the process itself before a run, once, from
// main(): on glibc the allocator's thresholds; on Windows the arguments in
// UTF-8, no error dialogs, and the ends of a process that fails inside
// itself.
#pragma once

namespace dos {

// The exit status of a Windows process that failed inside itself: an
// exception nobody caught (a C++ one, std::terminate, or the system's, such
// as an access violation) or abort(). Windows would end it with 3 (abort)
// or the exception's code, and 3 is the status of a run that met a host
// error, so a scheduled task could not tell a bug from a full disk. On
// Linux such a process ends by a signal, which no exit status shares.
inline constexpr int kFailedInsideStatus = 4;

// Sets the process up for a run. Call once, first thing in main(), with
// main's arguments: on Windows they are replaced by the same arguments in
// UTF-8 (the C runtime gives them in the ANSI code page, which cannot hold
// every name), kept for the life of the process.
void PrepareProcess(int& argc, char**& argv);

}  // namespace dos
