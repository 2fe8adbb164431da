// A file system for power-cut tests. The program sees a MemoryFileSystem
// through it; beside that, it keeps what a disk would hold if the power
// failed now, under the strict rules a program may rely on:
// - a file's bytes are on the disk only once a flush covered them
//   (FileSystem::StartFlush, done): a file written since holds what the last
//   flush saw of it, and a file made since that flush holds nothing;
// - names are the worst case for the bytes: every name made, changed or
//   removed up to the cut is on the disk (a journal commits them in order,
//   at any moment), so a file may be there under its new name with bytes it
//   never got.
// A flush covers what was written before it began, and counts only once the
// program sees it done: Done() answers false once before it answers true.
//
// Cut(n) takes the disk's picture just before the n-th operation that
// changes something (1 is before the first); the run then goes on as if
// nothing happened, and Disk() gives the picture to run again from.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "support/memory_file_system.h"

namespace testing_support {

class CrashFileSystem : public dos::FileSystem {
 public:
  // Every file `memory` holds now is on the disk.
  explicit CrashFileSystem(MemoryFileSystem& memory);
  ~CrashFileSystem() override;

  void CutBefore(std::size_t operation) { cut_before_ = operation; }
  // Flushes make nothing durable: a program that relied on them is caught.
  void IgnoreFlushes() { ignore_flushes_ = true; }
  std::size_t operations() const { return operations_; }
  // The disk at the cut (or now, when there was none): files by path, and
  // the folders.
  MemoryFileSystem Disk() const;

  dos::EntryKind Stat(const std::string& path) override;
  dos::FileInfo Info(const std::string& path) override;
  std::unique_ptr<dos::ReadStream> OpenRead(const std::string& path) override;
  std::unique_ptr<dos::WriteStream> OpenWrite(const std::string& path,
                                              bool append) override;
  std::unique_ptr<dos::WriteStream> CreateNew(const std::string& path) override;
  std::vector<dos::DirEntry> List(const std::string& dir) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& temp, const std::string& path) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;
  std::optional<std::string> DirectoryStamp(const std::string& dir) override;
  std::unique_ptr<dos::PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override;

  struct Inode {
    std::string on_disk;        // the bytes the last flush saw
    std::uint64_t version = 0;  // one more for every change of the bytes
    std::uint64_t flushed_version = 0;
  };

 private:
  class Writer;
  class Flush;
  friend class Writer;
  friend class Flush;

  // Counts an operation that changes something; takes the picture first
  // when it is the one to cut before.
  void Operation();
  static std::string Normal(const std::string& path);
  std::shared_ptr<Inode> InodeOf(const std::string& path);

  MemoryFileSystem& memory_;
  std::map<std::string, std::shared_ptr<Inode>> names_;  // normalised paths
  std::size_t operations_ = 0;
  std::size_t cut_before_ = 0;
  bool ignore_flushes_ = false;
  std::optional<std::map<std::string, std::string>> disk_;  // at the cut
  std::vector<std::string> dirs_;
};

}  // namespace testing_support
