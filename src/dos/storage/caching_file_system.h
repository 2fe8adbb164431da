// Keeps folder listings between commands. A run matches "NAME.?" patterns
// and resolves names case-insensitively in the work and spool folders for
// every attachment, and those folders may hold thousands of files; listing
// them from the host each time made folder reads most of a run's cost.
//
// A kept listing is used while the folder's stamp (FileSystem::
// DirectoryStamp) is the one seen when the listing was made or last brought
// up to date; the run's own creations, renames and removals update the kept
// listing in place and take the new stamp. Any other change to the folder
// (new mail arriving in the spool) changes the stamp, and the next listing
// is read from the host again. Everything else passes straight through.
//
// A kept listing costs one stamp (one stat on the host) per question, and
// answers a case-insensitive name or a wildcard's fixed beginning from an
// index of its names, so a folder of thousands of files costs no more per
// lookup than a folder of ten.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/forwarding_file_system.h"

namespace dos {

class CachingFileSystem : public ForwardingFileSystem {
 public:
  explicit CachingFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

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
  // One folder's entries as last seen, with an index of the names folded to
  // upper case: ordered, so the names that begin with a given text are one
  // range of it.
  class Listing {
   public:
    explicit Listing(std::string stamp) : stamp_(std::move(stamp)) {}
    const std::string& stamp() const { return stamp_; }
    void set_stamp(std::string stamp) { stamp_ = std::move(stamp); }
    const std::vector<DirEntry>& entries() const { return entries_; }

    // Adds the entry, or sets its kind when the name is already there.
    void Put(std::string_view name, bool is_directory, bool is_special = false);
    void Erase(std::string_view name);
    // The entry of that name, null when the name is not there.
    const DirEntry* Find(std::string_view name) const;
    std::vector<DirEntry> WithPrefix(std::string_view prefix) const;

   private:
    using Index = std::multimap<std::string, std::size_t, std::less<>>;
    Index::iterator Locate(std::string_view name);
    Index::const_iterator Locate(std::string_view name) const;

    std::string stamp_;
    std::vector<DirEntry> entries_;  // in no particular order
    Index index_;                    // folded name -> position in entries_
  };

  // The kept listing of `dir`, read from the host when there is none or the
  // folder changed; nullptr when the host gives the folder no stamp or it
  // changed while being read; then `read` holds the entries read. Throws as
  // List.
  const Listing* Current(const std::string& dir, std::vector<DirEntry>& read);
  // Brings a kept listing of the folder holding `path` up to date after the
  // run itself changed that entry; drops the listing when the folder also
  // changed in another way.
  void Note(const std::string& path, bool exists, bool is_directory,
            const std::optional<std::string>& stamp_before);
  // Rename or Replace (`replace`), and the kept listings brought along.
  void Move(const std::string& from, const std::string& to, bool replace);
  std::optional<std::string> StampOfParent(const std::string& path);
  void Forget(const std::string& path);

  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace dos
