/*
 * Keeps a version number for each held path, drawn from one counter, and drops it with the last
 * hold. A HeldVersion takes a hold when made and returns it when destroyed, so any change in
 * between shows as a different number.
 */
#include "dos/storage/overlay/path_versions.h"

#include <utility>

namespace dos::overlay {

std::uint64_t PathVersions::Version(const std::string& path) const {
  auto it = stamps_.find(path);
  return it == stamps_.end() ? 0 : it->second.version;
}

void PathVersions::Bump(const std::string& path) {
  // A path nothing holds is compared by nobody: it needs no version.
  auto it = stamps_.find(path);
  if (it != stamps_.end()) it->second.version = ++next_version_;
}

void PathVersions::Hold(const std::string& path) { ++stamps_[path].holds; }

void PathVersions::Release(const std::string& path) {
  auto it = stamps_.find(path);
  if (it != stamps_.end() && --it->second.holds == 0) stamps_.erase(it);
}

HeldVersion::HeldVersion(std::shared_ptr<PathVersions> versions,
                         std::string path)
    : versions_(std::move(versions)), path_(std::move(path)) {
  versions_->Hold(path_);
  version_ = versions_->Version(path_);
}

HeldVersion::HeldVersion(const HeldVersion& other)
    : versions_(other.versions_), path_(other.path_), version_(other.version_) {
  // The copy keeps the version of the original, not the path's present one, so a copy of an
  // outdated version is outdated too.
  if (versions_) versions_->Hold(path_);
}

HeldVersion::HeldVersion(HeldVersion&& other) noexcept
    : versions_(std::move(other.versions_)),
      path_(std::move(other.path_)),
      version_(other.version_) {
  other.versions_.reset();
}

// The swap leaves the old path in the argument, whose destructor then releases its hold.
HeldVersion& HeldVersion::operator=(HeldVersion other) noexcept {
  std::swap(versions_, other.versions_);
  std::swap(path_, other.path_);
  std::swap(version_, other.version_);
  return *this;
}

HeldVersion::~HeldVersion() {
  if (versions_) versions_->Release(path_);
}

}  // namespace dos::overlay
