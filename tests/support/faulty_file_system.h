// A FileSystem laid over another one that fails on cue, for tests of what a
// stage does when the disk fills up, a file cannot be opened, or a file
// disappears under it. Everything not cued passes through unchanged.
//
// Paths are the host paths the wrapped file system sees (e.g.
// "c/work/temp.txt"); a cue names a path by a substring of it, ASCII case
// ignored, so "temp.txt" hits every temp.txt and TEMP.TXT. Channels hand their
// output to the file system in large pieces (at Flush, at Close and every 64
// KiB), so a write cued on a channel's file fails when that channel is flushed
// or closed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/forwarding_file_system.h"

namespace testing_support {

class FaultyFileSystem : public dos::ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(dos::FileSystem& inner)
      : ForwardingFileSystem(inner) {}

  // Disk full: the first `writes` WriteStream::Write calls (counted across
  // every file) succeed, every later one throws 61 and writes nothing, as a
  // full disk stays full.
  void DiskFullAfterWrites(std::size_t writes) { full_after_ = writes; }
  // Disk full for files whose path holds `part`: every write to them throws
  // 61 and writes nothing (opening them still works).
  void DiskFullFor(std::string part) { full_paths_.push_back(std::move(part)); }
  // Permission denied: OpenRead, OpenWrite and CreateNew of a path holding
  // `part` throw 70.
  void DenyOpen(std::string part) { denied_paths_.push_back(std::move(part)); }
  // A file that vanishes: right before the `nth` (1-based) OpenRead of a path
  // holding `part`, that file is removed from the wrapped file system, so the
  // open (and every later one) fails with 53.
  void VanishBeforeOpen(std::string part, int nth);
  // A file missing for a moment: the next OpenRead of a path holding `part`
  // throws 53; the file itself is left alone and later opens work.
  void MissingOnce(std::string part) {
    missing_once_.push_back(std::move(part));
  }

  // WriteStream::Write calls so far, failed ones included.
  std::size_t writes() const { return writes_; }

  std::unique_ptr<dos::ReadStream> OpenRead(const std::string& path) override;
  std::unique_ptr<dos::WriteStream> OpenWrite(const std::string& path,
                                              bool append) override;
  std::unique_ptr<dos::WriteStream> CreateNew(const std::string& path) override;
  // Through CreateNew, so that its cues strike spill files too (a spill
  // file is a hidden file named ".attxfer-spill-*").
  std::unique_ptr<dos::SpillFile> CreateSpillFile(
      const std::string& dir) override {
    return FileSystem::CreateSpillFile(dir);
  }

 private:
  friend class FaultyWriteStream;
  struct Vanish {
    std::string part;
    int nth;
    int opens = 0;
  };
  // Counts one write to `path` and throws 61 when it is cued to fail.
  void BeforeWrite(const std::string& path);
  // Throws 70 when opening `path` is cued to be denied.
  void CheckOpen(const std::string& path, const char* action) const;
  std::optional<std::size_t> full_after_;
  std::vector<std::string> full_paths_;
  std::vector<std::string> denied_paths_;
  std::vector<Vanish> vanishing_;
  std::vector<std::string> missing_once_;
  std::size_t writes_ = 0;
};

}  // namespace testing_support
