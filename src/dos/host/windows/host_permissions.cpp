#include <windows.h>

#include "dos/dos_error.h"
#include "dos/host_paths.h"
#include "dos/permissions.h"
#include "dos/storage/windows/win32_files.h"

namespace dos {
namespace {

[[noreturn]] void Refuse(const std::string& path) {
  throw DosError(kPermissionDenied, "the host would refuse writing " + path,
                 path);
}

// Whether the volume that holds `path` is mounted read-only (a locked SD
// card, a CD, a share made read-only).
bool OnReadOnlyVolume(const std::wstring& path) {
  wchar_t root[MAX_PATH + 1];
  if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) return false;
  DWORD flags = 0;
  return GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags,
                               nullptr, 0) &&
         (flags & FILE_READ_ONLY_VOLUME) != 0;
}

}  // namespace

// What Windows refuses whoever asks: an existing file with the read-only
// attribute (DeleteFile and an opening for writing meet it), and any file
// on a read-only volume.
// TODO: Windows grants by access control lists, which only AccessCheck
// against the folder's security descriptor answers; until then a dry run
// on Windows meets no refusal of those the real run would meet.
void HostPermissions::RequireWrite(const std::string& path) {
  const std::wstring wide = win32::SystemPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    Refuse(path);
  }
  const std::wstring target =
      exists ? wide : win32::SystemPath(HostParent(path));
  if (OnReadOnlyVolume(target)) Refuse(path);
}

}  // namespace dos
