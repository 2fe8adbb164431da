#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "dos/host_platform.h"

namespace dos {
namespace {

// Whether standard output is a console window that takes the terminal's
// clear sequence (Windows 10 and later, once asked to).
bool ConsoleTakesSequences() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

HostConsole::HostConsole(Environment& env) {
  // The C runtime's streams would turn every "\n" into "\r\n": the screen
  // lines, the dry run's log and the commands' messages keep their bytes as
  // on Linux, so a pipe or a file gets the same bytes from either build.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A clear reaches only a console that understands it: never a file or a
  // pipe (captured output holds only the program's own lines), nor an old
  // console, where the sequence would show as junk. TERM=dumb turns it off
  // as on Linux; Windows itself sets no TERM.
  const std::optional<std::string> term = env.Get("TERM");
  may_clear_ = ConsoleTakesSequences() && !(term && *term == "dumb");
}

}  // namespace dos
