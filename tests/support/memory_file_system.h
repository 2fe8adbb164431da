// An in-memory FileSystem for unit tests: paths map to bytes, folders are
// explicit, and every effect is recorded so tests check what happened. It
// raises the same error numbers as HostFileSystem (a contract suite runs
// both).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"

namespace testing_support {

class MemoryFileSystem : public dos::FileSystem {
 public:
  MemoryFileSystem();  // holds the folder "." (the current folder)

  dos::EntryKind Stat(const std::string& path) override;
  dos::FileInfo Info(const std::string& path) override;
  std::unique_ptr<dos::ReadStream> OpenRead(const std::string& path) override;
  std::unique_ptr<dos::WriteStream> OpenWrite(const std::string& path,
                                              bool append) override;
  std::vector<dos::DirEntry> List(const std::string& dir) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;
  // nullopt unless GiveStamps() was called (as on a host that cannot tell);
  // then a count of the changes to the folder's entries.
  std::optional<std::string> DirectoryStamp(const std::string& dir) override;

  // From now on folders have a DirectoryStamp, so a CachingFileSystem over
  // this one keeps listings. The test helpers below change stamps too, as
  // another program changing the folder would.
  void GiveStamps() { stamps_ = true; }

  // Test helpers. Paths are normalised ("./a//b" is "a/b").
  void AddFile(const std::string& path, std::string bytes);  // makes folders
  void AddDirectory(const std::string& path);                // makes parents
  void RemoveDirectory(const std::string& path);  // with all it holds
  bool HasFile(const std::string& path) const;
  std::string FileBytes(const std::string& path) const;  // "" if missing
  // Every file below `dir` (recursive), path -> bytes.
  std::map<std::string, std::string> Files(const std::string& dir = "") const;

  std::vector<std::string> removed;  // in order
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<std::string> listed;  // the folder of every List, normalised

 private:
  friend class MemoryWriteStream;
  // Counts a change to the entries of the folder holding `normal`.
  void Changed(const std::string& normal);

  std::map<std::string, std::string> files_;
  std::set<std::string> dirs_;
  bool stamps_ = false;
  std::map<std::string, std::uint64_t> changes_;  // folder -> changes
};

}  // namespace testing_support
