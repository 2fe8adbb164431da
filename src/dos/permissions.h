// What the host would refuse this process, as the user it runs as, asked
// without trying it. A dry run works on a private copy of the folders, where
// every write succeeds; it asks this before it writes a file there, so that
// it fails where the real run would (a backup folder the user may not
// write, a log it may not add to) and ends with the real run's status.
// Asking changes nothing on the host, not even a time.
#pragma once

#include <string>

namespace dos {

class Permissions {
 public:
  virtual ~Permissions() = default;
  // Throws DosError 70 (permission denied) for `path`, a host path, when
  // the host would refuse opening it for writing: an existing file that the
  // user may not write, or, for a new one, a folder the user may not make
  // entries in (its write and search permission, a file system mounted
  // read-only). Returns when the host would allow it, and when it cannot
  // tell (a missing folder: the opening itself then says so).
  virtual void RequireWrite(const std::string& path) = 0;
  // Throws DosError 70 for `path`, a host path, when the host would refuse
  // removing it or renaming it within its folder: a folder the user may not
  // change (its write and search permission, a file system mounted
  // read-only), or, in a folder with the sticky bit (a spool shared by
  // several users), a file that neither the user nor the folder's owner
  // owns. Returns when the host would allow it or cannot tell; the
  // default asks nothing.
  virtual void RequireRemove(const std::string& path) { (void)path; }
};

class HostPermissions : public Permissions {
 public:
  void RequireWrite(const std::string& path) override;
  void RequireRemove(const std::string& path) override;
};

}  // namespace dos
