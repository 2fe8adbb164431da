#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/permissions.h"

namespace dos {

void HostPermissions::RequireWrite(const std::string& path) {
  // AT_EACCESS: the effective user's rights, which the real run's open(2)
  // meets, not the real user's (a set-user-ID start).
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  const std::string target = exists ? path : HostParent(path);
  const int mode = exists ? W_OK : W_OK | X_OK;
  if (::faccessat(AT_FDCWD, target.c_str(), mode, AT_EACCESS) == 0) return;
  if (errno == EACCES || errno == EPERM || errno == EROFS) {
    throw DosError(kPermissionDenied, "the host would refuse writing " + path,
                   path);
  }
}

void HostPermissions::RequireRemove(const std::string& path) {
  const std::string folder = HostParent(path);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      throw DosError(kPermissionDenied,
                     "the host would refuse removing " + path, path);
    }
    return;
  }
  // The sticky bit: only the file's owner, the folder's owner or root may
  // take a name out of such a folder, whatever its write permission says.
  struct stat dir {};
  struct stat file {};
  if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0 ||
      ::lstat(path.c_str(), &file) != 0) {
    return;
  }
  const uid_t user = ::geteuid();
  if (user != 0 && user != file.st_uid && user != dir.st_uid) {
    throw DosError(kPermissionDenied, "the host would refuse removing " + path,
                   path);
  }
}

}  // namespace dos
