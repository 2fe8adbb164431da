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
#include <vector>

#include "dos/channels.h"
#include "dos/commands/interpreter.h"
#include "dos/console.h"
#include "dos/dos_paths.h"
#include "dos/run_files.h"

namespace context {

// Thrown by a stage to end the run through ErrorExit after it has written
// its own lines (the configuration stage's invalid-item exits).
struct ErrorExitSignal {};

// The UTF-8 byte-order mark, which Notepad writes at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// CurrentFile between the files whose absence the error trap can explain.
inline constexpr std::string_view kNoFileInUse = "not in use at this time";

// A number as the log and the screen write it: a sign position (blank or
// "-"), the digits, one trailing blank. Num(3) is " 3 ", Num(-1) "-1 ".
std::string Num(std::int64_t value);

// An error number with its meaning: "error 61 (disk full)".
std::string DescribeError(int number);

// A failed command in words: "the command 'copy C:\SPOOL\0*.? C:\WORK'
// failed: error 61 (disk full) on /srv/c/WORK/0ABC01.d".
std::string DescribeFailure(const dos::CommandFailure& failure);

// Text from mail (an attachment's name) as the log, the screen and a
// rebuilt message's footer show it: every control character (bytes 0 to 31
// and 127) written as "\x" and two upper-case hex digits, every other byte
// as it is. No escape sequence from mail then reaches a terminal that shows
// the log, and no NUL a mail reader.
std::string Visible(std::string_view text);

// Writes `line` (one of the program's own "attxfer: ..." lines) to standard
// error, the one way they get there. Every control character and every
// UTF-8 byte-order mark in it is written as "\x" and two hex digits (a tab
// after a folder as \x09, the mark Notepad writes as \xEF\xBB\xBF): a
// folder quoted from attxfer.cfg then reads in cron's mail as the file
// holds it, and no byte of a name can steer the terminal that shows it.
void StandardErrorLine(dos::Console& console, std::string_view line);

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

  // Run-wide values shared by several subsystems. The counts are 64-bit:
  // wide enough for any message the program can read (the classic 16-bit
  // ones wrapped or had to stop at 32767).
  std::int64_t ErrorCount = 0;
  std::int64_t MessageCount = 0;
  int CurrentEntry = 0;  // an entry number of the AttachmentTable
  // The file whose absence the error trap can explain.
  std::string CurrentFile;
  // The run log's file name ("12250735.log"), for the messages that send a
  // person there.
  std::string RunLogFile;
  // How the log was opened: "output" for a new log, "append" when a run of
  // the same minute made it first.
  std::string LogOpenMode = "output";
  // The commands the host failed in this run (a full disk, a denied
  // permission, an input/output error). Each is logged and counts as a
  // recoverable error; a run that ends normally after one ends with status 3.
  std::vector<dos::CommandFailure> HostFailures;
  // What ended the run through the error exit, in words for the one line on
  // standard error ("C:\BACKUP is not a folder (looked for /srv/c/BACKUP)");
  // set by whoever sends the run there.
  std::string ExitReason;
  // The absolute host folder the run works in, so that the messages to a
  // person name absolute paths.
  std::string HostFolder = ".";
  // The spool pair being handled (the new message's name once MultiFile has
  // named it).
  std::string MessageName;

  // `host_path` as a person can find it: absolute, from HostFolder.
  std::string ForPerson(const std::string& host_path) const;
  // Where a DOS path is on the host, in words: "looked for /srv/c/BACKUP",
  // or "drive D: maps to no folder: ...".
  std::string WhereOnHost(std::string_view dos_path);

  // Set by the error exit: from then on a log line that cannot be written
  // (the log's disk is the one that failed) is lost quietly, so that the
  // screen lines and the clean-up still happen.
  bool LogFailuresIgnored = false;
  // A dry run on a private copy of the folders: the log's identification
  // line says so.
  bool DryRun = false;

  // One line to the run log, ended by CR LF. Throws the log's errors, unless
  // LogFailuresIgnored; a closed log then takes nothing.
  void Log(std::string_view line);
  // One screen line.
  void Screen(std::string_view line) { console.WriteLine(line); }
  // Runs a command line through the interpreter (never throws a DosError).
  // False when the host failed it: the failure is then logged, counted in
  // ErrorCount and kept in HostFailures, and the caller decides what it
  // means for the mail.
  bool Command(std::string_view line);
  // Keeps, logs and counts the host failure of a command (what Command does
  // when the interpreter reports one; a command whose effect comes later,
  // as the removal of an original, reports its failure so too).
  void RecordHostFailure(const dos::CommandFailure& failure);
  // Writes the command line to the run log, followed by `tail` (a few words
  // on what it does), then runs it. False as Command.
  bool LogAndRun(const std::string& line, std::string_view tail = {});
  // Hands what the run log holds so far to the host (the kernel: a write,
  // not a flush to the disk). Every change to the spool or the backup
  // folder comes right after it, so a run killed at any point leaves a log
  // that shows every change it made there. Throws the log's errors, unless
  // LogFailuresIgnored.
  void WriteOutLog();
  // LogAndRun for a command that changes the spool or the backup folder:
  // the log, this line included, is written out before the command runs.
  // False as Command.
  bool LogAndRunOnMail(const std::string& line, std::string_view tail = {});
  // LogAndRunOnMail for a command that takes back a change the run made to
  // the spool (half a new pair, say): it runs even when the log cannot be
  // written out any more (a full disk), so a failing log never leaves half
  // a message there; the log's failure is thrown afterwards. False as
  // Command.
  bool LogAndRunCleanUp(const std::string& line, std::string_view tail = {});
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
