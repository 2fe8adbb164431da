// A file system laid over another one: every operation of the seam goes on
// to the file system below unchanged, so a layer (kept listings, a cued
// fault, a count of calls) overrides only the calls it changes. The
// optional interfaces of the layer below (held_file_shortcuts.h,
// host_extras.h) are not passed on: under a layer the work is done through
// the seam.
//
// Every virtual is passed on, the ones with a default of their own too:
// CreateNew, Replace, ListPrefix and Copy reach the file system below
// whole, so its atomic creation, its swap-and-remove replacement, its kept
// listings and its own copying stay in force under the layer. A layer that
// changes a call must therefore also change the calls that do the same job
// another way:
//   OpenWrite  and CreateNew and CreateSpillFile (all make a file to write),
//   Rename     and Replace    (both move a file onto a name),
//   List       and ListPrefix (both read a folder).
// (FileSystem's own CreateSpillFile does its work through CreateNew, so a
// layer may hand it to that.)
// Copy needs nothing of the kind: the file system below takes a shortcut
// only for streams it opened itself, so streams that a layer wraps are
// copied through the wrappers.
//
// Threads: as the file system below.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/storage/file_system.h"

namespace dos {

class ForwardingFileSystem : public FileSystem {
 public:
  // `inner` must outlive this file system.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  EntryKind Stat(const std::string& path) override { return inner_.Stat(path); }
  bool IsSpecial(const std::string& path) override {
    return inner_.IsSpecial(path);
  }
  FileInfo Info(const std::string& path) override { return inner_.Info(path); }
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    return inner_.OpenRead(path);
  }
  std::unique_ptr<ReadStream> OpenReadThroughLinks(
      const std::string& path) override {
    return inner_.OpenReadThroughLinks(path);
  }
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override {
    return inner_.OpenWrite(path, append);
  }
  std::unique_ptr<WriteStream> CreateNew(const std::string& path) override {
    return inner_.CreateNew(path);
  }
  std::vector<DirEntry> List(const std::string& dir) override {
    return inner_.List(dir);
  }
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override {
    return inner_.ListPrefix(dir, prefix);
  }
  bool KeepsListings() const override { return inner_.KeepsListings(); }
  void Rename(const std::string& from, const std::string& to) override {
    inner_.Rename(from, to);
  }
  void Replace(const std::string& temp, const std::string& path) override {
    inner_.Replace(temp, path);
  }
  void Remove(const std::string& path) override { inner_.Remove(path); }
  void MakeDirectory(const std::string& path) override {
    inner_.MakeDirectory(path);
  }
  void Copy(ReadStream& from, WriteStream& to) override {
    inner_.Copy(from, to);
  }
  std::optional<std::string> Identity(const std::string& path) override {
    return inner_.Identity(path);
  }
  std::optional<std::string> DirectoryStamp(const std::string& dir) override {
    return inner_.DirectoryStamp(dir);
  }
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& dir) override {
    return inner_.CreateSpillFile(dir);
  }
  void SetModificationTime(const std::string& path,
                           std::int64_t mtime) override {
    inner_.SetModificationTime(path, mtime);
  }
  std::unique_ptr<PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override {
    return inner_.StartFlush(dirs);
  }

 protected:
  // The file system below, for the calls a layer changes.
  FileSystem& inner() const { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace dos
