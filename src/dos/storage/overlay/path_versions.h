// How the overlay knows that a path has not changed since a moment: every
// change of a path gives it a new version, and what speaks of a path at a
// version (a record of a whole copy, a stream that may make one) holds the
// path while it lives, so that the path's changes are followed only while
// something would compare. A path nothing holds has no version kept: a run
// touches every path of every message many times (hidden names too, each
// used once), and a version kept for each of them for the whole run cost
// more memory than the messages' bytes.
//
// Threads: used by the overlay's thread alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace dos::overlay {

class PathVersions {
 public:
  // The version of `path` now; 0 when nothing holds it (a held path that
  // changed never has version 0 again).
  std::uint64_t Version(const std::string& path) const;
  // `path` changed.
  void Bump(const std::string& path);
  // `path`'s changes are followed until as many Release calls.
  void Hold(const std::string& path);
  void Release(const std::string& path);
  // How many paths are held (for tests).
  std::size_t held() const { return stamps_.size(); }

 private:
  struct Stamp {
    std::uint64_t version = 0;
    std::uint64_t holds = 0;
  };
  std::unordered_map<std::string, Stamp> stamps_;
  std::uint64_t next_version_ = 0;
};

// `path` at the version it had when this was made, held while this lives
// (a copy holds it too). An empty one names no path and is never current.
class HeldVersion {
 public:
  HeldVersion() = default;
  HeldVersion(std::shared_ptr<PathVersions> versions, std::string path);
  HeldVersion(const HeldVersion& other);
  HeldVersion(HeldVersion&& other) noexcept;
  HeldVersion& operator=(HeldVersion other) noexcept;
  ~HeldVersion();

  const std::string& path() const { return path_; }
  bool empty() const { return versions_ == nullptr; }
  // Whether the path has not changed since.
  bool Current() const {
    return versions_ != nullptr && versions_->Version(path_) == version_;
  }

 private:
  std::shared_ptr<PathVersions> versions_;
  std::string path_;
  std::uint64_t version_ = 0;
};

}  // namespace dos::overlay
