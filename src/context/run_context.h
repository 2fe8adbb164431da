// What every stage of a run works with: the platform (paths, channels, the
// command interpreter, the console), the run log, and the few run-wide values
// that more than one subsystem reads or writes. Each subsystem keeps the rest
// of its state in a record of its own (config::Settings, scan::ScanState and
// the AttachmentTable, rebuild::RebuildState); run control owns one of each
// in its RunState and hands them to the stages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/channels.h"
#include "dos/commands/interpreter.h"
#include "dos/console.h"
#include "dos/dos_paths.h"

namespace context {

// Thrown by a stage to end the run through ErrorExit after it has written
// its own lines (the configuration stage's invalid-item exits).
struct ErrorExitSignal {};

// The run log is always on this channel.
inline constexpr int kLogChannel = 9;

// A number as the log and the screen write it: a sign position (blank or
// "-"), the digits, one trailing blank. Format(3) is " 3 ", Format(-1) "-1 ".
std::string Num(int value);

// The identification line: names the program and its version. It stands in
// the log, the banner and the footer of every rebuilt message.
// The program's version, set once as the CMake project version.
const char* Version();

std::string IdentificationLine();

struct RunContext {
  RunContext(dos::DosPaths& paths, dos::Channels& channels,
             dos::Interpreter& interpreter, dos::Console& console)
      : paths(paths),
        channels(channels),
        interpreter(interpreter),
        console(console) {}

  dos::DosPaths& paths;
  dos::Channels& channels;
  dos::Interpreter& interpreter;
  dos::Console& console;

  std::string SupportContactAddress;

  // Run-wide values shared by several subsystems.
  std::int16_t ErrorCount = 0;
  std::int16_t MessageCount = 0;
  std::int16_t CurrentEntry = 0;
  // The file whose absence the error trap can explain.
  std::string CurrentFile;
  // The spool pair being handled (the new message's name once MultiFile has
  // named it).
  std::string MessageName;

  // One line to the run log (channel 9), ended by CR LF.
  void Log(std::string_view line) { channels.WriteLine(kLogChannel, line); }
  // One screen line.
  void Screen(std::string_view line) { console.WriteLine(line); }
  // Runs a command line through the interpreter (never throws a DosError).
  void Command(std::string_view line) { interpreter.Run(line); }
  // Clears the screen and shows the banner.
  void ShowBanner();
};

}  // namespace context
