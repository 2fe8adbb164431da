// Folder listings kept between questions. A run matches "NAME.?" patterns
// and resolves names case-insensitively in the work and spool folders for
// every attachment, and those folders may hold thousands of files; listing
// them from the host each time made folder reads most of a run's cost.
//
// The one freshness rule: a listing read from the host is trusted for a
// while (Trust: at least 200 ms, or ten times what reading the folder
// took); the run's own creations, renames and removals are put into it
// meanwhile. Once that while is over, a listing the run did not change is
// kept if the folder's stamp (FileSystem::DirectoryStamp) is still the one
// it was read with, and trusted for another while; any other listing is
// read from the host again. So another program's change (new mail in the
// spool, a mail reader taking a message) is seen within that moment, and a
// name lookup costs no call to the host. A host without stamps has nothing
// kept.
//
// Threads: one thread at a time (the run's).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/folder_index.h"
#include "dos/storage/storage_limits.h"

namespace dos {

// One folder's entries as last seen.
class Listing {
 public:
  // What a name is, as listed (the name itself is the index's key).
  struct Kind {
    bool is_directory = false;
    bool is_special = false;
  };
  // Adds the entry, or sets its kind when the name is already there.
  void Put(std::string_view name, bool is_directory, bool is_special = false) {
    index_.Put(name, {is_directory, is_special});
  }
  void Erase(std::string_view name) { index_.Erase(name); }
  // What the entry of exactly that name is, null when the name is not
  // there.
  const Kind* Find(std::string_view name) const { return index_.Find(name); }
  // The entries whose names begin with `prefix`, ASCII case ignored (all of
  // them, in name order, for "").
  std::vector<DirEntry> WithPrefix(std::string_view prefix) const;

 private:
  FolderIndex<Kind> index_;
};

// How long a kept listing is trusted before its stamp is looked at again:
// `minimum`, or `per_read` times what reading the folder took.
struct ListingTrust {
  std::chrono::milliseconds minimum = limits::kListingTrust;
  int per_read = limits::kListingTrustPerRead;
};
// Trusted never: every question looks at the stamp (for tests that change
// a folder behind the cache's back).
inline constexpr ListingTrust kNoListingTrust{std::chrono::milliseconds{0}, 0};

class ListingCache {
 public:
  using Trust = ListingTrust;

  // `host` must outlive the cache.
  explicit ListingCache(FileSystem& host, Trust trust = {});

  // The kept listing of `dir` while it is current by the rule above; else,
  // with `read_if_needed`, read from the host now. nullptr when there is
  // none: not read, the host gives the folder no stamp, or the folder
  // changed while it was read (then `read`, when given, holds the entries
  // as read). Throws as List when it reads.
  const Listing* Current(const std::string& dir, bool read_if_needed,
                         std::vector<DirEntry>* read = nullptr);

  // The run made the entry `path` (a file, or a folder), or removed it
  // (`exists` false); a kept listing of its folder takes the change.
  void Note(const std::string& path, bool exists, bool is_directory = false,
            bool is_special = false);
  // A kept listing of `dir` is read from the host again next time (a
  // change failed, or a name it holds proved to be gone).
  void Forget(const std::string& dir);

 private:
  struct Kept {
    Listing listing;
    std::string stamp;  // the host's when it was read or last confirmed
    bool changed_by_run = false;
    std::chrono::steady_clock::time_point confirmed;
    std::chrono::steady_clock::duration trust{};
  };
  const Listing* Read(const std::string& dir, std::vector<DirEntry>* read);

  FileSystem& host_;
  Trust trust_;
  std::unordered_map<std::string, Kept> kept_;  // by host path
};

}  // namespace dos
