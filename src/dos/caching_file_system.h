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
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/file_system.h"

namespace dos {

class CachingFileSystem : public FileSystem {
 public:
  explicit CachingFileSystem(FileSystem& inner) : inner_(inner) {}

  EntryKind Stat(const std::string& path) override { return inner_.Stat(path); }
  FileInfo Info(const std::string& path) override { return inner_.Info(path); }
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    return inner_.OpenRead(path);
  }
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override;
  std::vector<DirEntry> List(const std::string& dir) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;
  std::optional<std::string> DirectoryStamp(const std::string& dir) override {
    return inner_.DirectoryStamp(dir);
  }

 private:
  struct Listing {
    std::string stamp;
    std::map<std::string, bool> entries;  // name -> is a folder
  };
  // Brings a kept listing of the folder holding `path` up to date after the
  // run itself changed that entry; drops the listing when the folder also
  // changed in another way.
  void Note(const std::string& path, bool exists, bool is_directory,
            const std::optional<std::string>& stamp_before);
  std::optional<std::string> StampOfParent(const std::string& path);

  FileSystem& inner_;
  std::map<std::string, Listing> listings_;
};

}  // namespace dos
