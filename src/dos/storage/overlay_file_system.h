// A layer over the host file system that holds files itself: the work
// folder's scratch files of a run, and (for a preview) a private copy of
// every folder.
//
// A folder is handled in one of three ways:
// - real (the default): every operation goes to the host. Its listing is
//   kept, brought up to date by the run's own changes, and read again from
//   the host when its stamp (FileSystem::DirectoryStamp) shows another
//   program's change; the stamp is looked at again only once the listing is
//   older than a short while (kMinimumTrust, or ten times what reading the
//   folder took), so a name lookup costs no call to the host.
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
// (held_file_shortcuts.h); what the host offers beyond the seam (a file
// kept open, a copy begun ahead: host_extras.h) the layer takes from the
// file system below it, when that is a host.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/storage/file_system.h"
#include "dos/storage/held_file_shortcuts.h"
#include "dos/storage/host_extras.h"

namespace dos {

namespace overlay {
class Blob;
struct Store;
class BlobWriter;
class LowerWriter;
}  // namespace overlay

// How much of the held files stays in memory (see OverlayFileSystem).
struct OverlayLimits {
  std::size_t file_in_memory = std::size_t{2} << 20;
  std::size_t memory_total = std::size_t{16} << 20;
};

class OverlayFileSystem : public FileSystem, public HeldFileShortcuts {
 public:
  enum class Mode {
    kPassThrough,  // folders are real unless made scratch
    kPrivate,      // every folder is private: nothing reaches the host
  };
  using Limits = OverlayLimits;
  // A kept listing of a real folder is trusted this long at least.
  static constexpr std::chrono::milliseconds kMinimumTrust{200};

  explicit OverlayFileSystem(FileSystem& lower, Mode mode = Mode::kPassThrough,
                             Limits limits = {});
  ~OverlayFileSystem() override;
  OverlayFileSystem(const OverlayFileSystem&) = delete;
  OverlayFileSystem& operator=(const OverlayFileSystem&) = delete;

  // Files created in the host folder `dir` from now on are held here until
  // WriteOut(). Spill files are made near it. Throws as List.
  void KeepScratch(const std::string& dir);
  // Where spill files are made (by default near the first scratch folder,
  // else in the current folder; the host makes them without a name).
  void SetSpillFolder(const std::string& dir);

  struct Failure {
    std::string path;  // host path
    int number;        // DOS error number
  };
  // Writes every held file of the scratch folders into its folder (whole:
  // under a hidden name first, then renamed), gives it the time it was last
  // written, and lets it go. A file that cannot be written is left out (and
  // listed); the others are written all the same. Never throws.
  std::vector<Failure> WriteOut();

  // Bytes held in memory now, and at most so far (for tests).
  std::size_t MemoryInUse() const;
  std::size_t PeakMemory() const;

  EntryKind Stat(const std::string& path) override;
  FileInfo Info(const std::string& path) override;
  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override;
  std::unique_ptr<WriteStream> OpenWrite(const std::string& path,
                                         bool append) override;
  std::unique_ptr<WriteStream> CreateNew(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& dir) override;
  std::vector<DirEntry> ListPrefix(const std::string& dir,
                                   std::string_view prefix) override;
  bool KeepsListings() const override { return true; }
  void Copy(ReadStream& from, WriteStream& to) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& temp, const std::string& path) override;
  void Remove(const std::string& path) override;
  void MakeDirectory(const std::string& path) override;
  std::optional<std::string> DirectoryStamp(const std::string& dir) override;
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& dir) override;
  // A private copy has nothing to make durable; otherwise the host's
  // flush (held files are in memory and need none).
  std::unique_ptr<PendingFlush> StartFlush(
      const std::vector<std::string>& dirs) override;
  void SetModificationTime(const std::string& path,
                           std::int64_t mtime) override;
  bool IsSpecial(const std::string& path) override;
  std::unique_ptr<ReadStream> OpenReadThroughLinks(
      const std::string& path) override;
  std::optional<std::string> Identity(const std::string& path) override;

  // The shortcuts (held_file_shortcuts.h).
  bool IsCopyOf(const std::string& target, const std::string& source) override;
  bool KnownSame(const std::string& a, const std::string& b) override;
  bool RewriteLineEnds(const std::string& path, LineEnds to) override;
  bool WriteTransformed(const std::string& source, const std::string& target,
                        const TransformMaker& transform) override;
  bool AppendLines(ReadStream& from, WriteStream& to) override;
  bool WriteDerived(const std::string& source, const std::string& target,
                    std::shared_ptr<const Derivation> derivation) override;
  bool AppendPart(ReadStream& source, std::uint64_t offset,
                  std::uint64_t length, WriteStream& to) override;
  // Passed to the host only for a large file whose work copy this layer
  // made, from and into real folders.
  void PrepareCopy(const std::string& source, const std::string& dir) override;

 private:
  friend class overlay::BlobWriter;
  friend class overlay::LowerWriter;

 public:
  // A copy the layer made whole: `source` at `source_version` went into
  // the file at `target_version`. (Public for the layer's own streams.)
  struct Provenance {
    std::string source;
    std::uint64_t source_version = 0;
    std::uint64_t target_version = 0;
  };

 private:
  enum class FolderKind { kReal, kScratch, kPrivate };

 public:
  struct Node {
    // kLowerSpecial: an entry of the host that is no regular file and no
    // folder (DirEntry::is_special); the host answers for it.
    enum class Kind { kLowerFile, kLowerDir, kLowerSpecial, kFile, kDir };
    Node() = default;
    explicit Node(Kind kind) : kind(kind) {}
    Kind kind = Kind::kLowerFile;
    std::shared_ptr<overlay::Blob> blob;  // kFile
    std::int64_t mtime = 0;               // kFile
    std::string lower;  // kLowerFile of a private folder: the host file
  };

 private:
  struct Folder {
    FolderKind kind = FolderKind::kReal;
    using Nodes = std::map<std::string, Node, std::less<>>;
    Nodes nodes;
    // The names folded to upper case, so the names that begin with a given
    // text are one range.
    std::multimap<std::string, Nodes::iterator, std::less<>> folded;
    // A real folder's listing: the host's stamp when it was read, whether
    // the run changed the folder since, and how long it is trusted.
    std::string stamp;
    bool changed_by_run = false;
    std::chrono::steady_clock::time_point confirmed;
    std::chrono::steady_clock::duration trust{};

    void Put(const std::string& name, Node node);
    void Erase(std::string_view name);
    Node* Find(std::string_view name);
    std::vector<DirEntry> Entries(std::string_view prefix) const;
  };
  // The folder's picture when the layer keeps one: always for scratch and
  // private folders (nullptr when a private folder does not exist), for a
  // real folder only while its listing is current (read again if
  // `list_if_needed`). Throws as List.
  using Read = std::optional<std::vector<DirEntry>>;
  Folder* FolderOf(const std::string& dir, bool list_if_needed,
                   Read* read = nullptr);
  // A real folder's listing read from the host; nullptr when the host gives
  // no stamp or the folder changed while it was read (then `read`, when
  // given, holds the entries as read).
  Folder* ReadListing(const std::string& dir, Read* read);
  // A private folder's picture: from its parent's picture where the layer
  // has one, else from the host.
  Folder* PrivateFolder(const std::string& dir);
  // Notes that the run changed `name` in a real folder whose listing is
  // kept (`exists` with kind), or drops the listing (`forget`).
  void NoteReal(const std::string& path, std::optional<Node::Kind> kind);
  void ForgetReal(const std::string& dir);

  std::unique_ptr<WriteStream> NewHeldFile(Folder& folder,
                                           const std::string& path);
  std::unique_ptr<WriteStream> WriteHeld(Node& node, const std::string& path,
                                         bool append);
  std::unique_ptr<WriteStream> WriteLower(const std::string& path,
                                          std::unique_ptr<WriteStream> inner);
  std::unique_ptr<ReadStream> ReadNode(const Node& node,
                                       const std::string& path);
  // Writes the bytes of `blob` to the host file `path` (whole: a hidden
  // name first, then renamed, over a file there when `replace`), with
  // `mtime` when not 0. Throws; `path` is as it was then.
  void WriteBlobToHost(const std::shared_ptr<overlay::Blob>& blob,
                       const std::string& path, std::int64_t mtime,
                       bool replace);
  void Move(const std::string& from, const std::string& to, bool replace);
  // A concatenation with LF ends made part by part, or nullptr (see the
  // definition).
  std::shared_ptr<overlay::Blob> LfByParts(
      const std::shared_ptr<overlay::Blob>& whole);
  // Makes `target` a held file whose bytes `make` makes of `source`'s
  // (a view, a derived file); false when either is not held here.
  bool PutMade(const std::string& source, const std::string& target,
               const std::function<std::shared_ptr<overlay::Blob>(
                   const std::shared_ptr<overlay::Blob>&)>& make);
  // Called by a held file's writer: it closed (the file's time is now), or
  // the file's bytes are now `bytes` (a whole copy shares them; a write to
  // shared bytes makes them the file's own).
  void HeldFileClosed(const std::string& path, const overlay::Blob* blob);
  void Repoint(const std::string& path, const overlay::Blob* old_bytes,
               std::shared_ptr<overlay::Blob> bytes);
  Node* HeldNode(const std::string& path);
  void LowerFileClosed(const std::string& path, const Provenance& provenance);

  std::uint64_t Version(const std::string& path) const;
  void Bump(const std::string& path);
  const Provenance* CopiedFrom(const std::string& target);

  FileSystem& lower_;
  HostExtras* host_extras_;  // the file system below, when it is a host
  Mode mode_;
  std::shared_ptr<overlay::Store> store_;
  // Host files of kLargeFile bytes or more copied into held files (the
  // work copies of large messages), for PrepareCopy.
  std::set<std::string> large_copied_;
  bool spill_dir_set_ = false;
  std::map<std::string, Folder> folders_;  // by host path
  std::unordered_map<std::string, std::uint64_t> versions_;
  std::uint64_t next_version_ = 0;
  std::unordered_map<std::string, Provenance> provenance_;
};

}  // namespace dos
