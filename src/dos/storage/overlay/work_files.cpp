/*
 * Keeps the pictures of the held folders and hands out streams for the files in them. A change of
 * a path goes through Bump, which gives the path a new version and drops the copy records about
 * it; streams and records made earlier can tell by the version that they are outdated. Bytes are
 * shared between files as blobs, so a file is changed by giving its node another blob unless it is
 * the blob's only owner. WriteOut finally puts the files of scratch folders on the host, each
 * through a temporary name.
 */
#include "dos/storage/overlay/work_files.h"

#include <algorithm>
#include <new>
#include <utility>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/storage/overlay/blob_readers.h"
#include "dos/storage/overlay/overlay_errors.h"
#include "dos/storage/temp_names.h"

namespace dos::overlay {

bool IsFolderKind(Node::Kind kind) {
  return kind == Node::Kind::kLowerDir || kind == Node::Kind::kDir;
}

Node::Kind LowerKind(const DirEntry& entry) {
  if (entry.is_directory) return Node::Kind::kLowerDir;
  return entry.is_special ? Node::Kind::kLowerSpecial : Node::Kind::kLowerFile;
}

std::vector<DirEntry> HeldFolder::Entries(std::string_view prefix) const {
  std::vector<DirEntry> entries;
  if (prefix.empty()) entries.reserve(nodes.size());
  nodes.ForPrefix(prefix,
                  [&entries](const std::string& name, const Node& node) {
                    DirEntry listed{name, IsFolderKind(node.kind)};
                    listed.is_special = node.kind == Node::Kind::kLowerSpecial;
                    entries.push_back(std::move(listed));
                  });
  return entries;
}

WorkFiles::WorkFiles(FileSystem& lower, HostExtras* host, OverlayLimits limits)
    : lower_(lower), store_(std::make_shared<Store>(lower, host, limits)) {}

HeldFolder* WorkFiles::Folder(const std::string& dir) {
  auto it = folders_.find(dir);
  return it == folders_.end() ? nullptr : &it->second;
}

// A picture the folder already had is replaced, with the held files in it.
HeldFolder& WorkFiles::Hold(const std::string& dir, HeldFolder::Kind kind,
                            const std::vector<DirEntry>& entries) {
  HeldFolder folder;
  folder.kind = kind;
  for (const DirEntry& entry : entries) {
    folder.nodes.Put(entry.name, Node{LowerKind(entry)});
  }
  return folders_.insert_or_assign(dir, std::move(folder)).first->second;
}

// Gives nullptr both for a folder that is not held and for an entry that is the host's or a
// folder, so callers need only one test.
Node* WorkFiles::HeldNode(const std::string& path) {
  HeldFolder* folder = Folder(HostParent(path));
  if (folder == nullptr) return nullptr;
  Node* node = folder->nodes.Find(HostBaseName(path));
  return node != nullptr && node->kind == Node::Kind::kFile ? node : nullptr;
}

void WorkFiles::HeldFileClosed(const std::string& path, const Blob* blob,
                               const OpenedSource* copied) {
  Node* node = HeldNode(path);
  // By the time a writer closes, the path may have been removed or given other bytes; the blob
  // tells whether the node is still the file that was written.
  if (node != nullptr && node->blob.get() == blob) {
    node->mtime = Now();
    Bump(path);
    if (copied != nullptr) {
      // Set after Bump, which would clear it again.
      node->opened_source = std::make_unique<OpenedSource>(*copied);
      ++opened_sources_;
    }
  }
}

// Swaps the representation only: the time and version stay, and a node that has moved on to other
// bytes is left alone.
void WorkFiles::Repoint(const std::string& path, const Blob* old_bytes,
                        std::shared_ptr<Blob> bytes) {
  Node* node = HeldNode(path);
  if (node != nullptr && node->blob.get() == old_bytes) {
    node->blob = std::move(bytes);
  }
}

void WorkFiles::LowerFileClosed(const std::string& path,
                                const Provenance& provenance) {
  // The target's version is taken now, at closing; one taken before the write would be outdated by
  // the change itself.
  Provenance kept{provenance.source, Opened(path)};
  provenance_.insert_or_assign(path, std::move(kept));
  if (provenance_.size() >= sweep_at_) SweepRecords();
}

void WorkFiles::SweepRecords() {
  std::erase_if(provenance_,
                [](const auto& record) { return !record.second.Current(); });
  // The limit follows what survived, so sweeps stay rare as records grow: with 5000 still current,
  // the next comes at 10000, or at kFirstSweep if that is larger.
  sweep_at_ = std::max(kFirstSweep, 2 * provenance_.size());
}

void WorkFiles::Bump(const std::string& path) {
  versions_->Bump(path);
  // A record of a whole copy into the path holds no more.
  provenance_.erase(path);
  // The count spares every change a look-up of the node while no such record is kept.
  if (opened_sources_ > 0) {
    if (Node* node = HeldNode(path); node != nullptr && node->opened_source) {
      node->opened_source.reset();
      --opened_sources_;
    }
  }
}

const Provenance* WorkFiles::CopiedFrom(const std::string& target) {
  auto it = provenance_.find(target);
  if (it == provenance_.end()) return nullptr;
  if (!it->second.Current()) {
    provenance_.erase(it);
    return nullptr;
  }
  return &it->second;
}

// Called when the picture already shows the file under its new name, since the node is looked up
// at `to`. Both records are taken aside first because the two Bump calls would erase them.
void WorkFiles::Moved(const std::string& from, const std::string& to) {
  // A record of a whole copy goes with the file.
  std::optional<Provenance> record;
  if (const Provenance* found = CopiedFrom(from)) record = *found;
  // So does the record of a copy from the host, which the file took along.
  Node* moved = HeldNode(to);
  std::unique_ptr<OpenedSource> opened =
      moved != nullptr ? std::move(moved->opened_source) : nullptr;
  Bump(from);
  Bump(to);
  if (opened) moved->opened_source = std::move(opened);
  if (record) {
    // Taken after Bump(to); the version before it would make the record outdated at once.
    record->target = Opened(to);
    provenance_.insert_or_assign(to, std::move(*record));
    if (provenance_.size() >= sweep_at_) SweepRecords();
  }
}

bool WorkFiles::IsCopyOf(const std::string& target, const std::string& source) {
  if (source.find('\0') != std::string::npos) return false;
  const Provenance* record = CopiedFrom(target);
  return record != nullptr && record->source.path() == source;
}

OpenedSource WorkFiles::SourceOf(const std::string& source, FileInfo opened) {
  std::string dir = HostParent(source);
  // Successive sources from one folder share a single string for it, so a thousand files copied
  // from one folder do not store its path a thousand times.
  if (source_dir_ == nullptr || *source_dir_ != dir) {
    source_dir_ = std::make_shared<const std::string>(std::move(dir));
  }
  return {source_dir_, std::string(HostBaseName(source)), std::move(opened)};
}

std::optional<FileInfo> WorkFiles::TakeSourceAsOpened(
    const std::string& target, const std::string& source) {
  if (source.find('\0') != std::string::npos) return std::nullopt;
  Node* node = HeldNode(target);
  if (node == nullptr || !node->opened_source) return std::nullopt;
  const OpenedSource& record = *node->opened_source;
  if (*record.dir != HostParent(source) ||
      record.name != HostBaseName(source)) {
    return std::nullopt;
  }
  // The record is given out once: a second call for the same target finds nothing.
  FileInfo opened = std::move(node->opened_source->opened);
  node->opened_source.reset();
  --opened_sources_;
  return opened;
}

// False means only that nothing is known, not that the files differ. Two held files are known to
// be the same when they share one blob.
bool WorkFiles::KnownSame(const std::string& a, const std::string& b) {
  if (IsCopyOf(b, a) || IsCopyOf(a, b)) return true;
  if (a.find('\0') != std::string::npos || b.find('\0') != std::string::npos) {
    return false;
  }
  const Node* held_a = HeldNode(a);
  const Node* held_b = HeldNode(b);
  return held_a != nullptr && held_b != nullptr && held_a->blob == held_b->blob;
}

std::unique_ptr<ReadStream> WorkFiles::ReadLower(
    std::unique_ptr<ReadStream> inner, const std::string& path) {
  return std::make_unique<LowerReader>(std::move(inner), Opened(path));
}

std::unique_ptr<ReadStream> WorkFiles::ReadNode(const Node& node,
                                                const std::string& path) {
  if (node.kind == Node::Kind::kFile) {
    std::unique_ptr<ReadStream> reader = node.blob->Reader();
    // Relies on Blob::Reader making a BlobReader; the version it gets here lets a later copy tell
    // whether the path changed after opening.
    auto* held = static_cast<BlobReader*>(reader.get());
    held->opened = Opened(path);
    return reader;
  }
  // A host file may be shown under another name than it has on the host; its bytes are then read
  // from there, but changes are followed under `path`.
  const std::string& where = node.lower().empty() ? path : node.lower();
  return ReadLower(lower_.OpenRead(where), path);
}

std::unique_ptr<WriteStream> WorkFiles::NewFile(HeldFolder& folder,
                                                const std::string& path) {
  Node node;
  node.kind = Node::Kind::kFile;
  node.blob = std::make_shared<Blob>(store_);
  node.mtime = Now();
  // The writer owns the blob together with the node, so the bytes outlive a removal of the file
  // while it is still being written.
  std::shared_ptr<Blob> blob = node.blob;
  folder.nodes.Put(HostBaseName(path), std::move(node));
  Bump(path);
  return std::make_unique<BlobWriter>(*this, path, std::move(blob));
}

std::unique_ptr<WriteStream> WorkFiles::Rewrite(Node& node,
                                                const std::string& path,
                                                bool append) {
  if (!append) {
    // The old blob is left untouched for copies and readers that still use it.
    node.blob = std::make_shared<Blob>(store_);
  } else if (!node.blob->plain() || node.blob->writing() || node.blob->kept() ||
             node.blob.use_count() > 1) {
    // Appending changes the file's bytes only, never a copy's.
    auto own = std::make_shared<Blob>(store_);
    // After a copy within the layer both files own one blob (use count 2); appending to it would
    // lengthen both. The bytes so far are therefore read into a blob of this file's own, which
    // then takes the node's place.
    own->BeginWrite();
    std::unique_ptr<ReadStream> reader = node.blob->Reader();
    own->AppendAll(*reader);
    reader.reset();
    own->EndWrite();
    node.blob = std::move(own);
  }
  node.mtime = Now();
  Bump(path);
  return std::make_unique<BlobWriter>(*this, path, node.blob);
}

std::unique_ptr<WriteStream> WorkFiles::WriteLower(
    const std::string& path, std::unique_ptr<WriteStream> inner) {
  // Records about the path end when writing begins, not only when it closes.
  Bump(path);
  return std::make_unique<LowerWriter>(*this, path, std::move(inner));
}

// Returns false before anything is changed when the source is not held or is being written, or
// when the target's folder is not held or has an entry there that is not a held file.
bool WorkFiles::PutMade(
    const std::string& source, const std::string& target,
    const std::function<std::shared_ptr<Blob>(const std::shared_ptr<Blob>&)>&
        make) {
  CheckName(source, "open");
  CheckName(target, "create");
  Node* from = HeldNode(source);
  if (from == nullptr || from->blob->writing()) return false;
  HeldFolder* folder = Folder(HostParent(target));
  if (folder == nullptr) return false;
  const std::string name(HostBaseName(target));
  Node* there = folder->nodes.Find(name);
  if (there != nullptr && there->kind != Node::Kind::kFile) return false;
  Node node(Node::Kind::kFile);
  // Made before Put, so that a target equal to the source is still made from the old bytes.
  node.blob = make(from->blob);
  node.mtime = Now();
  folder->nodes.Put(name, std::move(node));
  Bump(target);
  return true;
}

// A message's new data file is its text part and the encoded attachment
// one after the other; dos2unix.com of it is each part rewritten on its
// own, the encoding made with LF ends at once (TransformMaker::make_lf)
// rather than made with CR LF and rewritten. That holds only where no CR
// LF spans two parts: every part but the last must end with something
// other than a CR. nullptr where the concatenation is not such a one.
std::shared_ptr<Blob> WorkFiles::LfByParts(const std::shared_ptr<Blob>& whole) {
  const std::vector<Blob::Part>& parts = whole->parts();
  std::vector<Blob::Part> rewritten;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Blob::Part& part = parts[i];
    Blob& blob = *part.blob;
    // A part that is only a slice of its blob cannot be replaced by a conversion of the whole
    // blob.
    if (part.offset != 0 || part.length) return nullptr;
    const bool last = i + 1 == parts.size();
    if (blob.view() && blob.transform().lines && blob.transform().make_lf) {
      // Its lines end with LF.
      rewritten.push_back(
          {std::make_shared<Blob>(
               store_, blob.source(),
               TransformMaker{blob.transform().make_lf, false, {}},
               std::nullopt),
           0, std::nullopt});
      continue;
    }
    // The last byte must be looked at, which is done only for bytes that are in memory already.
    if (!blob.plain() || !blob.resident()) return nullptr;
    const std::string_view bytes = blob.memory();
    // With "a\r" followed by "\nb" the whole converts to "a\nb", but the parts on their own would
    // keep the CR.
    if (!last && !bytes.empty() && bytes.back() == '\r') return nullptr;
    const LineFlags flags = blob.Flags(/*compute=*/false);
    // A part known to hold no CR LF is shared as it is; one not yet looked at gets a converting
    // view.
    if (flags.known && !flags.crlf) {
      rewritten.push_back({part.blob, 0, std::nullopt});
    } else {
      rewritten.push_back(
          {std::make_shared<Blob>(store_, part.blob,
                                  LineEndsMaker(LineEnds::kLf), LineEnds::kLf),
           0, std::nullopt});
    }
  }
  auto joined =
      std::make_shared<Blob>(store_, Blob::Parts{std::move(rewritten)});
  joined->Seal();
  return joined;
}

bool WorkFiles::RewriteLineEnds(const std::string& path, LineEnds to) {
  CheckName(path, "open");
  Node* node = HeldNode(path);
  if (node == nullptr) return false;
  // A reference into the node: assigning to it gives the file its new bytes.
  std::shared_ptr<Blob>& bytes = node->blob;
  if (bytes->writing()) return false;
  if (to == LineEnds::kLf && bytes->line_ends() == LineEnds::kCrLf) {
    // A round trip gives the old bytes back where they held no CR LF.
    const LineFlags before = bytes->source()->Flags(true);
    // Old bytes such as "a\r\nb\n" are not the LF form themselves, so they cannot simply be put
    // back.
    if (!before.crlf) {
      std::shared_ptr<Blob> old = bytes->source();
      // Keeps the source alive while the assignment lets go of the view that refers to it.
      bytes = std::move(old);
      node->mtime = Now();
      Bump(path);
      return true;
    }
  }
  const LineFlags flags = bytes->Flags(/*compute=*/false);
  // Flags not yet known count as changed: a view is cheaper to make than reading the whole file to
  // find out.
  const bool unchanged =
      flags.known && (to == LineEnds::kCrLf ? !flags.bare_lf : !flags.crlf);
  if (!unchanged) {
    std::shared_ptr<Blob> by_parts;
    if (to == LineEnds::kLf && bytes->concat()) by_parts = LfByParts(bytes);
    bytes = by_parts
                ? std::move(by_parts)
                : std::make_shared<Blob>(store_, bytes, LineEndsMaker(to), to);
  }
  // A file whose bytes needed no conversion still counts as written.
  node->mtime = Now();
  Bump(path);
  return true;
}

void WorkFiles::WriteToHost(const std::shared_ptr<Blob>& blob,
                            const std::string& path, std::int64_t mtime,
                            bool replace) {
  const std::string dir = HostParent(path);
  std::string temp;
  // Outside the try block: if this fails there is no temporary file to remove.
  std::unique_ptr<WriteStream> out = CreateTempFile(lower_, dir, "", temp);
  try {
    // Bytes in memory go out in one write and a spill file is copied by the host; anything else
    // has to be produced by its reader.
    if (blob->plain() && blob->resident()) {
      out->Write(blob->memory());
    } else if (blob->plain()) {
      std::unique_ptr<ReadStream> in = blob->held().ReadFrom(0);
      lower_.Copy(*in, *out);
    } else {
      std::unique_ptr<ReadStream> in = blob->Reader();
      CopyThrough(*in, *out);
    }
    out->Close();
    // Set after Close, as a later write would change the time again, and before the rename, so the
    // file never appears under its name with a wrong time. A time of 0 leaves the host's.
    if (mtime != 0) lower_.SetModificationTime(temp, mtime);
    if (replace) {
      lower_.Replace(temp, path);
    } else {
      lower_.Rename(temp, path);
    }
  } catch (...) {
    // The stream goes first, so the file is no longer open when it is removed. A failed removal is
    // swallowed so that the caller gets the error that stopped the write.
    out.reset();
    try {
      lower_.Remove(temp);
    } catch (const DosError&) {
    }
    throw;
  }
}

std::vector<WorkFiles::Failure> WorkFiles::WriteOut() {
  std::vector<Failure> failures;
  for (auto& [held_dir, folder] : folders_) {
    if (folder.kind != HeldFolder::Kind::kScratch) continue;
    const std::string& dir = held_dir;
    folder.nodes.ForEach([&](const std::string& name, Node& node) {
      if (node.kind != Node::Kind::kFile) return;
      const std::string path = HostChild(dir, name);
      try {
        WriteToHost(node.blob, path, node.mtime, /*replace=*/false);
      } catch (const DosError& error) {
        // The node stays a held file, so its bytes are kept and a later call tries it again.
        failures.push_back({path, error.number()});
        return;
      } catch (const std::bad_alloc&) {
        failures.push_back({path, kOutOfMemory});
        return;
      }
      // Drops the node's share of the blob at once, so memory can be freed file by file, and later
      // reads go to the host.
      node = Node{Node::Kind::kLowerFile};
      Bump(path);
    });
  }
  return failures;
}

}  // namespace dos::overlay
