// Helpers for end-to-end tests: a fresh temporary folder per test, files
// written and read as bytes, and the real attxfer binary run in that folder
// with its own environment (no shell).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output (the screen)
  std::string err;  // standard error
};

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to a file below the folder, making folders as needed.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Every regular file below `relative` (names relative to it), sorted.
  std::vector<std::string> Files(const std::string& relative = "") const;
  // Makes a folder (and its parents).
  void MakeFolder(const std::string& relative) const;

  // The default layout: drive folder "c" with SPOOL, WORK and BACKUP, and an
  // attxfer.cfg naming them (CR LF ends) with the given address.
  void StandardLayout(const std::string& address = "user@example.org") const;

  // Runs the binary in the folder. `env` adds to (or with an empty value,
  // removes from) a clean environment that holds only PATH.
  RunResult Run(const std::vector<std::string>& args = {},
                const std::map<std::string, std::string>& env = {}) const;

  // Runs the binary with a pseudo-terminal as its standard output (raw, so
  // the bytes are as written); standard error goes to a file.
  RunResult RunOnTerminal(const std::map<std::string, std::string>& env = {}) const;

  // The bytes of the one run log (*.log) in the folder; "" if none.
  std::string Log() const;
  // The log split into lines at CR LF.
  std::vector<std::string> LogLines() const;

 private:
  std::filesystem::path path_;
};

// Splits text at "\r\n" (or at "\n" when `crlf` is false); a last line
// without an end counts too.
std::vector<std::string> SplitLines(const std::string& text, bool crlf = true);

// Runs a program (argv[0] looked up in PATH) in `cwd` and returns its status
// and output; stdin is empty.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::filesystem::path& cwd,
                     const std::map<std::string, std::string>& env = {},
                     const std::string& input = "");

// Decodes a UU block with Debian's sharutils uudecode; returns the bytes.
std::string Uudecode(const std::string& uu_text);

}  // namespace e2e
