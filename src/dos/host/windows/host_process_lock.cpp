#include <windows.h>

#include <cstdio>

#include "dos/host/windows/win32_text.h"
#include "dos/process_lock.h"

namespace dos {
namespace {

// The mutex's name for the folder `dir`: its volume's serial number and its
// file index, which name the folder itself however a path reaches it
// (another drive letter, a share, a junction, another case). Empty when the
// folder cannot be opened.
std::wstring MutexName(const std::string& dir) {
  const HANDLE folder =
      CreateFileW(win32::Widen(dir).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(folder, &info) != 0;
  CloseHandle(folder);
  if (!known) return {};
  // Global\: a run started by a service and one started by a logged-on
  // user (a scheduled task, a person at the console) live in different
  // sessions, and each session has a Local\ namespace of its own, so only
  // the global one keeps them off one spool. Creating a mutex there needs
  // no privilege.
  wchar_t name[80];
  std::swprintf(name, sizeof name / sizeof name[0],
                L"Global\\attxfer-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return name;
}

}  // namespace

HostProcessLock::~HostProcessLock() {
  for (std::intptr_t held : held_) {
    const HANDLE mutex = reinterpret_cast<HANDLE>(held);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

bool HostProcessLock::TryAcquire(const std::string& dir) {
  const std::wstring name = MutexName(dir);
  if (name.empty()) return true;  // the run itself will report the folder
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    // A mutex of that name exists (so a process holds it open) but belongs
    // to another user, whose run it is.
    return GetLastError() != ERROR_ACCESS_DENIED;
  }
  // A mutex belongs to the thread that took it and may be taken again by
  // it, so a folder this process locked already under another name is
  // taken again at once and not refused. One whose holder died without
  // letting go comes back abandoned, and is this process's then.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    held_.push_back(reinterpret_cast<std::intptr_t>(mutex));
    return true;
  }
  CloseHandle(mutex);
  return waited != WAIT_TIMEOUT;
}

}  // namespace dos
