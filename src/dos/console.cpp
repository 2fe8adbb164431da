/*
 * Default message and byte output, both passed on to WriteLine.
 */
#include "dos/console.h"

namespace dos {

void Console::CommandMessage(std::string_view text) { WriteLine(text); }

void Console::WriteBytes(std::string_view bytes) {
  // "a\nb\n" gives two lines; the final '\n' adds no empty third.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    WriteLine(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace dos
