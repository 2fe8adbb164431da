// Real programs run by the tests (the attxfer binary, sharutils' uudecode,
// Python's encoders), each with an argument vector and no shell, in a
// fresh temporary folder on the host whose files are written and read as
// bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A folder of its own below the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to a file below the folder, making folders as needed.
  void Write(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file below the folder; "" when it cannot be read.
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Every regular file below `relative` (names relative to it), sorted.
  std::vector<std::string> Files(const std::string& relative = "") const;
  // Makes a folder (and its parents).
  void MakeFolder(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// Makes a new folder, its name `prefix` and random characters, below the
// system's temporary folder, and returns its path; never one that existed
// (others run the same tests at the same time on one machine).
std::filesystem::path MakeTempFolder(const std::string& prefix);

// Mounts a tmpfs with the mount options `options` ("size=64k") on the
// folder `where` (mount(2): root, or a user namespace), for a full disk;
// false where it cannot, and always on Windows, which has no tmpfs.
// Unmount detaches it.
bool MountTmpfs(const std::filesystem::path& where, const char* options);
void Unmount(const std::filesystem::path& where);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal; 127: could not be run
  std::string out;  // standard output
  std::string err;  // standard error
  // Its peak memory in KiB, where RunProgram learns it (Windows: the peak
  // working set); -1 otherwise.
  long peak_kib = -1;
};

// Runs a program (argv[0] looked up in PATH) in `cwd` with `input` on its
// standard input. Its environment holds PATH alone, then `env` (an empty
// value removes a variable), so nothing of the caller's (a locale, a
// variable the program reads) changes what it does. Output goes to files,
// not pipes, so a large output cannot block it.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::filesystem::path& cwd,
                     const std::map<std::string, std::string>& env = {},
                     const std::string& input = "");

// The same with a pseudo-terminal as its standard output (raw, so the bytes
// are as written) and nothing on its standard input. Not on Windows, which
// has no pseudo-terminal a test could read (status -1).
RunResult RunProgramOnTerminal(
    const std::vector<std::string>& argv, const std::filesystem::path& cwd,
    const std::map<std::string, std::string>& env = {});

}  // namespace testing_support
