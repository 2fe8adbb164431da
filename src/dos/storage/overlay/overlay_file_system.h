// A layer over the host file system that holds files itself: the work
// folder's scratch files of a run, and (for a dry run) a private copy of
// every folder. The layer routes each call by the folder of its path; its
// parts each do one job:
// - work_files.h, the work-file store: the pictures of the folders it
//   holds, the held files and their streams, what it knows of whole copies,
//   and the writing out to the host;
// - private_copy.h, the private copy of a dry run;
// - blob.h, blob_readers.h, the bytes of a held file in the
//   representations that spare copies; detached_reads.h, those read on
//   threads of their own (storage/producer_pipe.h).
//
// A folder is handled in one of three ways:
// - real (the default): every operation goes to the file system below (the
//   kept listings of storage/caching_file_system.h over the host).
// - scratch (KeepScratch): a file created there lives in this layer, in
//   memory or, when large, in a spill file without a name
//   (FileSystem::CreateSpillFile), so no directory entry is made or removed
//   for it; WriteOut() puts every such file still there into the folder,
//   whole, with the time it was last written. Files that were there when
//   the folder became scratch are real and handled by the host as before.
//   A kill loses the held files and nothing else.
// - private (Mode::kPrivate, for every folder): the host's files are read,
//   never changed; writes, renames and removals change only this layer's
//   picture (copy on write), so nothing is written anywhere.
//
// Memory stays flat: one file grows in memory up to Limits::file_in_memory
// bytes, and all of them together up to Limits::memory_total; past that the
// largest files that nobody is writing move to spill files (and a file
// past its own limit moves itself). Copies within the layer share bytes, a
// line-end rewrite of a held file is a view of its bytes converted while
// they are read (a round trip gives the old bytes back), and a copy that
// the layer made whole is known to hold its source's bytes without reading
// either file. Those shortcuts are offered through HeldFileShortcuts
// (held_file_shortcuts.h); what a host offers beyond the seam (a file kept
// open, a copy begun ahead: host_extras.h) the layer is given when made.
//
// Threads: one thread at a time calls the layer and uses its streams. A
// held file of a large message may be read on threads of the layer's own
// (detached_reads.h); those touch none of the layer's objects.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/storage/host_extras.h"
#include "dos/storage/overlay/blob.h"
#include "dos/storage/overlay/private_copy.h"
#include "dos/storage/overlay/work_files.h"
#include "dos/storage/work_folder_holder.h"

namespace dos {

class OverlayFileSystem : public FileSystem,
                          public HeldFileShortcuts,
                          public WorkFolderHolder {
 public:
  enum class Mode {
    kPassThrough,  // folders are real unless made scratch
    kPrivate,      // every folder is private: nothing reaches the host
  };
  using Limits = OverlayLimits;

  // Over `lower`; `host` is what the host below offers beyond the seam
  // (null: nothing). Both must outlive the layer.
  OverlayFileSystem(FileSystem& lower, HostExtras* host,
                    Mode mode = Mode::kPassThrough, Limits limits = {});
  // Over `lower`, taking its HostExtras where it is a host itself.
  explicit OverlayFileSystem(FileSystem& lower, Mode mode = Mode::kPassThrough,
                             Limits limits = {});
  ~OverlayFileSystem() override;
  OverlayFileSystem(const OverlayFileSystem&) = delete;
  OverlayFileSystem& operator=(const OverlayFileSystem&) = delete;

  // Files created in the host folder `dir` from now on are held here until
  // WriteOut(). Spill files are made near it. A private copy holds every
  // file already: there it only places the spill files. Throws as List.
  void KeepScratch(const std::string& dir) override;
  // Where spill files are made (by default near the first scratch folder,
  // else in the current folder; the host makes them without a name).
  void SetSpillFolder(const std::string& dir);

  // Writes every held file of the scratch folders into its folder (whole:
  // under a hidden name first, then renamed), gives it the time it was last
  // written, and lets it go. A file that cannot be written is left out (and
  // listed); the others are written all the same. Never throws.
  std::vector<Failure> WriteOut() override;

  // Bytes held in memory now, and at most so far (for tests).
  std::size_t MemoryInUse() const;
  std::size_t PeakMemory() const;
  // How many paths the layer follows the changes of now (for tests).
  std::size_t FollowedPaths() const { return work_.FollowedPaths(); }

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
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override;
  // Held folders' pictures are kept; real ones where the layer below
  // keeps them.
  bool KeepsListings() const override {
    return mode_ == Mode::kPrivate || lower_.KeepsListings();
  }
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
  // A private copy has nothing to make durable; otherwise the host's
  // flush (held files are in memory and need none).
  std::unique_ptr<PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override;

  // The shortcuts (held_file_shortcuts.h).
  bool IsCopyOf(const std::string& target, const std::string& source) override;
  bool KnownSame(const std::string& a, const std::string& b) override;
  bool KeepsOpenedInfo(const std::string& dir) override;
  std::optional<FileInfo> TakeSourceAsOpened(
      const std::string& target, const std::string& source) override;
  bool RewriteLineEnds(const std::string& path, LineEnds to) override;
  bool WriteTransformed(const std::string& source, const std::string& target,
                        const TransformMaker& transform) override;
  bool WriteDerived(const std::string& source, const std::string& target,
                    std::shared_ptr<const Derivation> derivation) override;
  bool AppendPart(ReadStream& source, std::uint64_t offset,
                  std::uint64_t length, WriteStream& to) override;
  bool AppendLines(ReadStream& from, WriteStream& to) override;
  // Passed to the host only for a large file whose work copy this layer
  // made, from and into real folders.
  void PrepareCopy(const std::string& source, const std::string& dir) override;

 private:
  // The picture of the held folder `dir`: a scratch one, or in a private
  // copy every folder (made when first asked for). nullptr: the folder is
  // real, or a private copy has no such folder.
  overlay::HeldFolder* Held(const std::string& dir);
  // Whether `source` is a held file that no one writes, so that a file can
  // be made of it at `target` (whose folder's picture a private copy then
  // has). Throws 76 for a name holding a NUL.
  bool HeldSource(const std::string& source, const std::string& target);
  // OpenRead, or (`through_links`) OpenReadThroughLinks.
  std::unique_ptr<ReadStream> Open(const std::string& path, bool through_links);
  // Rename or Replace (`replace`).
  void Move(const std::string& from, const std::string& to, bool replace);
  bool Private() const { return mode_ == Mode::kPrivate; }

  FileSystem& lower_;
  HostExtras* host_extras_;  // null when there is no host below
  Mode mode_;
  overlay::WorkFiles work_;
  overlay::PrivateCopy private_;
  // Host files of limits::kLargeFile bytes or more copied into held files
  // (the work copies of large messages), for PrepareCopy.
  std::set<std::string> large_copied_;
  bool spill_dir_set_ = false;
};

}  // namespace dos
