#include "e2e/e2e_support.h"

#include <algorithm>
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

RunResult TempFolder::Run(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env) const {
  std::vector<std::string> argv = {ATTXFER_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::RunProgram(argv, path(), env);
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
      names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  std::string log;
  for (const std::string& name : names) log += Read(name);
  return log;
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

std::string Uudecode(const std::string& uu_text) {
  testing_support::TempFolder folder;
  folder.Write("in.uu", uu_text);
  RunResult r = testing_support::RunProgram(
      {"uudecode", "-o", "out.bin", "in.uu"}, folder.path());
  if (r.status != 0) return "<uudecode failed: " + r.err + ">";
  return folder.Read("out.bin");
}

std::vector<std::string> DecodedBlocks(const std::string& message) {
  std::vector<std::string> blocks;
  std::size_t pos = 0;
  while ((pos = message.find("begin 644 ", pos)) != std::string::npos) {
    if (pos != 0 && message[pos - 1] != '\n') {
      ++pos;
      continue;
    }
    std::size_t end = message.find("\nend", pos);
    if (end == std::string::npos) break;
    blocks.push_back(Uudecode(message.substr(pos, end + 4 - pos) + "\n"));
    pos = end + 4;
  }
  return blocks;
}

}  // namespace e2e
