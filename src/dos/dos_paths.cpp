#include "dos/dos_paths.h"

#include <algorithm>
#include <optional>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/environment.h"
#include "dos/host_paths.h"
#include "dos/wildcard.h"

namespace dos {
namespace {

struct ParsedPath {
  std::string root;                // host folder of the drive or current dir
  std::vector<std::string> names;  // folder names, then the last name
  // On a drive (the spool, work and backup folders): an entry that is no
  // regular file or folder (DirEntry::is_special) is never taken for a file
  // there. The current folder is the operator's own.
  bool on_drive = false;
};

enum class Want { kFile, kDirectory };

// Which of the entries matching `name` (ignoring case) the DOS name
// denotes: the name as written, else in lower case, else in upper case (the
// cases the run and most hosts use), else the lowest case variant, so the
// choice does not depend on the host's listing order. Only entries of the
// wanted kind count; `other_kind` is set when only the other kind matched.
std::optional<std::string> ChooseEntry(const std::vector<DirEntry>& matches,
                                       const std::string& name, Want want,
                                       bool confined, bool& other_kind) {
  other_kind = false;
  const bool want_directory = want == Want::kDirectory;
  const std::string* exact = nullptr;
  const std::string* lowered = nullptr;
  const std::string* uppered = nullptr;
  const std::string* lowest = nullptr;
  for (const DirEntry& entry : matches) {
    if (!EqualsIgnoreCase(entry.name, name)) continue;
    if (entry.is_directory != want_directory ||
        (confined && entry.is_special)) {
      other_kind = true;
      continue;
    }
    const std::string& held = entry.name;
    if (held == name) exact = &held;
    if (held == LowerAsciiCopy(name)) lowered = &held;
    if (held == UpperAsciiCopy(name)) uppered = &held;
    if (!lowest || held < *lowest) lowest = &held;
  }
  for (const std::string* choice : {exact, lowered, uppered, lowest}) {
    if (choice) {
      other_kind = false;
      return *choice;
    }
  }
  return std::nullopt;
}

// The same choice made by asking the host about each case in turn before
// listing the folder: cheap where listings are not kept, and it still finds
// those names in a folder that may be searched but not read.
std::optional<std::string> FindEntryByStat(FileSystem& fs,
                                           const std::string& dir,
                                           const std::string& name, Want want,
                                           bool confined, bool& other_kind) {
  other_kind = false;
  EntryKind wanted =
      want == Want::kFile ? EntryKind::kFile : EntryKind::kDirectory;
  const std::string candidates[] = {name, LowerAsciiCopy(name),
                                    UpperAsciiCopy(name)};
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && candidates[i] == candidates[0]) continue;
    if (i == 2 && candidates[2] == candidates[1]) continue;
    const std::string path = HostChild(dir, candidates[i]);
    if (fs.Stat(path) != wanted) continue;
    if (confined && want == Want::kFile && fs.IsSpecial(path)) {
      other_kind = true;
      return std::nullopt;
    }
    return candidates[i];
  }
  return ChooseEntry(fs.List(dir), name, want, confined, other_kind);
}

// The host name in `dir` that the DOS name `name` denotes, of the wanted
// kind; nullopt when there is none. Sets `other_kind` when only an entry of
// the other kind matches. Throws 76 when `dir` is no folder.
std::optional<std::string> FindEntry(FileSystem& fs, const std::string& dir,
                                     const std::string& name, Want want,
                                     bool confined, bool& other_kind) {
  if (!fs.KeepsListings()) {
    return FindEntryByStat(fs, dir, name, want, confined, other_kind);
  }
  std::vector<DirEntry> matches;
  try {
    // The kept listing answers this from its index.
    matches = fs.ListPrefix(dir, name);
  } catch (const DosError& error) {
    if (error.number() != kPermissionDenied) throw;
    return FindEntryByStat(fs, dir, name, want, confined, other_kind);
  }
  return ChooseEntry(matches, name, want, confined, other_kind);
}

}  // namespace

DriveMap DriveMapFromEnvironment(Environment& env, FileSystem& fs,
                                 const std::string& current_dir) {
  DriveMap drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> value =
        env.Get(std::string("ATTXFER_DRIVE_") + letter);
    if (value && !value->empty()) {
      drives[letter] = HostPathFromUser(*value);
      continue;
    }
    if (std::optional<std::string> native = env.NativeDrive(letter)) {
      if (!native->empty()) drives[letter] = *native;
      continue;
    }
    for (char folder : {LowerAsciiChar(letter), letter}) {
      std::string path = HostChild(current_dir, std::string(1, folder));
      if (fs.Stat(path) == EntryKind::kDirectory) {
        drives[letter] = path;
        break;
      }
    }
  }
  return drives;
}

namespace {

// Splits a DOS path into the host folder it starts from and its names, with
// "." and ".." resolved (never above the start) and trailing dots dropped.
// Forward slashes separate names too, as DOS itself accepts them, so no name
// handed to the host can hold a slash. Throws 76 for an unmapped drive or a
// name of dots only.
ParsedPath Parse(const DriveMap& drives, const std::string& current_dir,
                 std::string_view dos_path) {
  ParsedPath parsed;
  std::string_view rest = dos_path;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = UpperAsciiChar(rest[0]);
    auto it = drives.find(letter);
    if (it == drives.end()) {
      throw DosError(kPathNotFound, "no drive " + std::string(1, letter) +
                                        ": in " + std::string(dos_path));
    }
    parsed.root = it->second;
    parsed.on_drive = true;
    rest.remove_prefix(2);
  } else {
    parsed.root = current_dir;
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view name = rest.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!parsed.names.empty()) parsed.names.pop_back();
      continue;
    }
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.empty()) {
      throw DosError(kPathNotFound, "bad name in " + std::string(dos_path));
    }
    parsed.names.emplace_back(name);
  }
  return parsed;
}

// Throws 76 unless the path's starting folder exists. Needed only where
// nothing is looked up in it: a lookup in a missing folder throws 76 itself.
void RequireRoot(FileSystem& fs, const ParsedPath& parsed,
                 std::string_view dos_path) {
  if (fs.Stat(parsed.root) != EntryKind::kDirectory) {
    throw DosError(kPathNotFound, "no folder " + parsed.root + " for " +
                                      std::string(dos_path));
  }
}

// The host folder of the first `count` names. Throws 76; the starting
// folder is checked by the lookup of the first name, or by the caller's.
//
// The folders of a run do not move, so a folder once found is remembered in
// `memo` (by its parent and its name, case ignored) and not looked up again.
// What is looked up next inside it still meets a folder that has vanished
// (76), and the caller forgets every remembered folder when it does.
std::string WalkFolders(FileSystem& fs, const ParsedPath& parsed,
                        std::size_t count, std::string_view dos_path,
                        std::map<std::string, std::string>& memo) {
  std::string dir = parsed.root;
  for (std::size_t i = 0; i < count; ++i) {
    std::string key = dir;
    key += '\0';
    key += UpperAsciiCopy(parsed.names[i]);
    auto known = memo.find(key);
    if (known != memo.end()) {
      dir = known->second;
      continue;
    }
    bool is_file = false;
    std::optional<std::string> name =
        FindEntry(fs, dir, parsed.names[i], Want::kDirectory, false, is_file);
    if (!name) {
      throw DosError(kPathNotFound, "path not found: " + std::string(dos_path));
    }
    dir = HostChild(dir, *name);
    memo.emplace(std::move(key), dir);
  }
  return dir;
}

}  // namespace

DosPaths::DosPaths(FileSystem& fs, DriveMap drives, std::string current_dir)
    : fs_(fs),
      drives_(std::move(drives)),
      current_dir_(std::move(current_dir)) {}

std::optional<std::string> DosPaths::LastName(std::string_view dos_path,
                                              bool& is_folder, std::string& dir,
                                              std::string& written) {
  ParsedPath parsed = Parse(drives_, current_dir_, dos_path);
  if (parsed.names.empty()) {
    RequireRoot(fs_, parsed, dos_path);
    is_folder = true;
    return std::nullopt;
  }
  try {
    dir = WalkFolders(fs_, parsed, parsed.names.size() - 1, dos_path, folders_);
    written = parsed.names.back();
    return FindEntry(fs_, dir, written, Want::kFile, parsed.on_drive,
                     is_folder);
  } catch (const DosError& error) {
    // A remembered folder may be the one that vanished.
    if (error.number() == kPathNotFound) folders_.clear();
    throw;
  }
}

std::string DosPaths::ExistingFile(std::string_view dos_path) {
  bool is_folder = false;
  std::string dir, written;
  std::optional<std::string> name = LastName(dos_path, is_folder, dir, written);
  if (name) return HostChild(dir, *name);
  if (is_folder) {
    throw DosError(kPathFileAccessError,
                   "not a file: " + std::string(dos_path));
  }
  throw DosError(kFileNotFound, "file not found: " + std::string(dos_path));
}

std::string DosPaths::Writable(std::string host_path) {
  if (permissions_ != nullptr) permissions_->RequireWrite(host_path);
  return host_path;
}

void DosPaths::CheckRemoval(const std::string& host_path) {
  if (permissions_ != nullptr) permissions_->RequireRemove(host_path);
}

std::string DosPaths::FileToWrite(std::string_view dos_path) {
  bool is_folder = false;
  std::string dir, written;
  std::optional<std::string> name = LastName(dos_path, is_folder, dir, written);
  if (name) return Writable(HostChild(dir, *name));
  if (is_folder) {
    throw DosError(kPathFileAccessError,
                   "not a file: " + std::string(dos_path));
  }
  return Writable(HostChild(dir, written));
}

std::optional<std::string> DosPaths::FileToWriteUnlessFolder(
    std::string_view dos_path) {
  bool is_folder = false;
  std::string dir, written;
  std::optional<std::string> name = LastName(dos_path, is_folder, dir, written);
  if (name) return Writable(HostChild(dir, *name));
  if (is_folder) return std::nullopt;
  return Writable(HostChild(dir, written));
}

std::string DosPaths::Directory(std::string_view dos_path) {
  ParsedPath parsed = Parse(drives_, current_dir_, dos_path);
  if (parsed.names.empty()) {
    RequireRoot(fs_, parsed, dos_path);
    return parsed.root;
  }
  try {
    // The folder asked for is looked up, never taken from memory, so a
    // folder that has vanished is reported as missing.
    std::string dir =
        WalkFolders(fs_, parsed, parsed.names.size() - 1, dos_path, folders_);
    bool is_file = false;
    std::optional<std::string> name = FindEntry(
        fs_, dir, parsed.names.back(), Want::kDirectory, false, is_file);
    if (!name) {
      throw DosError(kPathNotFound, "path not found: " + std::string(dos_path));
    }
    return HostChild(dir, *name);
  } catch (const DosError& error) {
    if (error.number() == kPathNotFound) folders_.clear();
    throw;
  }
}

std::optional<std::string> DosPaths::HostPathFor(std::string_view dos_path) {
  ParsedPath parsed;
  try {
    parsed = Parse(drives_, current_dir_, dos_path);
  } catch (const DosError&) {
    return std::nullopt;
  }
  std::string path = parsed.root;
  bool found = fs_.Stat(path) == EntryKind::kDirectory;
  for (const std::string& name : parsed.names) {
    std::optional<std::string> held;
    if (found) {
      try {
        bool other_kind = false;
        held = FindEntry(fs_, path, name, Want::kDirectory, false, other_kind);
        if (!held) {
          held = FindEntry(fs_, path, name, Want::kFile, false, other_kind);
        }
      } catch (const DosError&) {
        held.reset();
      }
    }
    found = held.has_value();
    path = HostChild(path, held.value_or(name));
  }
  return path;
}

bool DosPaths::SameFolder(std::string_view dos_a, std::string_view dos_b) {
  const std::string a = Directory(dos_a);
  const std::string b = Directory(dos_b);
  const std::optional<std::string> id_a = fs_.Identity(a);
  const std::optional<std::string> id_b = fs_.Identity(b);
  if (id_a && id_b) return *id_a == *id_b;
  // Folders found by one walk from one drive map are spelt alike.
  return a == b;
}

bool DosPaths::IsDirectory(std::string_view dos_path) {
  try {
    Directory(dos_path);
    return true;
  } catch (const DosError&) {
    return false;
  }
}

std::vector<std::string> DosPaths::Match(std::string_view dos_pattern) {
  return MatchEntries(dos_pattern, /*special=*/false);
}

std::vector<std::string> DosPaths::MatchSpecial(std::string_view dos_pattern) {
  return MatchEntries(dos_pattern, /*special=*/true);
}

std::unique_ptr<ReadStream> DosPaths::OpenExisting(std::string_view dos_path) {
  const std::string host = ExistingFile(dos_path);
  ParsedPath parsed = Parse(drives_, current_dir_, dos_path);
  return parsed.on_drive ? fs_.OpenRead(host) : fs_.OpenReadThroughLinks(host);
}

std::vector<std::string> DosPaths::MatchEntries(std::string_view dos_pattern,
                                                bool special) {
  ParsedPath parsed = Parse(drives_, current_dir_, dos_pattern);
  if (parsed.names.empty()) {
    RequireRoot(fs_, parsed, dos_pattern);
    return {};
  }
  if (special && !parsed.on_drive) return {};
  const std::string& pattern = parsed.names.back();
  std::vector<std::string> names;
  if (!HasWildcard(pattern) && !special) {
    bool is_folder = false;
    std::string dir, written;
    std::optional<std::string> name =
        LastName(dos_pattern, is_folder, dir, written);
    if (name) names.push_back(HostChild(dir, *name));
    return names;
  }
  std::string dir;
  std::vector<DirEntry> candidates;
  try {
    dir = WalkFolders(fs_, parsed, parsed.names.size() - 1, dos_pattern,
                      folders_);
    candidates = fs_.ListPrefix(dir, WildcardFixedPrefix(pattern));
  } catch (const DosError& error) {
    if (error.number() == kPathNotFound) folders_.clear();
    throw;
  }
  // Sorted by the upper-case name, then the name as held, so case variants
  // keep a fixed order. A kept listing gives its names in nearly that order
  // already, which one pass confirms.
  WildcardPattern compiled(pattern);
  const bool confined = parsed.on_drive;
  std::erase_if(candidates, [&](const DirEntry& entry) {
    const bool kind =
        special ? entry.is_special
                : !entry.is_directory && !(confined && entry.is_special);
    return !kind || !compiled.Matches(entry.name) || !IsShortName(entry.name);
  });
  auto before = [](const DirEntry& a, const DirEntry& b) {
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
      const char x = UpperAsciiChar(a.name[i]);
      const char y = UpperAsciiChar(b.name[i]);
      if (x != y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      }
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  };
  if (!std::is_sorted(candidates.begin(), candidates.end(), before)) {
    std::sort(candidates.begin(), candidates.end(), before);
  }
  names.reserve(candidates.size());
  for (const DirEntry& entry : candidates) {
    names.push_back(HostChild(dir, entry.name));
  }
  return names;
}

}  // namespace dos
