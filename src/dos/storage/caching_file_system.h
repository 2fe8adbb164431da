// The kept folder listings (listing_cache.h) as a layer over the host: List
// and ListPrefix are answered from them, a name the listing holds is not
// created again, a Replace onto a name the folder does not hold is a plain
// rename, and the run's own creations, renames and removals go into them.
// Everything else passes straight through. Every stack a run uses has this
// layer right over the host (run_storage.h).
//
// Threads: one thread at a time, as the file system below.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/forwarding_file_system.h"
#include "dos/storage/listing_cache.h"

namespace dos {

class CachingFileSystem : public ForwardingFileSystem {
 public:
  explicit CachingFileSystem(FileSystem& inner, ListingTrust trust = {})
      : ForwardingFileSystem(inner), cache_(inner, trust) {}

  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override;
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override;
  std::unique_ptr<WriteStream> CreateNew(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& dir) override;
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override;
  // Over a file system that gives folders a stamp (the host's does).
  bool KeepsListings() const override { return true; }
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& temp, const std::string& path) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;

 private:
  // Rename or Replace (`replace`), and the kept listings brought along.
  void Move(const std::string& from, const std::string& to, bool replace);

  ListingCache cache_;
};

}  // namespace dos
