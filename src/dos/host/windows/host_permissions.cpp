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

[[noreturn]] void RefuseRemoval(const std::string& path) {
  throw DosError(kPermissionDenied, "the host would refuse removing " + path,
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

// Whether Windows would give this process `access` to the existing file or
// folder `path`. An opening that asks for the rights and does nothing with
// them is the system's own check: the access control lists as they apply
// to this process's token (its user, groups and integrity level), the
// read-only attribute and a write-protected medium; and it changes nothing,
// not even a time. A folder needs FILE_FLAG_BACKUP_SEMANTICS to be opened
// at all; that flag passes over the lists only where the token has the
// backup privilege switched on, which no program has unless it asks.
bool Grants(const std::wstring& path, DWORD access, bool folder) {
  HANDLE handle = CreateFileW(
      path.c_str(), access,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return true;
  }
  // Anything else (a file another program holds without sharing, a name
  // that went meanwhile) is no refusal of rights: the real run meets it
  // itself.
  const DWORD error = GetLastError();
  return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT;
}

}  // namespace

// What Windows would refuse the real run: writing an existing file (its
// access control list, the read-only attribute), making an entry in the
// folder of a new one (the folder's list), and anything on a read-only
// volume (a locked SD card, a CD, a share made read-only).
void HostPermissions::RequireWrite(const std::string& path) {
  const std::wstring wide = win32::SystemPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  const bool is_file = exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (is_file && (attributes & FILE_ATTRIBUTE_READONLY) != 0) Refuse(path);
  const std::wstring target =
      is_file ? wide : win32::SystemPath(HostParent(path));
  if (OnReadOnlyVolume(target)) Refuse(path);
  // A new file is an entry made in its folder; an existing one is opened
  // for writing (and replaced through a rename the folder's list allows).
  if (!(is_file ? Grants(target, FILE_WRITE_DATA, false)
                : Grants(target, FILE_ADD_FILE | FILE_TRAVERSE, true))) {
    Refuse(path);
  }
}

// What Windows would refuse the real run's del or ren: a file with the
// read-only attribute (DeleteFile refuses it, for every user), anything on
// a read-only volume, and a file that neither its own list lets this
// process delete nor its folder's list lets it take out of the folder
// (Windows grants the removal when either does).
void HostPermissions::RequireRemove(const std::string& path) {
  const std::wstring wide = win32::SystemPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;  // the del says so
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    RefuseRemoval(path);
  }
  if (OnReadOnlyVolume(wide)) RefuseRemoval(path);
  if (!Grants(wide, DELETE, false) &&
      !Grants(win32::SystemPath(HostParent(path)), FILE_DELETE_CHILD, true)) {
    RefuseRemoval(path);
  }
}

}  // namespace dos
