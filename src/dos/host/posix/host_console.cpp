#include <unistd.h>

#include <cstdio>

#include "dos/host_platform.h"

namespace dos {
namespace {

void PutLine(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace

HostConsole::HostConsole(Environment& env) {
  // Nothing reaches a file or a pipe for a clear, so captured output holds
  // only the program's own lines; nor a terminal that cannot clear, where
  // the sequence would only show as junk.
  const std::optional<std::string> term = env.Get("TERM");
  may_clear_ =
      ::isatty(STDOUT_FILENO) == 1 && term && !term->empty() && *term != "dumb";
}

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
