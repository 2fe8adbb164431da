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
#include "dos/run_files.h"

namespace context {

// Thrown by a stage to end the run through ErrorExit after it has written
// its own lines (the configuration stage's invalid-item exits).
struct ErrorExitSignal {};

// CurrentFile between the files whose absence the error trap can explain.
inline constexpr std::string_view kNoFileInUse = "not in use at this time";

// A number as the log and the screen write it: a sign position (blank or
// "-"), the digits, one trailing blank. Num(3) is " 3 ", Num(-1) "-1 ".
std::string Num(int value);

// The program's version, set once as the CMake project version.
const char* Version();

// The identification line: names the program and its version. It stands in
// the log, the banner and the footer of every rebuilt message.
std::string IdentificationLine();

// The DOS path of `name` in `folder`, joined by one backslash as every
// command and log line builds it (a folder configured with a trailing
// backslash keeps its doubled one).
std::string InFolder(std::string_view folder, std::string_view name);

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

  // One line to the run log, ended by CR LF.
  void Log(std::string_view line) {
    channels.WriteLine(dos::run_files::kLogChannel, line);
  }
  // One screen line.
  void Screen(std::string_view line) { console.WriteLine(line); }
  // Runs a command line through the interpreter (never throws a DosError).
  void Command(std::string_view line) { interpreter.Run(line); }
  // Writes the command line to the run log, followed by `tail` (a few words
  // on what it does), then runs it.
  void LogAndRun(const std::string& line, std::string_view tail = {});
  // Clears the screen and shows the banner.
  void ShowBanner();

  // Each logs "OPEN #n: PATH for input as #n" (or output, or append), then
  // opens the file on the channel; the log line stands before the opening,
  // so a failed opening is the log's last line.
  void OpenInput(int channel, const std::string& dos_path);
  void OpenOutput(int channel, const std::string& dos_path);
  void OpenAppend(int channel, const std::string& dos_path);
  // Logs "CLOSE #n", then closes the channel.
  void Close(int channel);
};

}  // namespace context
