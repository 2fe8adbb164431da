/*
 * Stacks the listing cache on the host and, unless the kind is kPlain, the overlay on the cache;
 * fs() returns the topmost layer present, which is settled at construction.
 */
#include "dos/storage/run_storage.h"

namespace dos {

RunStorage::RunStorage(FileSystem& host, StorageOptions options)
    : host_(host), options_(options), listings_(host, options.trust) {
  if (options_.kind == StorageKind::kPlain) return;
  overlay_ = std::make_unique<OverlayFileSystem>(
      listings_, dynamic_cast<HostExtras*>(&host),
      options_.kind == StorageKind::kPrivateCopy
          ? OverlayFileSystem::Mode::kPrivate
          : OverlayFileSystem::Mode::kPassThrough,
      options_.limits);
}

FileSystem& RunStorage::fs() {
  if (overlay_) return *overlay_;
  return listings_;
}

WorkFolderHolder* RunStorage::work_folder_holder() { return overlay_.get(); }

std::unique_ptr<RunStorage> RunStorage::PrivateCopy() const {
  StorageOptions options = options_;
  options.kind = StorageKind::kPrivateCopy;
  // Starts from host_, so the copy shares neither this listing cache nor this overlay.
  return std::make_unique<RunStorage>(host_, options);
}

}  // namespace dos
