// The host implementations of the platform interfaces. Only their .cpp files
// call the operating system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "dos/storage/file_system.h"

namespace dos {

class HostFlusher;
class HostWriteback;

class HostFileSystem : public FileSystem {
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
  void Copy(ReadStream& from, WriteStream& to) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& temp, const std::string& path) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;
  std::optional<std::string> Identity(const std::string& path) override;
  std::optional<std::string> DirectoryStamp(const std::string& dir) override;
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& dir) override;
  std::unique_ptr<HeldBytes> Keep(std::unique_ptr<ReadStream>& stream) override;
  void PrepareCopy(const std::string& source, const std::string& dir) override;
  std::unique_ptr<PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override;
  void SetModificationTime(const std::string& path,
                           std::int64_t mtime) override;

 private:
  // Started by the first flush; its thread and open folders last as long
  // as the file system.
  std::shared_ptr<HostFlusher> flusher_;
  // Shared with the files it writes; its thread starts with the first
  // large file closed (see HostWriteStream::Close).
  const std::shared_ptr<HostWriteback>& Writeback();
  std::shared_ptr<HostWriteback> writeback_;
  // Copies begun by PrepareCopy and not taken yet.
  struct Prepared;
  std::vector<std::unique_ptr<Prepared>> prepared_;
  // Ends a copy begun ahead for `from` into `to` (host streams), if there
  // is one and it still holds; false otherwise (the copy is then made as
  // usual).
  bool TakePrepared(ReadStream& from, WriteStream& to);
};

// stdout for screen lines, stderr for command messages. Clears only when
// stdout is a terminal that can clear: TERM set and not "dumb" (read from
// `env` once).
class HostConsole : public Console {
 public:
  explicit HostConsole(Environment& env);
  void WriteLine(std::string_view text) override;
  void Clear() override;
  void ErrorLine(std::string_view text) override;
  void WriteBytes(std::string_view bytes) override;

 private:
  bool may_clear_;
};

class HostClock : public Clock {
 public:
  LocalTime Now() override;
};

class HostEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override;
  std::string WorkingFolder() override;
  bool ChangeWorkingFolder(const std::string& path,
                           std::string& error) override;
};

}  // namespace dos
