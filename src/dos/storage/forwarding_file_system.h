// A file system laid over another one: every call goes on to the file
// system below unchanged, so a layer (kept listings, a cued fault, a count
// of calls) overrides only the calls it changes.
//
// Every virtual is passed on, the ones with a default of their own too:
// CreateNew, Replace, ListPrefix and Copy reach the file system below
// whole, so its atomic creation, its swap-and-remove replacement, its kept
// listings and its own copying stay in force under the layer. A layer that
// changes a call must therefore also change the calls that do the same job
// another way:
//   OpenWrite  and CreateNew and CreateSpillFile (all make a file to write),
//   Rename     and Replace    (both move a file onto a name),
//   List       and ListPrefix (both read a folder),
//   OpenRead   and SameContent (both read files).
// (FileSystem's own CreateSpillFile and SameContent do their work through
// the calls above, so a layer may hand them to those.)
// Copy needs nothing of the kind: the file system below takes a shortcut
// only for streams it opened itself, so streams that a layer wraps are
// copied through the wrappers.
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
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override {
    return inner_.ListPrefix(dir, prefix);
  }
  bool KeepsListings() const override { return inner_.KeepsListings(); }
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
  std::unique_ptr<HeldBytes> Keep(
      std::unique_ptr<ReadStream>& stream) override {
    return inner_.Keep(stream);
  }
  bool SameContent(const std::string& a, const std::string& b) override {
    return inner_.SameContent(a, b);
  }
  bool IsCopyOf(const std::string& target, const std::string& source) override {
    return inner_.IsCopyOf(target, source);
  }
  bool RewriteLineEnds(const std::string& path, LineEnds to) override {
    return inner_.RewriteLineEnds(path, to);
  }
  bool WriteTransformed(const std::string& source, const std::string& target,
                        const TransformMaker& transform) override {
    return inner_.WriteTransformed(source, target, transform);
  }
  bool AppendLines(ReadStream& from, WriteStream& to) override {
    return inner_.AppendLines(from, to);
  }
  bool WriteDerived(const std::string& source, const std::string& target,
                    std::shared_ptr<const Derivation> derivation) override {
    return inner_.WriteDerived(source, target, std::move(derivation));
  }
  bool AppendPart(ReadStream& source, std::uint64_t offset,
                  std::uint64_t length, WriteStream& to) override {
    return inner_.AppendPart(source, offset, length, to);
  }
  void SetModificationTime(const std::string& path,
                           std::int64_t mtime) override {
    inner_.SetModificationTime(path, mtime);
  }
  void PrepareCopy(const std::string& source, const std::string& dir) override {
    inner_.PrepareCopy(source, dir);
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
