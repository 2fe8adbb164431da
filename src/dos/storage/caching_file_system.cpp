#include "dos/storage/caching_file_system.h"

#include "dos/ascii_case.h"
#include "dos/host_paths.h"

namespace dos {

CachingFileSystem::Listing::Index::iterator CachingFileSystem::Listing::Locate(
    std::string_view name) {
  auto [it, end] = index_.equal_range(UpperAsciiCopy(name));
  for (; it != end; ++it) {
    if (entries_[it->second].name == name) return it;
  }
  return index_.end();
}

CachingFileSystem::Listing::Index::const_iterator
CachingFileSystem::Listing::Locate(std::string_view name) const {
  auto [it, end] = index_.equal_range(UpperAsciiCopy(name));
  for (; it != end; ++it) {
    if (entries_[it->second].name == name) return it;
  }
  return index_.end();
}

void CachingFileSystem::Listing::Put(std::string_view name, bool is_directory,
                                     bool is_special) {
  auto it = Locate(name);
  if (it != index_.end()) {
    entries_[it->second].is_directory = is_directory;
    entries_[it->second].is_special = is_special;
    return;
  }
  index_.emplace(UpperAsciiCopy(name), entries_.size());
  entries_.push_back({std::string(name), is_directory, is_special});
}

void CachingFileSystem::Listing::Erase(std::string_view name) {
  auto it = Locate(name);
  if (it == index_.end()) return;
  // The last entry moves into the gap, so a removal costs no more in a big
  // folder than in a small one.
  const std::size_t gap = it->second;
  const std::size_t last = entries_.size() - 1;
  index_.erase(it);
  if (gap != last) {
    auto moved = Locate(entries_[last].name);
    moved->second = gap;
    entries_[gap] = std::move(entries_[last]);
  }
  entries_.pop_back();
}

const DirEntry* CachingFileSystem::Listing::Find(std::string_view name) const {
  auto it = Locate(name);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::vector<DirEntry> CachingFileSystem::Listing::WithPrefix(
    std::string_view prefix) const {
  std::vector<DirEntry> found;
  const std::string folded = UpperAsciiCopy(prefix);
  for (auto it = index_.lower_bound(folded);
       it != index_.end() && it->first.starts_with(folded); ++it) {
    found.push_back(entries_[it->second]);
  }
  return found;
}

const CachingFileSystem::Listing* CachingFileSystem::Current(
    const std::string& dir, std::vector<DirEntry>& read) {
  std::optional<std::string> stamp = inner().DirectoryStamp(dir);
  auto it = listings_.find(dir);
  if (it != listings_.end()) {
    if (stamp && it->second.stamp() == *stamp) return &it->second;
    listings_.erase(it);
  }
  read = inner().List(dir);
  if (!stamp) return nullptr;
  // A folder that changed while it was being read gets no kept listing.
  std::optional<std::string> after = inner().DirectoryStamp(dir);
  if (!after || *after != *stamp) return nullptr;
  Listing& listing = listings_.emplace(dir, Listing(*stamp)).first->second;
  for (const DirEntry& entry : read) {
    listing.Put(entry.name, entry.is_directory, entry.is_special);
  }
  return &listing;
}

std::vector<DirEntry> CachingFileSystem::List(const std::string& dir) {
  std::vector<DirEntry> read;
  const Listing* listing = Current(dir, read);
  return listing ? listing->entries() : read;
}

std::vector<DirEntry> CachingFileSystem::ListPrefix(const std::string& dir,
                                                    std::string_view prefix) {
  std::vector<DirEntry> read;
  const Listing* listing = Current(dir, read);
  if (listing) return listing->WithPrefix(prefix);
  std::erase_if(read, [prefix](const DirEntry& entry) {
    return !StartsWithIgnoreCase(entry.name, prefix);
  });
  return read;
}

std::optional<std::string> CachingFileSystem::StampOfParent(
    const std::string& path) {
  const std::string dir = HostParent(path);
  if (listings_.find(dir) == listings_.end()) return std::nullopt;
  return inner().DirectoryStamp(dir);
}

void CachingFileSystem::Forget(const std::string& path) {
  listings_.erase(HostParent(path));
}

void CachingFileSystem::Note(const std::string& path, bool exists,
                             bool is_directory,
                             const std::optional<std::string>& stamp_before) {
  const std::string dir = HostParent(path);
  const std::string_view name = HostBaseName(path);
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  // The listing is kept only when nothing but this run touched the folder
  // since it was last brought up to date.
  if (!stamp_before || *stamp_before != it->second.stamp()) {
    listings_.erase(it);
    return;
  }
  std::optional<std::string> stamp = inner().DirectoryStamp(dir);
  if (!stamp) {
    listings_.erase(it);
    return;
  }
  if (exists) {
    it->second.Put(name, is_directory);
  } else {
    it->second.Erase(name);
  }
  it->second.set_stamp(std::move(*stamp));
}

std::unique_ptr<WriteStream> CachingFileSystem::OpenWrite(
    const std::string& path, bool append) {
  std::optional<std::string> before = StampOfParent(path);
  std::unique_ptr<WriteStream> stream = inner().OpenWrite(path, append);
  Note(path, true, false, before);
  return stream;
}

std::unique_ptr<WriteStream> CachingFileSystem::CreateNew(
    const std::string& path) {
  std::optional<std::string> before = StampOfParent(path);
  std::unique_ptr<WriteStream> stream = inner().CreateNew(path);
  // Taken or created, the name is there; only the kind of a taken name is
  // unknown, so that listing is read again.
  if (stream) {
    Note(path, true, false, before);
  } else {
    Forget(path);
  }
  return stream;
}

void CachingFileSystem::Rename(const std::string& from, const std::string& to) {
  Move(from, to, /*replace=*/false);
}

void CachingFileSystem::Replace(const std::string& temp,
                                const std::string& path) {
  Move(temp, path, /*replace=*/true);
}

void CachingFileSystem::Move(const std::string& from, const std::string& to,
                             bool replace) {
  auto move = [&] {
    if (replace) {
      inner().Replace(from, to);
    } else {
      inner().Rename(from, to);
    }
  };
  const std::string from_dir = HostParent(from);
  const std::string to_dir = HostParent(to);
  const std::string_view from_name = HostBaseName(from);
  const std::string_view to_name = HostBaseName(to);
  if (from_dir != to_dir) {
    std::optional<std::string> before_from = StampOfParent(from);
    std::optional<std::string> before_to = StampOfParent(to);
    try {
      move();
    } catch (...) {
      Forget(from);
      Forget(to);
      throw;
    }
    Note(from, false, false, before_from);
    Note(to, true, false, before_to);
    return;
  }
  // One folder: one stamp before and one after cover both names.
  std::optional<std::string> before = StampOfParent(from);
  if (replace && before) {
    // Nothing to swap with where the folder, as kept and unchanged, has no
    // such name: a rename does the same in one call.
    auto kept = listings_.find(from_dir);
    replace = !(kept->second.stamp() == *before &&
                kept->second.Find(to_name) == nullptr);
  }
  try {
    move();
  } catch (...) {
    Forget(from);
    throw;
  }
  auto it = listings_.find(from_dir);
  if (it == listings_.end()) return;
  std::optional<std::string> stamp = inner().DirectoryStamp(from_dir);
  if (!before || *before != it->second.stamp() || !stamp) {
    listings_.erase(it);
    return;
  }
  if (from_name != to_name) {
    const DirEntry* moved = it->second.Find(from_name);
    const bool is_directory = moved != nullptr && moved->is_directory;
    const bool is_special = moved != nullptr && moved->is_special;
    it->second.Erase(from_name);
    it->second.Put(to_name, is_directory, is_special);
  }
  it->second.set_stamp(std::move(*stamp));
}

void CachingFileSystem::Remove(const std::string& path) {
  std::optional<std::string> before = StampOfParent(path);
  try {
    inner().Remove(path);
  } catch (...) {
    Forget(path);
    throw;
  }
  Note(path, false, false, before);
}

void CachingFileSystem::MakeDirectory(const std::string& path) {
  std::optional<std::string> before = StampOfParent(path);
  inner().MakeDirectory(path);
  Note(path, true, true, before);
}

}  // namespace dos
