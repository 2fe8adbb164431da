#include "dos/storage/caching_file_system.h"

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"

namespace dos {

std::unique_ptr<ReadStream> CachingFileSystem::OpenRead(
    const std::string& path) {
  try {
    return inner().OpenRead(path);
  } catch (const DosError& error) {
    // A name the kept listing holds is gone: the folder is read again.
    if (error.number() == kFileNotFound || error.number() == kPathNotFound) {
      cache_.Forget(HostParent(path));
    }
    throw;
  }
}

std::unique_ptr<WriteStream> CachingFileSystem::OpenWrite(
    const std::string& path, bool append) {
  std::unique_ptr<WriteStream> stream = inner().OpenWrite(path, append);
  cache_.Note(path, /*exists=*/true);
  return stream;
}

std::unique_ptr<WriteStream> CachingFileSystem::CreateNew(
    const std::string& path) {
  const std::string dir = HostParent(path);
  if (const Listing* listing = cache_.Current(dir, /*read_if_needed=*/true);
      listing != nullptr && listing->Find(HostBaseName(path)) != nullptr) {
    return nullptr;
  }
  std::unique_ptr<WriteStream> stream = inner().CreateNew(path);
  if (stream) {
    cache_.Note(path, /*exists=*/true);
  } else {
    // Taken by something the listing did not know: it is read again.
    cache_.Forget(dir);
  }
  return stream;
}

std::vector<DirEntry> CachingFileSystem::List(const std::string& dir) {
  return ListPrefix(dir, "");
}

std::vector<DirEntry> CachingFileSystem::ListPrefix(const std::string& dir,
                                                    std::string_view prefix) {
  std::vector<DirEntry> read;
  if (const Listing* listing = cache_.Current(dir, true, &read)) {
    return listing->WithPrefix(prefix);
  }
  // No stamp from the host, or the folder changed while it was read: the
  // host's answer as it stood.
  std::erase_if(read, [prefix](const DirEntry& entry) {
    return !StartsWithIgnoreCase(entry.name, prefix);
  });
  return read;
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
  const std::string from_dir = HostParent(from);
  const std::string to_dir = HostParent(to);
  bool is_directory = false;
  bool is_special = false;
  if (const Listing* source = cache_.Current(from_dir, false)) {
    if (const Listing::Kind* moved = source->Find(HostBaseName(from))) {
      is_directory = moved->is_directory;
      is_special = moved->is_special;
    }
  }
  if (replace) {
    // Nothing to swap with where the folder, as kept, has no such name: a
    // rename does the same in one call.
    const Listing* target = cache_.Current(to_dir, false);
    replace = target == nullptr || target->Find(HostBaseName(to)) != nullptr;
  }
  try {
    if (replace) {
      inner().Replace(from, to);
    } else {
      inner().Rename(from, to);
    }
  } catch (const DosError&) {
    cache_.Forget(from_dir);
    cache_.Forget(to_dir);
    throw;
  }
  if (from == to) return;
  cache_.Note(from, /*exists=*/false);
  cache_.Note(to, /*exists=*/true, is_directory, is_special);
}

void CachingFileSystem::Remove(const std::string& path) {
  try {
    inner().Remove(path);
  } catch (const DosError&) {
    cache_.Forget(HostParent(path));
    throw;
  }
  cache_.Note(path, /*exists=*/false);
}

void CachingFileSystem::MakeDirectory(const std::string& path) {
  inner().MakeDirectory(path);
  cache_.Note(path, /*exists=*/true, /*is_directory=*/true);
}

}  // namespace dos
