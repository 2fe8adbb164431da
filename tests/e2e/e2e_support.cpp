#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::random_device random;
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        base / ("attxfer-e2e-" + std::to_string(random()) + "-" +
                std::to_string(getpid()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempFolder::Write(const std::string& relative,
                       const std::string& bytes) const {
  fs::path target = path_ / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempFolder::Exists(const std::string& relative) const {
  return fs::exists(path_ / relative);
}

std::vector<std::string> TempFolder::Files(const std::string& relative) const {
  std::vector<std::string> names;
  fs::path root = path_ / relative;
  if (!fs::exists(root)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      names.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempFolder::MakeFolder(const std::string& relative) const {
  fs::create_directories(path_ / relative);
}

void TempFolder::StandardLayout(const std::string& address) const {
  MakeFolder("c/SPOOL");
  MakeFolder("c/WORK");
  MakeFolder("c/BACKUP");
  Write("attxfer.cfg",
        "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\n" + address + "\r\n");
}

RunResult TempFolder::Run(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env) const {
  std::vector<std::string> argv = {ATTXFER_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, path_, env);
}

std::string TempFolder::Log() const {
  for (const auto& entry : fs::directory_iterator(path_)) {
    if (entry.path().extension() == ".log") return Read(entry.path().filename());
  }
  return "";
}

std::vector<std::string> TempFolder::LogLines() const {
  return SplitLines(Log());
}

std::vector<std::string> SplitLines(const std::string& text, bool crlf) {
  const std::string end = crlf ? "\r\n" : "\n";
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find(end, start);
    if (stop == std::string::npos) stop = text.size();
    lines.push_back(text.substr(start, stop - start));
    start = stop + end.size();
  }
  return lines;
}

namespace {

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// PATH and nothing else, then `env` (an empty value removes a variable).
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env) {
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
  for (const auto& [key, value] : variables) strings.push_back(key + "=" + value);
  return strings;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

RunResult TempFolder::RunOnTerminal(const std::map<std::string, std::string>& env) const {
  std::vector<std::string> env_strings = ChildEnvironment(env);
  std::vector<char*> envp = Pointers(env_strings);
  std::vector<std::string> args = {ATTXFER_BINARY};
  std::vector<char*> argp = Pointers(args);
  char err_name[] = "/tmp/attxfer-e2e-err-XXXXXX";
  int err_fd = mkstemp(err_name);

  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  RunResult result;
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    if (chdir(path_.c_str()) != 0) _exit(126);
    dup2(err_fd, 2);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  if (pid > 0) {
    // Reading ends with EIO once the child has closed the terminal.
    result.out = ReadAll(master);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    close(master);
  }
  lseek(err_fd, 0, SEEK_SET);
  result.err = ReadAll(err_fd);
  close(err_fd);
  unlink(err_name);
  return result;
}

RunResult RunProgram(const std::vector<std::string>& argv,
                     const fs::path& cwd,
                     const std::map<std::string, std::string>& env,
                     const std::string& input) {
  // Output goes to files, not pipes: no deadlock on large outputs.
  char out_name[] = "/tmp/attxfer-e2e-out-XXXXXX";
  char err_name[] = "/tmp/attxfer-e2e-err-XXXXXX";
  char in_name[] = "/tmp/attxfer-e2e-in-XXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);
  int in_fd = mkstemp(in_name);
  if (write(in_fd, input.data(), input.size()) < 0) {
  }
  lseek(in_fd, 0, SEEK_SET);

  std::vector<std::string> env_strings = ChildEnvironment(env);
  std::vector<char*> envp = Pointers(env_strings);
  std::vector<std::string> args = argv;
  std::vector<char*> argp = Pointers(args);

  RunResult result;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.status = 128 + WTERMSIG(status);
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  result.out = ReadAll(out_fd);
  result.err = ReadAll(err_fd);
  close(out_fd);
  close(err_fd);
  close(in_fd);
  unlink(out_name);
  unlink(err_name);
  unlink(in_name);
  return result;
}

std::string Uudecode(const std::string& uu_text) {
  TempFolder folder;
  folder.Write("in.uu", uu_text);
  RunResult r = RunProgram({"uudecode", "-o", "out.bin", "in.uu"}, folder.path());
  if (r.status != 0) return "<uudecode failed: " + r.err + ">";
  return folder.Read("out.bin");
}

}  // namespace e2e
