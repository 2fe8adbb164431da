// The command interpreter: runs a DOS command line in-process. No host shell
// is ever started, so nothing in a command line (built from configured
// folders and short names) can reach one.
//
// The line is split at blanks (no quoting, as in DOS); the first word,
// case-insensitive, names the command; a "> FILE" at the end sends the
// command's output into FILE. The exit status is never reported: a command
// that fails prints its message on the screen and the run goes on, and
// whatever it did not produce is met later as a missing file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/console.h"
#include "dos/dos_paths.h"
#include "dos/storage/file_system.h"

namespace dos {

// What a built-in command works with.
struct CommandContext {
  DosPaths& paths;
  Console& console;     // CommandMessage() for the command's messages
  WriteStream* output;  // the redirection target, or null for the screen
  // Writes one line of the command's own output (CR LF ended) to the
  // redirection target, or to the screen when there is none.
  void Output(std::string_view line);
};

// A command that did not complete because the host failed it (a full disk,
// a denied permission, an input/output error): its line, the error number,
// the host file it concerned ("" when not known) and the host's words.
struct CommandFailure {
  std::string command_line;
  int number = 0;
  std::string path;
  std::string detail;
};

class Interpreter {
 public:
  // A command's handler gets the words after the command name. It may throw
  // DosError; the interpreter turns that into a message on the screen.
  using Handler =
      std::function<void(CommandContext&, const std::vector<std::string>&)>;

  Interpreter(DosPaths& paths, Console& console);

  // Adds a command taking at most `max_args` words ("Too many parameters"
  // beyond that). Names are matched case-insensitively.
  void Register(std::string name, std::size_t max_args, Handler handler);

  // Runs one command line; never throws a DosError.
  void Run(std::string_view command_line);

  // The host failure of the command line run last, if it had one. A command
  // that meets no file, or a file that is not there, has none: the run
  // meets what the command did not produce later, as a missing file.
  const std::optional<CommandFailure>& last_failure() const {
    return last_failure_;
  }

  // Called after every command line, with the line; the interruption tests
  // use it to count commands. Optional.
  std::function<void(std::string_view)> after_command;

 private:
  struct Entry {
    std::size_t max_args;
    Handler handler;
  };
  DosPaths& paths_;
  Console& console_;
  std::map<std::string, Entry> commands_;
  std::optional<CommandFailure> last_failure_;
};

// Registers copy, del, ren, dir, unix2dos.com and dos2unix.com
// (builtin_commands.cpp).
void RegisterBuiltinCommands(Interpreter& interpreter);

}  // namespace dos
