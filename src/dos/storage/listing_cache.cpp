#include "dos/storage/listing_cache.h"

#include <algorithm>
#include <utility>

#include "dos/host_paths.h"

namespace dos {

std::vector<DirEntry> Listing::WithPrefix(std::string_view prefix) const {
  std::vector<DirEntry> found;
  if (prefix.empty()) found.reserve(index_.size());
  index_.ForPrefix(prefix, [&found](const std::string& name, const Kind& kind) {
    DirEntry entry{name, kind.is_directory};
    entry.is_special = kind.is_special;
    found.push_back(std::move(entry));
  });
  return found;
}

ListingCache::ListingCache(FileSystem& host, Trust trust)
    : host_(host), trust_(trust) {}

const Listing* ListingCache::Current(const std::string& dir,
                                     bool read_if_needed,
                                     std::vector<DirEntry>* read) {
  auto it = kept_.find(dir);
  if (it != kept_.end()) {
    Kept& kept = it->second;
    const auto now = std::chrono::steady_clock::now();
    if (now - kept.confirmed < kept.trust) return &kept.listing;
    // The run's own changes moved the stamp too: only a listing the run
    // left alone can be confirmed by it.
    if (!kept.changed_by_run) {
      const std::optional<std::string> stamp = host_.DirectoryStamp(dir);
      if (stamp && *stamp == kept.stamp) {
        kept.confirmed = now;
        return &kept.listing;
      }
    }
    kept_.erase(it);
  }
  return read_if_needed ? Read(dir, read) : nullptr;
}

const Listing* ListingCache::Read(const std::string& dir,
                                  std::vector<DirEntry>* read) {
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::string> stamp = host_.DirectoryStamp(dir);
  std::vector<DirEntry> entries = host_.List(dir);
  // A folder that changed while it was being read gets no kept listing.
  const std::optional<std::string> after =
      stamp ? host_.DirectoryStamp(dir) : std::nullopt;
  if (!stamp || !after || *after != *stamp) {
    if (read != nullptr) *read = std::move(entries);
    return nullptr;
  }
  Kept kept;
  for (const DirEntry& entry : entries) {
    kept.listing.Put(entry.name, entry.is_directory, entry.is_special);
  }
  kept.stamp = *stamp;
  kept.confirmed = std::chrono::steady_clock::now();
  // Reading a big folder again costs a fraction of the time at most.
  kept.trust = std::max<std::chrono::steady_clock::duration>(
      trust_.minimum, (kept.confirmed - start) * trust_.per_read);
  return &kept_.insert_or_assign(dir, std::move(kept)).first->second.listing;
}

void ListingCache::Note(const std::string& path, bool exists, bool is_directory,
                        bool is_special) {
  auto it = kept_.find(HostParent(path));
  if (it == kept_.end()) return;
  const std::string_view name = HostBaseName(path);
  if (exists) {
    it->second.listing.Put(name, is_directory, is_special);
  } else {
    it->second.listing.Erase(name);
  }
  it->second.changed_by_run = true;
}

void ListingCache::Forget(const std::string& dir) { kept_.erase(dir); }

}  // namespace dos
