// The console's writing, alike on every host: the screen lines on standard
// output, the program's own lines on standard error, bytes as they stand.
// Each host's folder has the constructor, which decides whether a clear
// reaches the screen.
#include <cstdio>

#include "dos/host_platform.h"

namespace dos {
namespace {

void PutLine(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace

void HostConsole::WriteLine(std::string_view text) { PutLine(stdout, text); }

void HostConsole::Clear() {
  if (may_clear_) {
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
  }
}

void HostConsole::WriteBytes(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void HostConsole::ErrorLine(std::string_view text) {
  // Keeps the order of screen lines and the program's own lines when both
  // reach one terminal.
  std::fflush(stdout);
  PutLine(stderr, text);
}

}  // namespace dos
