// The work-file store of the overlay (overlay_file_system.h): the pictures
// of the folders the overlay holds (a run's scratch folder, every folder of
// a private copy), the held files in them and their bytes (blob.h), the
// streams that read and write them, the record of the changes to every
// path and of the whole copies made (so a copy is known without reading),
// the files made of others (views, derived files), and the writing of held
// bytes out to the host.
//
// A held folder's picture holds every entry: the held files (kFile), and
// the host's entries (kLower...), which are the host's files at the same
// path (a scratch folder) or, in a private copy, at `lower` where one was
// renamed within the copy.
//
// Threads: used by the overlay's thread alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/folder_index.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/storage/host_extras.h"
#include "dos/storage/overlay/blob.h"
#include "dos/storage/overlay/held_streams.h"
#include "dos/storage/overlay/path_versions.h"
#include "dos/storage/work_folder_holder.h"

namespace dos::overlay {

// One entry of a held folder.
struct Node {
  // kLowerSpecial: an entry of the host that is no regular file and no
  // folder (DirEntry::is_special); the host answers for it. kDir: a folder
  // made in a private copy.
  enum class Kind : std::uint8_t {
    kLowerFile,
    kLowerDir,
    kLowerSpecial,
    kFile,
    kDir
  };
  Node() = default;
  explicit Node(Kind kind) : kind(kind) {}
  Node(const Node& other)
      : kind(other.kind), blob(other.blob), mtime(other.mtime) {
    // A copy of the picture is no copy of a host file.
    if (other.lower_) set_lower(*other.lower_);
  }
  Node& operator=(Node other) noexcept {
    kind = other.kind;
    blob = std::move(other.blob);
    mtime = other.mtime;
    opened_source = std::move(other.opened_source);
    lower_ = std::move(other.lower_);
    return *this;
  }
  Node(Node&&) noexcept = default;
  ~Node() = default;

  // A private copy's host file, where it was renamed; "" when the entry is
  // at its own path (every entry but those).
  const std::string& lower() const { return lower_ ? *lower_ : kAtItsPath; }
  void set_lower(std::string path) {
    lower_ = std::make_unique<std::string>(std::move(path));
  }

  Kind kind = Kind::kLowerFile;
  std::shared_ptr<Blob> blob;  // kFile
  std::int64_t mtime = 0;      // kFile; a lower file's when set in a copy
  // A kFile that is a whole copy of a host file, as it was made, until it
  // is asked for or changes (HeldFileShortcuts::TakeSourceAsOpened).
  std::unique_ptr<OpenedSource> opened_source;

 private:
  inline static const std::string kAtItsPath;
  // Apart, and only where there is one: a scratch folder of thousands of
  // work files has none.
  std::unique_ptr<std::string> lower_;
};

bool IsFolderKind(Node::Kind kind);
// The kind of a host entry as listed.
Node::Kind LowerKind(const DirEntry& entry);

struct HeldFolder {
  enum class Kind { kScratch, kPrivate };
  Kind kind = Kind::kScratch;
  FolderIndex<Node> nodes;

  std::vector<DirEntry> Entries(std::string_view prefix) const;
};

class WorkFiles : public HeldFileEvents {
 public:
  WorkFiles(FileSystem& lower, HostExtras* host, OverlayLimits limits);

  const std::shared_ptr<Store>& store() const { return store_; }

  // The picture of the held folder `dir` (a host path without a trailing
  // slash); null when it is not held.
  HeldFolder* Folder(const std::string& dir);
  // Holds `dir` from now on, its picture made of `entries` (the host's).
  HeldFolder& Hold(const std::string& dir, HeldFolder::Kind kind,
                   const std::vector<DirEntry>& entries);
  // The held file at `path`; null when there is none.
  Node* HeldNode(const std::string& path);

  // Each path's changes are followed while something holds it
  // (path_versions.h): a record of a whole copy holds while neither path
  // changed since.
  void Bump(const std::string& path);
  // `path` as it is now, held while the result lives.
  HeldVersion Opened(const std::string& path) {
    return HeldVersion(versions_, path);
  }
  std::size_t FollowedPaths() const { return versions_->held(); }
  const Provenance* CopiedFrom(const std::string& target);
  // A rename from `from` to `to`: both paths changed, and a record of a
  // whole copy into `from` now speaks of `to`.
  void Moved(const std::string& from, const std::string& to);
  bool IsCopyOf(const std::string& target, const std::string& source);
  // The record of a whole copy of the host file `source` opened so.
  OpenedSource SourceOf(const std::string& source, FileInfo opened);
  // HeldFileShortcuts::TakeSourceAsOpened.
  std::optional<FileInfo> TakeSourceAsOpened(const std::string& target,
                                             const std::string& source);
  bool KnownSame(const std::string& a, const std::string& b);

  // A new held file at `path` in `folder`.
  std::unique_ptr<WriteStream> NewFile(HeldFolder& folder,
                                       const std::string& path);
  // The held file `node` at `path` written again: emptied, or appended to.
  std::unique_ptr<WriteStream> Rewrite(Node& node, const std::string& path,
                                       bool append);
  // A stream writing the host file `path` (`inner`, the host's stream)
  // that remembers a whole copy into it.
  std::unique_ptr<WriteStream> WriteLower(const std::string& path,
                                          std::unique_ptr<WriteStream> inner);
  // A stream reading the host file at `path` (`inner`, the host's stream).
  std::unique_ptr<ReadStream> ReadLower(std::unique_ptr<ReadStream> inner,
                                        const std::string& path);
  // A stream reading the entry `node` at `path`: its bytes, or the host's
  // file (at node.lower where it was renamed in a private copy).
  std::unique_ptr<ReadStream> ReadNode(const Node& node,
                                       const std::string& path);

  // Makes `target` a held file whose bytes `make` makes of `source`'s (a
  // view, a derived file); false when either is not held here.
  bool PutMade(
      const std::string& source, const std::string& target,
      const std::function<std::shared_ptr<Blob>(const std::shared_ptr<Blob>&)>&
          make);
  // HeldFileShortcuts::RewriteLineEnds of a held file.
  bool RewriteLineEnds(const std::string& path, LineEnds to);

  // Writes the bytes of `blob` to the host file `path` (whole: a hidden
  // name first, then renamed, over a file there when `replace`), with
  // `mtime` when not 0. Throws; `path` is as it was then.
  void WriteToHost(const std::shared_ptr<Blob>& blob, const std::string& path,
                   std::int64_t mtime, bool replace);

  using Failure = WorkFolderHolder::Failure;
  // Writes every held file of the scratch folders into its folder
  // (WriteToHost) and lets it go. A file that cannot be written is left
  // out (and listed); the others are written all the same. Never throws.
  std::vector<Failure> WriteOut();

  // HeldFileEvents.
  void HeldFileClosed(const std::string& path, const Blob* blob,
                      const OpenedSource* copied) override;
  void Repoint(const std::string& path, const Blob* old_bytes,
               std::shared_ptr<Blob> bytes) override;
  void LowerFileClosed(const std::string& path,
                       const Provenance& provenance) override;

 private:
  // A concatenation with LF ends made part by part, or nullptr (see the
  // definition).
  std::shared_ptr<Blob> LfByParts(const std::shared_ptr<Blob>& whole);

  FileSystem& lower_;
  std::shared_ptr<Store> store_;
  std::map<std::string, HeldFolder> folders_;  // by host path
  // Drops the records of whole copies that no longer hold, once there are
  // twice as many as at the last sweep: a record whose source went (an
  // original removed after its delivery) is never asked for again.
  void SweepRecords();

  std::shared_ptr<PathVersions> versions_ = std::make_shared<PathVersions>();
  std::unordered_map<std::string, Provenance> provenance_;  // by target
  // The folder of the last OpenedSource made, shared by the next ones from
  // there; and how many were made and not asked for (while none is, a
  // change of a path looks for none to end).
  std::shared_ptr<const std::string> source_dir_;
  std::size_t opened_sources_ = 0;
  std::size_t sweep_at_ = kFirstSweep;
  static constexpr std::size_t kFirstSweep = 64;
};

}  // namespace dos::overlay
