// The screen and the program's own message stream. Standard output is the
// DOS console: the program's screen lines and what the built-in commands
// print ("File not found"), as COMMAND.COM shows both. Standard error holds
// only the program's own "attxfer: ..." lines, so that a cron job, which
// mails whatever reaches standard error, mails only what a person must act
// on.
#pragma once

#include <string_view>

namespace dos {

class Console {
 public:
  virtual ~Console() = default;
  // One screen line (the console adds the line end).
  virtual void WriteLine(std::string_view text) = 0;
  // Clears the screen; writes the clear sequence only on a terminal.
  virtual void Clear() = 0;
  // One message line of a built-in command: a screen line, as the DOS
  // console shows it. The default hands it to WriteLine; a console that
  // must tell the two apart (a test's) overrides it.
  virtual void CommandMessage(std::string_view text);
  // One line of the program's own on standard error ("attxfer: ...").
  virtual void ErrorLine(std::string_view text) = 0;
  // Bytes for the screen as they are, line ends and all (a dry run's log).
  // The default hands each line to WriteLine.
  virtual void WriteBytes(std::string_view bytes);
};

}  // namespace dos
