/*
 * Builds a DIR listing in three stages: the argument becomes a match pattern and a folder to show,
 * each matched host path becomes a Listed record, and the sorted records are formatted line by
 * line. Matching and file lookups come before the first Output call, so a DosError from them
 * reaches the interpreter with no header printed. Listing lines go through context.Output and
 * follow a redirection, while the no-match message goes straight to the console.
 */
#include "dos/commands/dir_command.h"
#include "dos/ascii_case.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "dos/commands/replacement_file.h"

namespace dos {

namespace {

struct Listed {
  std::string base;  // upper case
  std::string ext;   // upper case
  std::string host_name;
  FileInfo info;
};

// "MM-DD-YY hh:mmx" of a modification time, in UTC: the listing must not
// depend on the host's time zone.
std::string DateAndTime(std::int64_t mtime) {
  using std::chrono::days;
  using std::chrono::floor;
  using std::chrono::seconds;
  const std::chrono::sys_seconds when{seconds(mtime)};
  // Rounding down, not toward zero, keeps the time of day non-negative before 1970: -1 second
  // gives 12-31-69 11:59p.
  const auto day = floor<days>(when);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{when - day};
  const int hour = static_cast<int>(time.hours().count());
  // Hour 0 shows as 12 with 'a', 12 as 12 with 'p', and 14 as 2 with 'p'.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  char text[32];
  std::snprintf(
      text, sizeof text, "%02u-%02u-%02d %2d:%02d%c",
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      ((static_cast<int>(date.year()) % 100) + 100) % 100, hour12,
      static_cast<int>(time.minutes().count()), hour < 12 ? 'a' : 'p');
  return text;
}

std::string FileLine(const Listed& file) {
  char text[96];
  std::snprintf(text, sizeof text, "%-8s %-3s %9llu %s", file.base.c_str(),
                file.ext.c_str(),
                static_cast<unsigned long long>(file.info.size),
                DateAndTime(file.info.mtime).c_str());
  return text;
}

// The folder part of the argument as DOS shows it.
std::string FolderShown(std::string_view folder) {
  std::string shown = UpperAsciiCopy(folder);
  // A bare drive "C:" becomes "C:\", and the empty folder left by a pattern such as "\*.*" becomes
  // "\"; "." stays as it is.
  if (shown.empty() || (shown.size() == 2 && shown[1] == ':')) shown += '\\';
  return shown;
}

}  // namespace

void DirCommand(CommandContext& context, const std::vector<std::string>& args) {
  DosPaths& paths = context.paths;
  std::string pattern = args.empty() ? "*.*" : args[0];
  std::string folder;  // as written, for the header
  // Only a last name without wildcards can name a folder; asking for one
  // would list the folder a second time.
  const std::size_t last = pattern.find_last_of("\\/:");
  // The search starts after the last separator, so a wildcard in a folder part does not count.
  const bool wild =
      pattern.find_first_of("*?", last == std::string::npos ? 0 : last + 1) !=
      std::string::npos;
  if (!wild && paths.IsDirectory(pattern)) {
    folder = pattern;
    // "C:\WORK" becomes "C:\WORK\*.*", while the header keeps the name without the pattern.
    pattern += "\\*.*";
  } else {
    const std::size_t slash = pattern.rfind('\\');
    folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
  }
  const std::vector<std::string> matches = paths.Match(pattern);

  std::vector<Listed> files;
  files.reserve(matches.size());
  for (const std::string& path : matches) {
    Listed file;
    file.host_name = std::string(HostBaseName(path));
    // Splits at the first dot: "notes.txt" gives NOTES and TXT. Without a dot, substr(0, npos)
    // takes the whole name and the extension stays empty.
    const std::size_t dot = file.host_name.find('.');
    file.base = UpperAsciiCopy(file.host_name.substr(0, dot));
    if (dot != std::string::npos) {
      file.ext = UpperAsciiCopy(file.host_name.substr(dot + 1));
    }
    file.info = paths.fs().Info(path);
    files.push_back(std::move(file));
  }
  // Match orders by the whole name, where '-' sorts before '.', so A-1.TXT precedes A.TXT.
  // Comparing the base first puts A before A-1. The host name settles case variants, which tie on
  // both upper-case parts.
  std::sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) {
    return std::tie(a.base, a.ext, a.host_name) <
           std::tie(b.base, b.ext, b.host_name);
  });

  const bool has_drive = folder.size() >= 2 && folder[1] == ':';
  if (has_drive) {
    std::string volume = " Volume in drive ";
    volume += UpperAsciiCopy(folder.substr(0, 1));
    volume += " has no label";
    context.Output(volume);
  } else {
    context.Output(" Volume has no label");
  }
  context.Output(" Directory of " + FolderShown(folder));
  context.Output("");
  std::uint64_t total = 0;
  for (const Listed& file : files) {
    context.Output(FileLine(file));
    total += file.info.size;
  }
  char summary[80];
  std::snprintf(summary, sizeof summary, "%9zu file(s) %10llu bytes",
                files.size(), static_cast<unsigned long long>(total));
  context.Output(summary);
  if (files.empty()) context.console.CommandMessage("File not found");
}

}  // namespace dos
