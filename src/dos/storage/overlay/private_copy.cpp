/*
 * Builds pictures of folders on demand and turns host files into held ones when they are first
 * written. The pictures live in the WorkFiles store, so a second request for a folder finds the
 * one made before, with its changes.
 */
#include "dos/storage/overlay/private_copy.h"

#include "dos/dos_error.h"
#include "dos/host_paths.h"

namespace dos::overlay {

namespace {

bool IsRoot(const std::string& path) {
  return path.empty() || path == "." || path == "/";
}

}  // namespace

HeldFolder* PrivateCopy::Picture(const std::string& dir) {
  if (HeldFolder* known = work_.Folder(dir)) return known;
  const HeldFolder* parent =
      IsRoot(dir) ? nullptr : work_.Folder(HostParent(dir));
  if (parent != nullptr) {
    // The parent's picture says what the folder is.
    const Node* node = parent->nodes.Find(HostBaseName(dir));
    // The host is not asked here: the picture may have lost a folder that the host still has.
    if (node == nullptr || !IsFolderKind(node->kind)) return nullptr;
    // A folder made in the copy starts empty, as the host has nothing to list for it.
    if (node->kind == Node::Kind::kDir) {
      return &work_.Hold(dir, HeldFolder::Kind::kPrivate, {});
    }
  } else if (lower_.Stat(dir) != EntryKind::kDirectory) {
    return nullptr;
  }
  return &work_.Hold(dir, HeldFolder::Kind::kPrivate, lower_.List(dir));
}

std::unique_ptr<WriteStream> PrivateCopy::WriteOver(Node& node,
                                                    const std::string& path,
                                                    bool append) {
  if (node.kind == Node::Kind::kLowerSpecial) {
    throw DosError(kPathFileAccessError,
                   "create " + path + ": not a regular file");
  }
  Node held(Node::Kind::kFile);
  held.blob = std::make_shared<Blob>(work_.store());
  if (append) {
    std::unique_ptr<ReadStream> in =
        lower_.OpenRead(node.lower().empty() ? path : node.lower());
    held.blob->BeginWrite();
    const std::uint64_t remaining = in->Remaining().value_or(0);
    held.blob->AppendFrom(in, remaining);
    held.blob->EndWrite();
  }
  // The node changes only after the host's bytes are read, so a failed read leaves it as it was.
  node = std::move(held);
  // Append even for a plain overwrite: the new blob is empty and unshared, and Rewrite would
  // otherwise make another.
  return work_.Rewrite(node, path, /*append=*/true);
}

void PrivateCopy::MakeFolder(HeldFolder& parent, const std::string& path) {
  const std::string_view name = HostBaseName(path);
  if (parent.nodes.Find(name) != nullptr) {
    throw DosError(kDeviceIoError, "mkdir " + path + ": exists");
  }
  parent.nodes.Put(name, Node{Node::Kind::kDir});
  work_.Hold(path, HeldFolder::Kind::kPrivate, {});
}

}  // namespace dos::overlay
