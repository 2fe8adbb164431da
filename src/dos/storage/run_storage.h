// The stack of file systems a run works on, built in this one place: main,
// the dry run and every whole-run test make their storage here.
//
//   the host (a HostFileSystem; in a test a fake, a fault or crash layer)
//   the kept listings (caching_file_system.h)
//   the overlay (overlay/overlay_file_system.h), which holds the work
//     folder's files once the run asks it to (WorkFolderHolder), or, for a
//     dry run, a private copy of every folder
//
// The run sees the top as a FileSystem, and the overlay's other faces
// through their interfaces (held_file_shortcuts.h, work_folder_holder.h).
// The plain stack, without the overlay, writes every work file to the disk
// as it goes; tests compare runs on it with runs on the stack a run uses.
//
// Threads: one thread at a time (the run's).
#pragma once

#include <memory>

#include "dos/storage/caching_file_system.h"
#include "dos/storage/file_system.h"
#include "dos/storage/host_extras.h"
#include "dos/storage/listing_cache.h"
#include "dos/storage/overlay/overlay_file_system.h"
#include "dos/storage/work_folder_holder.h"

namespace dos {

enum class StorageKind {
  kHeldWorkFiles,  // what a run uses
  kPlain,          // no overlay: every file on the host as it is written
  kPrivateCopy,    // a dry run: the host's files are read, never changed
};

struct StorageOptions {
  StorageOptions() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a kind is a whole choice.
  StorageOptions(StorageKind kind, OverlayLimits limits = {},
                 ListingTrust trust = {})
      : kind(kind), limits(limits), trust(trust) {}

  StorageKind kind = StorageKind::kHeldWorkFiles;
  OverlayLimits limits;
  ListingTrust trust;
};

class RunStorage {
 public:
  // Over `host`, which must outlive the storage; what it offers beyond the
  // seam (host_extras.h) the overlay uses where `host` is a host.
  explicit RunStorage(FileSystem& host, StorageOptions options = {});
  RunStorage(const RunStorage&) = delete;
  RunStorage& operator=(const RunStorage&) = delete;

  // The top of the stack: what the run reads and writes through.
  FileSystem& fs();
  // The layer that can hold the work folder's files; null for the plain
  // stack. A private copy's holds every file already, and takes from the
  // work folder only where to spill (work_folder_holder.h).
  WorkFolderHolder* work_folder_holder();
  // A private copy of every folder over the same host, with the same
  // limits: what a dry run works on.
  std::unique_ptr<RunStorage> PrivateCopy() const;

 private:
  FileSystem& host_;
  StorageOptions options_;
  CachingFileSystem listings_;
  std::unique_ptr<OverlayFileSystem> overlay_;  // null for kPlain
};

}  // namespace dos
