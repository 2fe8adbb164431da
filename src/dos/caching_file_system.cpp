#include "dos/caching_file_system.h"

namespace dos {
namespace {

// Folder and name of a host path; a bare name lies in ".".
void SplitHostPath(const std::string& path, std::string& dir,
                   std::string& name) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

}  // namespace

std::optional<std::string> CachingFileSystem::StampOfParent(
    const std::string& path) {
  std::string dir, name;
  SplitHostPath(path, dir, name);
  if (listings_.find(dir) == listings_.end()) return std::nullopt;
  return inner_.DirectoryStamp(dir);
}

void CachingFileSystem::Note(const std::string& path, bool exists,
                             bool is_directory,
                             const std::optional<std::string>& stamp_before) {
  std::string dir, name;
  SplitHostPath(path, dir, name);
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  // The listing is kept only when nothing but this run touched the folder
  // since it was last brought up to date.
  if (!stamp_before || *stamp_before != it->second.stamp) {
    listings_.erase(it);
    return;
  }
  std::optional<std::string> stamp = inner_.DirectoryStamp(dir);
  if (!stamp) {
    listings_.erase(it);
    return;
  }
  if (exists)
    it->second.entries[name] = is_directory;
  else
    it->second.entries.erase(name);
  it->second.stamp = *stamp;
}

std::vector<DirEntry> CachingFileSystem::List(const std::string& dir) {
  std::optional<std::string> stamp = inner_.DirectoryStamp(dir);
  auto it = listings_.find(dir);
  if (stamp && it != listings_.end() && it->second.stamp == *stamp) {
    std::vector<DirEntry> entries;
    entries.reserve(it->second.entries.size());
    for (const auto& [name, is_directory] : it->second.entries)
      entries.push_back({name, is_directory});
    return entries;
  }
  std::vector<DirEntry> entries = inner_.List(dir);
  if (!stamp) {
    if (it != listings_.end()) listings_.erase(it);
    return entries;
  }
  // A folder that changed while it was being read gets no kept listing.
  std::optional<std::string> after = inner_.DirectoryStamp(dir);
  if (!after || *after != *stamp) {
    if (it != listings_.end()) listings_.erase(it);
    return entries;
  }
  Listing listing;
  listing.stamp = *stamp;
  for (const DirEntry& entry : entries)
    listing.entries[entry.name] = entry.is_directory;
  listings_[dir] = std::move(listing);
  return entries;
}

std::unique_ptr<WriteStream> CachingFileSystem::OpenWrite(
    const std::string& path, bool append) {
  std::optional<std::string> before = StampOfParent(path);
  std::unique_ptr<WriteStream> stream = inner_.OpenWrite(path, append);
  Note(path, true, false, before);
  return stream;
}

void CachingFileSystem::Rename(const std::string& from, const std::string& to) {
  std::optional<std::string> before_from = StampOfParent(from);
  std::optional<std::string> before_to = StampOfParent(to);
  try {
    inner_.Rename(from, to);
  } catch (...) {
    std::string dir, name;
    SplitHostPath(from, dir, name);
    listings_.erase(dir);
    SplitHostPath(to, dir, name);
    listings_.erase(dir);
    throw;
  }
  std::string from_dir, to_dir, name;
  SplitHostPath(from, from_dir, name);
  SplitHostPath(to, to_dir, name);
  if (from_dir == to_dir) {
    // One change of the folder's stamp covers both names.
    auto it = listings_.find(from_dir);
    if (it == listings_.end()) return;
    std::optional<std::string> stamp = inner_.DirectoryStamp(from_dir);
    if (!before_from || *before_from != it->second.stamp || !stamp) {
      listings_.erase(it);
      return;
    }
    std::string from_name, to_name;
    SplitHostPath(from, from_dir, from_name);
    SplitHostPath(to, to_dir, to_name);
    bool is_directory = false;
    auto entry = it->second.entries.find(from_name);
    if (entry != it->second.entries.end()) {
      is_directory = entry->second;
      it->second.entries.erase(entry);
    }
    it->second.entries[to_name] = is_directory;
    it->second.stamp = *stamp;
    return;
  }
  Note(from, false, false, before_from);
  Note(to, true, false, before_to);
}

void CachingFileSystem::Remove(const std::string& path) {
  std::optional<std::string> before = StampOfParent(path);
  try {
    inner_.Remove(path);
  } catch (...) {
    std::string dir, name;
    SplitHostPath(path, dir, name);
    listings_.erase(dir);
    throw;
  }
  Note(path, false, false, before);
}

void CachingFileSystem::MakeDirectory(const std::string& path) {
  std::optional<std::string> before = StampOfParent(path);
  inner_.MakeDirectory(path);
  Note(path, true, true, before);
}

}  // namespace dos
