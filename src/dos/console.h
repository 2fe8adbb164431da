// The screen and the message stream of the built-in commands. Standard
// output carries the program's own screen lines and nothing else; messages of
// the command interpreter and its tools go to standard error.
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
  // One message line of a built-in command, on standard error.
  virtual void ErrorLine(std::string_view text) = 0;
  // Bytes for the screen as they are, line ends and all (a dry run's log).
  // The default hands each line to WriteLine.
  virtual void WriteBytes(std::string_view bytes);
};

}  // namespace dos
