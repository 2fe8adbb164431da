// The host's file system: the seam (file_system.h) on the operating
// system's own files, and what a host offers the layer above it
// (host_extras.h). One implementation per platform, each in a folder of its
// own: storage/posix/ (Linux and other POSIX hosts) and storage/windows/;
// src/dos/CMakeLists.txt builds the one of the platform. Only those files
// call the operating system's file functions.
//
// Threads: one thread at a time calls a HostFileSystem and uses the streams
// it opened. The file system starts threads of its own (the flusher, the
// early writeback, the copies begun ahead) and ends them before its
// destructor returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/host_extras.h"

namespace dos {

class HostFileSystem : public FileSystem, public HostExtras {
 public:
  HostFileSystem();
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  EntryKind Stat(const std::string& path) override;
  bool IsSpecial(const std::string& path) override;
  FileInfo Info(const std::string& path) override;
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override;
  std::unique_ptr<ReadStream> OpenReadThroughLinks(
      const std::string& path) override;
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override;
  std::unique_ptr<WriteStream> CreateNew(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& dir) override;
#ifdef _WIN32
  // Windows' file systems ignore case themselves and find the names that
  // begin with a text in their own index of the folder, so a lookup asks
  // for those rather than asking about each case of a name (which Windows
  // would find in any case, under the spelling asked for, not the one the
  // folder holds).
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override;
  bool KeepsListings() const override { return true; }
#endif
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& temp, const std::string& path) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;
  void Copy(ReadStream& from, WriteStream& to) override;
  std::optional<std::string> Identity(const std::string& path) override;
  std::optional<std::string> DirectoryStamp(const std::string& dir) override;
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& dir) override;
  void SetModificationTime(const std::string& path,
                           std::int64_t mtime) override;
  std::unique_ptr<PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override;

  std::unique_ptr<HeldBytes> Keep(std::unique_ptr<ReadStream>& stream) override;
  void PrepareCopy(const std::string& source, const std::string& dir) override;
#ifndef _WIN32
  // The opening's fstat tells them.
  bool TellsInfoWhenOpened() const override { return true; }
#endif

 private:
  // What the host keeps between calls (its threads, its open folders, the
  // copies begun ahead): each platform's own.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dos
