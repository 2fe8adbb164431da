/*
 * Appends console output to a separate list for each kind, in order of arrival, and looks
 * variables up in a map, where an absent name gives nullopt but an empty value is returned.
 */
#include "support/fakes.h"

namespace testing_support {

void CapturingConsole::WriteLine(std::string_view text) {
  screen.emplace_back(text);
}
void CapturingConsole::Clear() { screen.emplace_back("<clear>"); }
void CapturingConsole::CommandMessage(std::string_view text) {
  messages.emplace_back(text);
}
void CapturingConsole::ErrorLine(std::string_view text) {
  errors.emplace_back(text);
}

std::optional<std::string> MapEnvironment::Get(const std::string& name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

}  // namespace testing_support
