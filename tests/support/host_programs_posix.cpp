/*
 * Runs programs by fork and exec, with files or a pseudo-terminal as their standard streams. The
 * argument and environment arrays and the scratch files are prepared before the fork, so the child
 * only changes folder, redirects its streams and executes. The parent collects the output and the
 * exit status and turns both into a RunResult.
 */
#include "support/host_programs.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

fs::path MakeTempFolder(const std::string& prefix) {
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real path afterwards.
  std::string pattern =
      (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  return pattern;
}

bool MountTmpfs(const fs::path& where, const char* options) {
  return mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
}

// MNT_DETACH takes the mount out of the tree even while files on it are still open.
void Unmount(const fs::path& where) { umount2(where.c_str(), MNT_DETACH); }

namespace {

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // End of file and an error both end the loop, and the bytes read so far are kept.
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// PATH and nothing else, then `env` (an empty value removes a variable).
std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> variables;
  const char* path = std::getenv("PATH");
  variables["PATH"] = path ? path : "/usr/bin:/bin";
  for (const auto& [key, value] : env) {
    if (value.empty())
      variables.erase(key);
    else
      variables[key] = value;
  }
  std::vector<std::string> strings;
  for (const auto& [key, value] : variables)
    strings.push_back(key + "=" + value);
  return strings;
}

// The pointers refer into `strings`, which must stay alive and unchanged until the exec. The
// closing null is how exec finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A file for one of the child's standard streams, removed when done.
class ScratchFile {
 public:
  ScratchFile() : fd_(mkstemp(name_)) {
    if (fd_ < 0) throw std::runtime_error("cannot make a scratch file");
  }
  ~ScratchFile() {
    close(fd_);
    unlink(name_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int fd() const { return fd_; }
  std::string ReadBack() const {
    // The child writes through a duplicate that shares this file offset, so it stands after the
    // output and must be set back before reading.
    lseek(fd_, 0, SEEK_SET);
    return ReadAll(fd_);
  }

 private:
  // mkstemp fills in this name while fd_ is initialised, so name_ must stay declared before fd_.
  char name_[32] = "/tmp/attxfer-test-io-XXXXXX";
  int fd_;
};

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A program killed by signal 9 gives 137.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const fs::path& cwd,
                     const std::map<std::string, std::string>& env,
                     const std::string& input) {
  ScratchFile out, err, in;
  if (write(in.fd(), input.data(), input.size()) !=
      static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write a program's input");
  }
  // The child inherits this offset; without the rewind it would find its input already at the end.
  lseek(in.fd(), 0, SEEK_SET);

  std::vector<std::string> env_strings = ChildEnvironment(env);
  std::vector<char*> envp = Pointers(env_strings);
  std::vector<std::string> args = argv;
  std::vector<char*> argp = Pointers(args);

  RunResult result;
  pid_t pid = fork();
  if (pid == 0) {
    // _exit, unlike exit, runs none of the parent's exit handlers and flushes none of its copied
    // stdio buffers. 126 means the folder could not be entered.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in.fd(), 0);
    dup2(out.fd(), 1);
    dup2(err.fd(), 2);
    // Returns only on failure, hence the 127 below. The program is looked up in this process's
    // PATH, not in the one within envp.
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // wait4 tells the child's peak resident memory: the larger of what this
  // process held when it forked and what the program held after its exec.
  struct rusage usage {};
  // If the fork or the wait fails, status and peak_kib keep their -1.
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    result.status = StatusOf(status);
    result.peak_kib = usage.ru_maxrss;
  }
  result.out = out.ReadBack();
  result.err = err.ReadBack();
  return result;
}

RunResult RunProgramOnTerminal(const std::vector<std::string>& argv,
                               const fs::path& cwd,
                               const std::map<std::string, std::string>& env) {
  ScratchFile err;
  std::vector<std::string> env_strings = ChildEnvironment(env);
  std::vector<char*> envp = Pointers(env_strings);
  std::vector<std::string> args = argv;
  std::vector<char*> argp = Pointers(args);

  termios raw{};
  // Raw mode turns output processing off, so "\n" does not arrive as "\r\n".
  cfmakeraw(&raw);
  int master = -1;
  RunResult result;
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // forkpty has put all three standard streams on the terminal; errors are taken off it so that
    // they do not mix with the output.
    dup2(err.fd(), 2);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  if (pid > 0) {
    // Reading ends with EIO once the child has closed the terminal.
    result.out = ReadAll(master);
    int status = 0;
    // Waiting comes after the reading: a child with more output than the terminal buffers would
    // block, and waiting first would never end.
    if (waitpid(pid, &status, 0) == pid) result.status = StatusOf(status);
    close(master);
  }
  result.err = err.ReadBack();
  return result;
}

}  // namespace testing_support
