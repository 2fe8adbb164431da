// The process's environment: its variables, read once at start-up into
// settings (drive map, support address; nothing else in the program calls
// getenv), and the folder it works in.
#pragma once

#include <optional>
#include <string>

namespace dos {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(const std::string& name) = 0;

  // The absolute path of the folder the process works in, for messages to a
  // person; "." where the host cannot tell.
  virtual std::string WorkingFolder() { return "."; }

  // Where the host has drive letters of its own (Windows): the root of its
  // drive `letter` (upper case) as a host path ("C:/"), or "" when it has no
  // such drive. nullopt on a host without drive letters, where a DOS drive
  // is a folder.
  virtual std::optional<std::string> NativeDrive(char letter) {
    (void)letter;
    return std::nullopt;
  }

  // Makes `path` the folder the process works in, as if started there.
  // False, with the host's words in `error`, when it cannot.
  virtual bool ChangeWorkingFolder(const std::string& path,
                                   std::string& error) {
    (void)path;
    error = "not supported";
    return false;
  }
};

}  // namespace dos
