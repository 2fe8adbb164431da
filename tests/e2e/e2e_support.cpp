/*
 * Runs the program under test in a temporary folder and turns what it leaves behind into values a
 * test can compare. A run goes through the argument list and the environment to the shared process
 * runner, with drive variables filled in first on Windows. The logs are joined and split into
 * lines, and UU blocks cut out of messages go through a decoder that differs by platform. A
 * decoding that fails comes back as text or as a status, not as an exception.
 */
#include "e2e/e2e_support.h"

#ifdef _WIN32
#include "support/windows_oracles.h"
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace e2e {
namespace fs = std::filesystem;

void TempFolder::StandardLayout(const std::string& address) const {
  MakeFolder("c/SPOOL");
  MakeFolder("c/WORK");
  MakeFolder("c/BACKUP");
  Write("attxfer.cfg",
        "C:\\SPOOL\r\nC:\\WORK\r\nC:\\BACKUP\r\n" + address + "\r\n");
}

std::string BinaryForAnyUser() {
  // Declared before the copy, because its initializer uses the folder; both then last until the
  // process ends, so the returned path stays valid between tests.
  static const testing_support::TempFolder folder;
  static const std::string copy = [] {
    const fs::path binary = fs::path(ATTXFER_BINARY);
    const fs::path to = folder.path() / binary.filename();
    // Another user needs the execute bits to pass through the folder as well as to run the file in
    // it.
    fs::permissions(folder.path(),
                    fs::perms::owner_all | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    fs::copy_file(binary, to);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
    return to.string();
  }();
  return copy;
}

namespace {

// The environment of a run in `folder` with `args`: on Windows, where a
// DOS drive is the machine's own unless ATTXFER_DRIVE_X says otherwise,
// each one-letter folder of the folder the run works in (its -C DIR, or
// `folder`) is named as its drive, as the Linux build finds it by itself.
std::map<std::string, std::string> RunEnvironment(
    const fs::path& folder, const std::vector<std::string>& args,
    std::map<std::string, std::string> env) {
#ifdef _WIN32
  // The last -C wins. An absolute DIR replaces the folder when joined, a relative one is taken
  // below it, and a -C with nothing after it is ignored.
  fs::path where = folder;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-C") where = folder / args[i + 1];
  }
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, so the program itself still gets to run.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(where, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 1 ||
        !std::isalpha(static_cast<unsigned char>(name[0])) ||
        !entry.is_directory()) {
      continue;
    }
    const std::string variable =
        std::string("ATTXFER_DRIVE_") +
        static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // Keeps a value the test has already set for this drive.
    env.try_emplace(variable, entry.path().string());
  }
#else
  (void)folder;
  (void)args;
#endif
  return env;
}

}  // namespace

RunResult TempFolder::Run(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env) const {
  std::vector<std::string> argv = {ATTXFER_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::RunProgram(argv, path(),
                                     RunEnvironment(path(), args, env));
}

RunResult TempFolder::RunOnTerminal(
    const std::map<std::string, std::string>& env) const {
  return testing_support::RunProgramOnTerminal({ATTXFER_BINARY}, path(), env);
}

std::string TempFolder::Log() const {
  // A run names its log after the minute it began, so runs of one test on
  // either side of a minute write two logs: all of them, oldest first.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path())) {
    if (entry.path().extension() == ".log")
      names.push_back(entry.path().filename().string());
  }
  // The order in which a directory lists its entries is unspecified.
  std::sort(names.begin(), names.end());
  std::string log;
  for (const std::string& name : names) log += Read(name);
  return log;
}

std::vector<std::string> TempFolder::LogLines() const {
  return SplitLines(Log());
}

std::string ForPerson(const fs::path& path) {
  fs::path spelled = path;
  return spelled.make_preferred().string();
}

// An end of line closes a line and does not open another: "a\r\nb\r\n" gives "a" and "b", "\r\n"
// gives one empty line, and empty text gives none.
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

std::string Uudecode(const std::string& uu_text) {
#ifdef _WIN32
  // A Windows program cannot run sharutils' uudecode.
  return testing_support::DecodeUuBlock(uu_text);
#else
  testing_support::TempFolder folder;
  folder.Write("in.uu", uu_text);
  RunResult r = testing_support::RunProgram(
      {"uudecode", "-o", "out.bin", "in.uu"}, folder.path());
  // The reason takes the place of the bytes, so a comparison in the test fails and shows it.
  if (r.status != 0) return "<uudecode failed: " + r.err + ">";
  return folder.Read("out.bin");
#endif
}

RunResult UudecodeInto(const TempFolder& scratch, const std::string& text) {
#ifdef _WIN32
  RunResult result;
  const std::size_t begin = text.find("begin ");
  // A failed search is passed on to the next, so one check of line_end covers them all. For "begin
  // 644 a.bin\n" mode_end is 9 and line_end 15, and the name is the 5 characters from 10.
  const std::size_t mode_end =
      begin == std::string::npos ? begin : text.find(' ', begin + 6);
  const std::size_t line_end =
      mode_end == std::string::npos ? mode_end : text.find('\n', mode_end);
  const std::string decoded = testing_support::DecodeUuBlock(text);
  if (line_end == std::string::npos || decoded.starts_with("<uudecode")) {
    result.status = 1;
    result.err = decoded;
    return result;
  }
  std::string name = text.substr(mode_end + 1, line_end - mode_end - 1);
  // The line may have ended in CR LF, and the CR is no part of the name.
  if (name.ends_with('\r')) name.pop_back();
  scratch.Write(name, decoded);
  result.status = 0;
  return result;
#else
  scratch.Write("in.uu", text);
  return testing_support::RunProgram({"uudecode", "in.uu"}, scratch.path(),
                                     {{"HOME", scratch.path().string()}});
#endif
}

std::vector<std::string> DecodedBlocks(const std::string& message) {
  std::vector<std::string> blocks;
  std::size_t pos = 0;
  while ((pos = message.find("begin 644 ", pos)) != std::string::npos) {
    // Text within a line that merely looks like a begin line is stepped over.
    if (pos != 0 && message[pos - 1] != '\n') {
      ++pos;
      continue;
    }
    // Data lines cannot match, since UU encoding uses no lowercase letters. The 4 added below
    // covers the newline and "end", and the search resumes right behind them.
    std::size_t end = message.find("\nend", pos);
    // A block that is cut off is left out of the result, so a test counting blocks sees it as
    // absent.
    if (end == std::string::npos) break;
    blocks.push_back(Uudecode(message.substr(pos, end + 4 - pos) + "\n"));
    pos = end + 4;
  }
  return blocks;
}

}  // namespace e2e
