// Helpers for end-to-end tests: a fresh temporary folder per test, files
// written and read as bytes, and the real attxfer binary run in that folder
// with its own environment (no shell).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/host_programs.h"

namespace e2e {

using testing_support::RunResult;

class TempFolder : public testing_support::TempFolder {
 public:
  // The default layout: drive folder "c" with SPOOL, WORK and BACKUP, and an
  // attxfer.cfg naming them (CR LF ends) with the given address.
  void StandardLayout(const std::string& address = "user@example.org") const;

  // Runs the binary in the folder. `env` adds to (or with an empty value,
  // removes from) a clean environment that holds only PATH.
  RunResult Run(const std::vector<std::string>& args = {},
                const std::map<std::string, std::string>& env = {}) const;

  // Runs the binary with a pseudo-terminal as its standard output (raw, so
  // the bytes are as written); standard error goes to a file.
  RunResult RunOnTerminal(
      const std::map<std::string, std::string>& env = {}) const;

  // The bytes of the run logs (*.log) in the folder, oldest first: one
  // unless the runs of a test began in different minutes; "" if none.
  std::string Log() const;
  // The log split into lines at CR LF.
  std::vector<std::string> LogLines() const;
};

// Whether the tests can make symbolic links: not on Windows, where a link
// needs a privilege (and the mingw runtime makes none). A case that needs
// one is left out there.
#ifdef _WIN32
inline constexpr bool kLinks = false;
#else
inline constexpr bool kLinks = true;
#endif

// The binary as a path that an ordinary user (the tests run some as the
// user nobody) may run: a copy in a temporary folder anyone may enter,
// made once a test process, since the build may sit where only its owner
// can go (a clone below /root).
std::string BinaryForAnyUser();

// A host path as the program names it to a person: as the system writes
// paths (on Windows with backslashes).
std::string ForPerson(const std::filesystem::path& path);

// Splits text at "\r\n" (or at "\n" when `crlf` is false); a last line
// without an end counts too.
std::vector<std::string> SplitLines(const std::string& text, bool crlf = true);

// Decodes a UU block with Debian's sharutils uudecode (on Windows, with the
// tests' own decoder, support/windows_oracles.h); returns the bytes.
std::string Uudecode(const std::string& uu_text);

// Decodes the UU block in `text` as sharutils' uudecode does when it is run
// in `scratch` on it: the file its begin line names is made there. On
// Windows, which cannot run uudecode, the tests' own decoder makes the same
// file (status 0, or 1 with the reason in err).
RunResult UudecodeInto(const TempFolder& scratch, const std::string& text);

// The UU blocks ("begin" to "end") found in a rebuilt message, decoded by
// Uudecode, in order.
std::vector<std::string> DecodedBlocks(const std::string& message);

}  // namespace e2e
