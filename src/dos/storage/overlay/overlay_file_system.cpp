#include "dos/storage/overlay/overlay_file_system.h"

#include <utility>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/overlay/blob_readers.h"
#include "dos/storage/overlay/held_streams.h"
#include "dos/storage/overlay/overlay_errors.h"
#include "dos/storage/storage_limits.h"

namespace dos {

using overlay::AFolder;
using overlay::Blob;
using overlay::BlobReader;
using overlay::BlobWriter;
using overlay::CheckName;
using overlay::HeldFolder;
using overlay::IsFolderKind;
using overlay::LowerReader;
using overlay::LowerWriter;
using overlay::Missing;
using overlay::Node;
using overlay::NoFolder;
using overlay::PlainReader;
using overlay::Provenance;
using Kind = overlay::Node::Kind;

namespace {

bool IsRoot(const std::string& path) {
  return path.empty() || path == "." || path == "/";
}

}  // namespace

OverlayFileSystem::OverlayFileSystem(FileSystem& lower, HostExtras* host,
                                     Mode mode, Limits limits)
    : lower_(lower),
      host_extras_(host),
      mode_(mode),
      work_(lower, host, limits),
      private_(lower, work_) {}

OverlayFileSystem::OverlayFileSystem(FileSystem& lower, Mode mode,
                                     Limits limits)
    : OverlayFileSystem(lower, dynamic_cast<HostExtras*>(&lower), mode,
                        limits) {}

OverlayFileSystem::~OverlayFileSystem() = default;

std::size_t OverlayFileSystem::MemoryInUse() const {
  return work_.store()->used;
}
std::size_t OverlayFileSystem::PeakMemory() const {
  return work_.store()->peak;
}

void OverlayFileSystem::KeepScratch(const std::string& given) {
  // The folder as HostParent names it, without a trailing slash.
  std::string dir = given;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // A private copy holds every folder already. What it takes from the
  // run's work folder is where its spill files go, as the real run's do:
  // a dry run must not charge what it holds to the disk of the current
  // folder, which the real run fills with nothing but its log.
  if (!Private()) {
    work_.Hold(dir, HeldFolder::Kind::kScratch, lower_.List(dir));
  }
  if (!spill_dir_set_) {
    work_.store()->spill_dir = dir;
    spill_dir_set_ = true;
  }
}

void OverlayFileSystem::SetSpillFolder(const std::string& dir) {
  work_.store()->spill_dir = dir;
  spill_dir_set_ = true;
}

std::vector<OverlayFileSystem::Failure> OverlayFileSystem::WriteOut() {
  return work_.WriteOut();
}

HeldFolder* OverlayFileSystem::Held(const std::string& dir) {
  return Private() ? private_.Picture(dir) : work_.Folder(dir);
}

bool OverlayFileSystem::HeldSource(const std::string& source,
                                   const std::string& target) {
  CheckName(source, "open");
  CheckName(target, "create");
  const Node* from = work_.HeldNode(source);
  if (from == nullptr || from->blob->writing()) return false;
  // A private copy's picture of the target's folder is made now.
  Held(HostParent(target));
  return true;
}

// --- Reading -----------------------------------------------------------

EntryKind OverlayFileSystem::Stat(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EntryKind::kNone;
  if (IsRoot(path)) {
    if (!Private()) return lower_.Stat(path);
    // The picture the copy already has, never a fresh one over it.
    return Held(path) ? EntryKind::kDirectory : EntryKind::kNone;
  }
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    return Private() ? EntryKind::kNone : lower_.Stat(path);
  }
  const Node* node = folder->nodes.Find(HostBaseName(path));
  if (node == nullptr) return EntryKind::kNone;
  if (node->kind == Kind::kLowerSpecial) {
    return lower_.Stat(node->lower().empty() ? path : node->lower());
  }
  return IsFolderKind(node->kind) ? EntryKind::kDirectory : EntryKind::kFile;
}

bool OverlayFileSystem::IsSpecial(const std::string& path) {
  if (path.find('\0') != std::string::npos || IsRoot(path)) return false;
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) return !Private() && lower_.IsSpecial(path);
  const Node* node = folder->nodes.Find(HostBaseName(path));
  return node != nullptr && node->kind == Kind::kLowerSpecial;
}

FileInfo OverlayFileSystem::Info(const std::string& path) {
  CheckName(path, "stat");
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "stat");
    return lower_.Info(path);
  }
  const Node* node = folder->nodes.Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "stat");
  if (IsFolderKind(node->kind)) AFolder(path, "stat");
  if (node->kind == Kind::kLowerFile || node->kind == Kind::kLowerSpecial) {
    FileInfo info = lower_.Info(node->lower().empty() ? path : node->lower());
    if (node->mtime != 0) info.mtime = node->mtime;
    return info;
  }
  return FileInfo{node->blob->Size(), node->mtime, {}};
}

std::unique_ptr<ReadStream> OverlayFileSystem::OpenRead(
    const std::string& path) {
  return Open(path, /*through_links=*/false);
}

std::unique_ptr<ReadStream> OverlayFileSystem::OpenReadThroughLinks(
    const std::string& path) {
  return Open(path, /*through_links=*/true);
}

std::unique_ptr<ReadStream> OverlayFileSystem::Open(const std::string& path,
                                                    bool through_links) {
  CheckName(path, "open");
  auto lower = [&](const std::string& where) {
    return through_links ? lower_.OpenReadThroughLinks(where)
                         : lower_.OpenRead(where);
  };
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "open");
    return work_.ReadLower(lower(path), path);
  }
  const Node* node = folder->nodes.Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "open");
  if (IsFolderKind(node->kind)) AFolder(path, "open");
  if (node->kind == Kind::kFile) return work_.ReadNode(*node, path);
  return work_.ReadLower(lower(node->lower().empty() ? path : node->lower()),
                         path);
}

std::vector<DirEntry> OverlayFileSystem::List(const std::string& dir) {
  return ListPrefix(dir, "");
}

std::vector<DirEntry> OverlayFileSystem::ListPrefix(const std::string& dir,
                                                    std::string_view prefix) {
  CheckName(dir, "list");
  if (HeldFolder* folder = Held(dir)) return folder->Entries(prefix);
  if (Private()) NoFolder(dir, "list");
  return lower_.ListPrefix(dir, prefix);
}

std::optional<std::string> OverlayFileSystem::Identity(
    const std::string& path) {
  // A held file is no file of the host's.
  if (work_.HeldNode(path) != nullptr) return std::nullopt;
  return lower_.Identity(path);
}

std::optional<std::string> OverlayFileSystem::DirectoryStamp(
    const std::string& dir) {
  // Nothing but this layer changes a held folder.
  if (work_.Folder(dir) != nullptr) return std::nullopt;
  return lower_.DirectoryStamp(dir);
}

// --- Writing -----------------------------------------------------------

std::unique_ptr<WriteStream> OverlayFileSystem::OpenWrite(
    const std::string& path, bool append) {
  CheckName(path, "create");
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "create");
    return work_.WriteLower(path, lower_.OpenWrite(path, append));
  }
  Node* node = folder->nodes.Find(HostBaseName(path));
  if (node == nullptr) return work_.NewFile(*folder, path);
  if (IsFolderKind(node->kind)) AFolder(path, "create");
  if (node->kind == Kind::kFile) return work_.Rewrite(*node, path, append);
  if (folder->kind == HeldFolder::Kind::kPrivate) {
    return private_.WriteOver(*node, path, append);
  }
  // A file that was in the scratch folder before the run is the host's.
  return work_.WriteLower(path, lower_.OpenWrite(path, append));
}

std::unique_ptr<WriteStream> OverlayFileSystem::CreateNew(
    const std::string& path) {
  CheckName(path, "create");
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "create");
    std::unique_ptr<WriteStream> inner = lower_.CreateNew(path);
    return inner ? work_.WriteLower(path, std::move(inner)) : nullptr;
  }
  if (folder->nodes.Find(HostBaseName(path)) != nullptr) return nullptr;
  return work_.NewFile(*folder, path);
}

void OverlayFileSystem::Copy(ReadStream& from, WriteStream& to) {
  auto* held_in = dynamic_cast<BlobReader*>(&from);
  auto* held_plain = dynamic_cast<PlainReader*>(&from);
  auto* lower_in = dynamic_cast<LowerReader*>(&from);
  auto* held_out = dynamic_cast<BlobWriter*>(&to);
  auto* lower_out = dynamic_cast<LowerWriter*>(&to);

  // The source of a whole copy, so that the copy can be known later.
  std::optional<Provenance> whole;
  if (held_in && held_in->at_start() && held_in->opened.Current()) {
    whole = Provenance{held_in->opened, {}};
  } else if (lower_in && lower_in->at_start() && lower_in->opened().Current()) {
    whole = Provenance{lower_in->opened(), {}};
  }

  if (held_out != nullptr) {
    if (held_out->empty() && held_in && held_in->at_start() &&
        !held_in->blob()->writing()) {
      // Held to held: the copy shares the bytes.
      held_out->Take(held_in->blob());
      held_in->SkipToEnd();
      return;
    }
    if (lower_in != nullptr) {
      const bool was_empty = held_out->empty();
      lower_in->Touch();
      const std::uint64_t remaining = lower_in->Remaining().value_or(0);
      if (remaining >= limits::kLargeFile) {
        large_copied_.insert(lower_in->path());
      }
      held_out->AppendFrom(lower_in->inner_ptr(), remaining);
      if (std::optional<FileInfo> opened = lower_in->OpenedInfo();
          was_empty && whole && opened) {
        held_out->Copied(work_.SourceOf(lower_in->path(), std::move(*opened)));
      }
      return;
    }
    FileSystem::Copy(from, to);
    return;
  }

  if (lower_out != nullptr) {
    const bool was_empty = lower_out->empty();
    lower_out->Wrote();
    if (held_plain != nullptr && held_plain->blob()->resident()) {
      const std::string_view rest = held_plain->RestInMemory();
      if (!rest.empty()) lower_out->inner().Write(rest);
      held_plain->SkipToEnd();
    } else if (held_plain != nullptr) {
      // The host copies from the spill or kept file where it can.
      lower_.Copy(held_plain->Held(), lower_out->inner());
      held_plain->SkipToEnd();
    } else if (lower_in != nullptr) {
      lower_in->Touch();
      lower_.Copy(lower_in->inner(), lower_out->inner());
    } else {
      FileSystem::Copy(from, lower_out->inner());
    }
    if (was_empty && whole) lower_out->Copied(*whole);
    return;
  }
  FileSystem::Copy(from, to);
}

// --- Renames and removals ------------------------------------------------

void OverlayFileSystem::Rename(const std::string& from, const std::string& to) {
  Move(from, to, /*replace=*/false);
}

void OverlayFileSystem::Replace(const std::string& temp,
                                const std::string& path) {
  Move(temp, path, /*replace=*/true);
}

void OverlayFileSystem::Move(const std::string& from, const std::string& to,
                             bool replace) {
  CheckName(from, "rename");
  CheckName(to, "rename");
  const std::string from_name(HostBaseName(from));
  const std::string to_name(HostBaseName(to));
  HeldFolder* source = Held(HostParent(from));
  if (source == nullptr && Private()) NoFolder(from, "rename");
  Node* node = source != nullptr ? source->nodes.Find(from_name) : nullptr;
  if (source != nullptr && node == nullptr) Missing(from, "rename");
  HeldFolder* target = Held(HostParent(to));
  if (target == nullptr && Private()) NoFolder(to, "rename");
  Node* in_way = target != nullptr ? target->nodes.Find(to_name) : nullptr;
  const bool private_source =
      source != nullptr && source->kind == HeldFolder::Kind::kPrivate;
  if (private_source && IsFolderKind(node->kind)) {
    throw DosError(kPermissionDenied, "rename " + from + ": a folder");
  }

  // A file this layer holds, or one of a private copy: the picture moves
  // it, or (into a folder of the host) its bytes are written there.
  if (node != nullptr && (node->kind == Kind::kFile || private_source)) {
    if (in_way != nullptr && IsFolderKind(in_way->kind)) AFolder(to, "rename");
    if (from == to) return;
    const bool onto_host_file =
        target != nullptr && target->kind == HeldFolder::Kind::kScratch &&
        in_way != nullptr && in_way->kind == Kind::kLowerFile;
    if (target != nullptr && !onto_host_file) {
      Node moving = std::move(*node);
      if (moving.kind != Kind::kFile && moving.lower().empty()) {
        moving.set_lower(from);
      }
      source->nodes.Erase(from_name);
      target->nodes.Put(to_name, std::move(moving));
    } else {
      // Whole: under a hidden name, then onto the name (over a file there).
      work_.WriteToHost(node->blob, to, node->mtime,
                        /*replace=*/target == nullptr || in_way != nullptr);
      source->nodes.Erase(from_name);
      if (target != nullptr) target->nodes.Put(to_name, Node{Kind::kLowerFile});
    }
    work_.Moved(from, to);
    return;
  }

  // A file of the host: renamed there.
  const Kind kind = node != nullptr ? node->kind : Kind::kLowerFile;
  // Where the scratch folder has no file of the host by that name, a
  // rename does what a swap would.
  const bool absent =
      target != nullptr && (in_way == nullptr || in_way->kind == Kind::kFile);
  if (replace && !absent) {
    lower_.Replace(from, to);
  } else {
    lower_.Rename(from, to);
  }
  if (source != nullptr) source->nodes.Erase(from_name);
  if (target != nullptr) target->nodes.Put(to_name, Node{kind});
  work_.Moved(from, to);
}

void OverlayFileSystem::Remove(const std::string& path) {
  CheckName(path, "remove");
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "remove");
    lower_.Remove(path);
    work_.Bump(path);
    return;
  }
  const std::string name(HostBaseName(path));
  Node* node = folder->nodes.Find(name);
  if (node == nullptr) Missing(path, "remove");
  if (IsFolderKind(node->kind)) AFolder(path, "remove");
  if ((node->kind == Kind::kLowerFile || node->kind == Kind::kLowerSpecial) &&
      folder->kind == HeldFolder::Kind::kScratch) {
    lower_.Remove(path);
  }
  folder->nodes.Erase(name);
  work_.Bump(path);
}

void OverlayFileSystem::MakeDirectory(const std::string& path) {
  CheckName(path, "mkdir");
  HeldFolder* folder = IsRoot(path) ? nullptr : Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "mkdir");
    lower_.MakeDirectory(path);
    return;
  }
  if (folder->kind == HeldFolder::Kind::kPrivate) {
    private_.MakeFolder(*folder, path);
    return;
  }
  lower_.MakeDirectory(path);
  folder->nodes.Put(HostBaseName(path), Node{Kind::kLowerDir});
}

void OverlayFileSystem::SetModificationTime(const std::string& path,
                                            std::int64_t mtime) {
  CheckName(path, "touch");
  HeldFolder* folder = Held(HostParent(path));
  if (folder == nullptr) {
    if (Private()) NoFolder(path, "touch");
    lower_.SetModificationTime(path, mtime);
    return;
  }
  Node* node = folder->nodes.Find(HostBaseName(path));
  if (node == nullptr) Missing(path, "touch");
  if (node->kind == Kind::kLowerFile &&
      folder->kind == HeldFolder::Kind::kScratch) {
    lower_.SetModificationTime(path, mtime);
    return;
  }
  node->mtime = mtime;
}

std::unique_ptr<SpillFile> OverlayFileSystem::CreateSpillFile(
    const std::string& dir) {
  return lower_.CreateSpillFile(dir);
}

std::unique_ptr<PendingFlush> OverlayFileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  if (Private()) return FileSystem::StartFlush(dirs);
  return lower_.StartFlush(dirs);
}

// --- The shortcuts -------------------------------------------------------

bool OverlayFileSystem::IsCopyOf(const std::string& target,
                                 const std::string& source) {
  return work_.IsCopyOf(target, source);
}

bool OverlayFileSystem::KeepsOpenedInfo(const std::string& dir) {
  // Outside a private copy every file but those of the scratch folders is
  // the host's, opened by it.
  return !Private() && work_.Folder(dir) != nullptr &&
         host_extras_ != nullptr && host_extras_->TellsInfoWhenOpened();
}

std::optional<FileInfo> OverlayFileSystem::TakeSourceAsOpened(
    const std::string& target, const std::string& source) {
  return work_.TakeSourceAsOpened(target, source);
}

bool OverlayFileSystem::KnownSame(const std::string& a, const std::string& b) {
  return work_.KnownSame(a, b);
}

bool OverlayFileSystem::RewriteLineEnds(const std::string& path, LineEnds to) {
  return work_.RewriteLineEnds(path, to);
}

bool OverlayFileSystem::WriteTransformed(const std::string& source,
                                         const std::string& target,
                                         const TransformMaker& transform) {
  if (!HeldSource(source, target)) return false;
  return work_.PutMade(source, target, [&](const std::shared_ptr<Blob>& bytes) {
    return std::make_shared<Blob>(work_.store(), bytes, transform,
                                  std::nullopt);
  });
}

bool OverlayFileSystem::WriteDerived(
    const std::string& source, const std::string& target,
    std::shared_ptr<const Derivation> derivation) {
  // Deferred where the source is itself made of parts of other files (the
  // scan's fragment of a message): holding it costs nothing then, and what
  // is made of it is mostly replaced before anyone reads it. Deferred too
  // where the source is a large message out of memory: its bytes are then
  // made as they are read, on a thread of their own, and never held or
  // spilled (detached_reads.h). Of other files the bytes are made at once,
  // as the caller would, rather than walked now and made later.
  const Node* from = work_.HeldNode(source);
  if (from == nullptr ||
      !(from->blob->concat() || from->blob->LargeAndDetachable()) ||
      !HeldSource(source, target)) {
    return false;
  }
  return work_.PutMade(source, target, [&](const std::shared_ptr<Blob>& bytes) {
    return std::make_shared<Blob>(work_.store(),
                                  Blob::Derived{bytes, std::move(derivation)});
  });
}

bool OverlayFileSystem::AppendLines(ReadStream& from, WriteStream& to) {
  auto* held_in = dynamic_cast<BlobReader*>(&from);
  auto* held_out = dynamic_cast<BlobWriter*>(&to);
  if (held_in == nullptr || held_out == nullptr || !held_in->at_start() ||
      !held_in->blob()->lines() || held_in->blob()->writing()) {
    return false;
  }
  held_out->AppendBlob(held_in->blob());
  held_in->SkipToEnd();
  return true;
}

bool OverlayFileSystem::AppendPart(ReadStream& source, std::uint64_t offset,
                                   std::uint64_t length, WriteStream& to) {
  auto* held_in = dynamic_cast<BlobReader*>(&source);
  auto* held_out = dynamic_cast<BlobWriter*>(&to);
  if (held_in == nullptr || held_out == nullptr || held_in->blob()->writing()) {
    return false;
  }
  if (length > 0) held_out->AppendRange(held_in->blob(), offset, length);
  return true;
}

void OverlayFileSystem::PrepareCopy(const std::string& source,
                                    const std::string& dir) {
  // Only a copy the host makes from its file into its folder, and only of
  // a file known to be large (a message whose work copy this layer made):
  // for the many small ones even a look at their size would cost more.
  if (host_extras_ == nullptr || Private() || !large_copied_.contains(source)) {
    return;
  }
  for (const std::string& folder : {HostParent(source), dir}) {
    if (work_.Folder(folder) != nullptr) return;
  }
  host_extras_->PrepareCopy(source, dir);
}

}  // namespace dos
