/*
 * Stands in for the disk in tests: files are strings in `files_` and folders are names in `dirs_`,
 * both keyed by the path that Normalise gives. The calls that open, list or alter entries throw
 * DosError when a path does not fit, while AddFile and AddDirectory let a test set up contents
 * without such checks. List, Rename and Remove also log their successful calls in `listed`,
 * `renamed` and `removed`. Entries that come or go are counted per folder through Changed, and
 * DirectoryStamp hands that count out.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "dos/dos_error.h"

namespace testing_support {
namespace {

using dos::DosError;

// "./a//b/" is "a/b"; "." and "" are the current folder ""; a leading "/"
// stays ("/" alone is the root). ".." is resolved by name.
std::string Normalise(const std::string& path) {
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      // At the top there is nothing to take off, so "../a" is "a" and "/.." is "/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '/';
    result += parts[i];
  }
  return result;
}

// The root and the current folder are their own parents; "a" has the parent "", and "/a" has "/".
std::string ParentOf(const std::string& normal) {
  std::size_t slash = normal.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return normal.substr(0, slash);
}

// The prefix that every entry inside the folder `normal` starts with.
std::string ChildPrefix(const std::string& normal) {
  // The slash added to other names keeps "c/spool2" out of "c/spool". The empty prefix matches
  // every path, absolute ones too, so List has to filter those out itself.
  if (normal.empty() || normal == "/") return normal;
  return normal + "/";
}

void CheckName(const std::string& path, const char* operation) {
  if (path.find('\0') != std::string::npos) {
    throw DosError(dos::kPathNotFound, std::string(operation) + " " + path);
  }
}

}  // namespace

class MemoryReadStream : public dos::ReadStream {
 public:
  explicit MemoryReadStream(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // `pos_` never passes the size, so the subtraction cannot wrap; at the end the count is 0.
    std::size_t count = std::min(n, bytes_.size() - pos_);
    if (count > 0) std::memcpy(buf, bytes_.data() + pos_, count);
    pos_ += count;
    return count;
  }

 private:
  std::string bytes_;  // a snapshot taken when the file was opened
  std::size_t pos_ = 0;
};

// Writes go straight into the file system, so a test sees every byte that
// reached the stream. A file removed while open swallows the rest, like an
// unlinked host file.
class MemoryWriteStream : public dos::WriteStream {
 public:
  MemoryWriteStream(MemoryFileSystem& fs, std::string path)
      : fs_(fs), path_(std::move(path)) {}
  void Write(std::string_view bytes) override {
    if (closed_) throw std::logic_error("write to a closed stream " + path_);
    // Looked up anew for each write, as a kept reference would dangle once the file is removed.
    // The path decides: the stream does not follow a renamed file, and a new file under the old
    // name would receive the bytes.
    auto it = fs_.files_.find(path_);
    if (it != fs_.files_.end()) it->second.append(bytes);
  }
  void Flush() override {}
  void Close() override { closed_ = true; }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  bool closed_ = false;
};

// The current folder exists from the start, so a file such as "attxfer.cfg" has a parent. The root
// "/" exists only once it is added.
MemoryFileSystem::MemoryFileSystem() { dirs_.insert(""); }

dos::EntryKind MemoryFileSystem::Stat(const std::string& path) {
  // Answers that nothing is there, where the calls that use CheckName throw.
  if (path.find('\0') != std::string::npos) return dos::EntryKind::kNone;
  std::string normal = Normalise(path);
  if (files_.count(normal) > 0) return dos::EntryKind::kFile;
  if (dirs_.count(normal) > 0) return dos::EntryKind::kDirectory;
  return dos::EntryKind::kNone;
}

// The error for a path that names nothing: 53 in an existing folder, else 76.
static int MissingNumber(const std::set<std::string>& dirs,
                         const std::string& normal) {
  return dirs.count(ParentOf(normal)) > 0 ? dos::kFileNotFound
                                          : dos::kPathNotFound;
}

dos::FileInfo MemoryFileSystem::Info(const std::string& path) {
  CheckName(path, "stat");
  std::string normal = Normalise(path);
  auto it = files_.find(normal);
  if (it == files_.end()) {
    // A folder's name is an access error here, distinct from a name that does not exist.
    if (dirs_.count(normal) > 0) {
      throw DosError(dos::kPathFileAccessError, "stat " + path);
    }
    throw DosError(MissingNumber(dirs_, normal), "stat " + path);
  }
  dos::FileInfo info;
  info.size = it->second.size();
  return info;
}

std::unique_ptr<dos::ReadStream> MemoryFileSystem::OpenRead(
    const std::string& path) {
  CheckName(path, "open");
  std::string normal = Normalise(path);
  auto it = files_.find(normal);
  if (it == files_.end()) {
    if (dirs_.count(normal) > 0) {
      throw DosError(dos::kPathFileAccessError, "open " + path);
    }
    throw DosError(MissingNumber(dirs_, normal), "open " + path);
  }
  return std::make_unique<MemoryReadStream>(it->second);
}

std::unique_ptr<dos::WriteStream> MemoryFileSystem::OpenWrite(
    const std::string& path, bool append) {
  CheckName(path, "create");
  std::string normal = Normalise(path);
  // The checks come before the first change, so a failed open leaves no file behind.
  if (dirs_.count(normal) > 0) {
    throw DosError(dos::kPathFileAccessError, "create " + path);
  }
  if (dirs_.count(ParentOf(normal)) == 0) {
    throw DosError(dos::kPathNotFound, "create " + path);
  }
  // Has to be tested before operator[] makes the entry. Only a new name changes the folder's
  // stamp, not new content in an existing file.
  if (files_.count(normal) == 0) Changed(normal);
  // The file exists from the moment it is opened, even if nothing is written to it.
  std::string& bytes = files_[normal];
  if (!append) bytes.clear();
  return std::make_unique<MemoryWriteStream>(*this, normal);
}

std::vector<dos::DirEntry> MemoryFileSystem::List(const std::string& dir) {
  CheckName(dir, "list");
  std::string normal = Normalise(dir);
  if (dirs_.count(normal) == 0)
    throw DosError(dos::kPathNotFound, "list " + dir);
  listed.push_back(normal);
  std::string prefix = ChildPrefix(normal);
  std::vector<dos::DirEntry> entries;
  // Relative entries never lie inside the absolute root, nor the reverse.
  auto child_name = [&](const std::string& path) -> std::string {
    std::string rest = path.substr(prefix.size());
    // The rest is empty when "" or "/" is listed and meets its own entry in `dirs_`. A slash marks
    // something deeper: listing "c" skips "c/spool/x.d", whose rest is "spool/x.d".
    if (rest.empty() || rest.find('/') != std::string::npos) return "";
    if (normal.empty() && rest[0] == '/') return "";
    return rest;
  };
  // Both containers are sorted, so the paths with this prefix lie together from lower_bound on,
  // and the loop can stop at the first that lacks it.
  for (auto it = files_.lower_bound(prefix);
       it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    std::string name = child_name(it->first);
    if (!name.empty()) entries.push_back({std::move(name), false});
  }
  for (auto it = dirs_.lower_bound(prefix);
       it != dirs_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
    std::string name = child_name(*it);
    if (!name.empty()) entries.push_back({std::move(name), true});
  }
  return entries;
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  CheckName(from, "rename");
  CheckName(to, "rename");
  std::string source = Normalise(from);
  std::string target = Normalise(to);
  auto it = files_.find(source);
  if (it == files_.end()) {
    if (dirs_.count(source) > 0) {
      throw std::logic_error("MemoryFileSystem renames files only: " + from);
    }
    throw DosError(MissingNumber(dirs_, source), "rename " + from);
  }
  if (dirs_.count(ParentOf(target)) == 0) {
    throw DosError(dos::kPathNotFound, "rename " + from + " to " + to);
  }
  if (dirs_.count(target) > 0) {
    throw DosError(dos::kPathFileAccessError, "rename " + from + " to " + to);
  }
  // Logged even when both names are the same, although the files and stamps then stay as they are.
  renamed.emplace_back(source, target);
  if (source == target) return;
  Changed(source);
  Changed(target);
  // Taken out before the erase makes the iterator invalid. A file already at the target is
  // replaced without an error.
  std::string bytes = std::move(it->second);
  files_.erase(it);
  files_[target] = std::move(bytes);
}

void MemoryFileSystem::Remove(const std::string& path) {
  CheckName(path, "remove");
  std::string normal = Normalise(path);
  auto it = files_.find(normal);
  if (it == files_.end()) {
    if (dirs_.count(normal) > 0) {
      throw DosError(dos::kPathFileAccessError, "remove " + path);
    }
    throw DosError(MissingNumber(dirs_, normal), "remove " + path);
  }
  files_.erase(it);
  Changed(normal);
  removed.push_back(normal);
}

void MemoryFileSystem::MakeDirectory(const std::string& path) {
  CheckName(path, "mkdir");
  std::string normal = Normalise(path);
  // Unlike AddDirectory, this makes one level only, and a name already used by a file or folder is
  // an error.
  if (dirs_.count(normal) > 0 || files_.count(normal) > 0) {
    throw DosError(dos::kDeviceIoError, "mkdir " + path + ": exists");
  }
  if (dirs_.count(ParentOf(normal)) == 0) {
    throw DosError(dos::kPathNotFound, "mkdir " + path);
  }
  dirs_.insert(normal);
  Changed(normal);
}

void MemoryFileSystem::AddFile(const std::string& path, std::string bytes) {
  std::string normal = Normalise(path);
  // Makes the parents as needed, so a test can name a deep path at once.
  AddDirectory(ParentOf(normal));
  if (files_.count(normal) == 0) Changed(normal);
  files_[normal] = std::move(bytes);
}

void MemoryFileSystem::AddDirectory(const std::string& path) {
  std::string normal = Normalise(path);
  // Climbs until it meets a folder that exists, whose own parents then exist too. For a new
  // "c/spool" it adds "c/spool" and counts a change in "c", then adds "c" and counts one in "",
  // where it stops.
  while (dirs_.insert(normal).second) {
    if (normal.empty() || normal == "/") break;
    Changed(normal);
    normal = ParentOf(normal);
  }
}

void MemoryFileSystem::RemoveDirectory(const std::string& path) {
  const std::string normal = Normalise(path);
  const std::string prefix = ChildPrefix(normal);
  // Takes away everything below the folder, not just its direct entries, and logs none of it in
  // `removed`.
  std::erase_if(files_, [&](const auto& file) {
    return file.first.compare(0, prefix.size(), prefix) == 0;
  });
  // The counts in `changes_` are raised, not erased: starting again from 0 could repeat a stamp
  // that a caller still holds.
  std::erase_if(dirs_, [&](const std::string& dir) {
    if (dir != normal && dir.compare(0, prefix.size(), prefix) != 0) {
      return false;
    }
    // A folder made again under this name is another folder, as on a host.
    ++changes_[dir];
    return true;
  });
  Changed(normal);
}

std::optional<std::string> MemoryFileSystem::DirectoryStamp(
    const std::string& dir) {
  if (!stamps_ || dir.find('\0') != std::string::npos) return std::nullopt;
  const std::string normal = Normalise(dir);
  if (dirs_.count(normal) == 0) return std::nullopt;
  // A folder without changes so far gives "0". Stamps are for comparing only: equal ones mean that
  // no entry came or went, though the bytes of a file may differ.
  return std::to_string(changes_[normal]);
}

void MemoryFileSystem::Changed(const std::string& normal) {
  // Takes the entry that came or went, not the folder; the count belongs to its parent.
  ++changes_[ParentOf(normal)];
}

bool MemoryFileSystem::HasFile(const std::string& path) const {
  return files_.count(Normalise(path)) > 0;
}

std::string MemoryFileSystem::FileBytes(const std::string& path) const {
  auto it = files_.find(Normalise(path));
  // A missing file and an empty one look the same here; HasFile tells them apart.
  return it == files_.end() ? std::string() : it->second;
}

std::map<std::string, std::string> MemoryFileSystem::Files(
    const std::string& dir) const {
  // Gives the whole tree below `dir`, keyed by full normal path, and adds nothing to `listed`, so
  // a test's own look does not show up among the logged listings.
  std::string prefix = ChildPrefix(Normalise(dir));
  std::map<std::string, std::string> result;
  for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    result.insert(*it);
  }
  return result;
}

}  // namespace testing_support
