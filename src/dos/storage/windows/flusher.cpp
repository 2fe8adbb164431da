/*
 * Tracks the files made since the last flush and writes them to disk from queued work. Start moves
 * the records out of made_ into that work and leaves weak pointers in flushing_, so Renamed and
 * Removed can still reach files whose flush is under way. The work asks for each path under the
 * mutex just before opening it, and the mutex is not held during the slow system calls.
 */
#include "dos/storage/windows/flusher.h"

#include <windows.h>

#include "dos/dos_error.h"
#include "dos/storage/windows/win32_files.h"

namespace dos::windows {

Flusher::~Flusher() { queue_->Finish(); }

void Flusher::Made(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!made_.contains(path)) made_[path] = std::make_shared<File>(File{path});
}

void Flusher::Renamed(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must come before the move: the record at `to` stands for the replaced file, which needs no
  // flush now, and dropping afterwards would mark the renamed one gone.
  Drop(to);
  if (auto it = made_.find(from); it != made_.end()) {
    std::shared_ptr<File> file = std::move(it->second);
    made_.erase(it);
    file->path = to;
    made_[to] = std::move(file);
  }
  for (const std::weak_ptr<File>& weak : flushing_) {
    if (std::shared_ptr<File> file = weak.lock();
        file && !file->gone && file->path == from) {
      file->path = to;
    }
  }
}

void Flusher::Removed(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  Drop(path);
}

void Flusher::Drop(const std::string& path) {
  if (auto it = made_.find(path); it != made_.end()) {
    it->second->gone = true;
    made_.erase(it);
  }
  for (const std::weak_ptr<File>& weak : flushing_) {
    if (std::shared_ptr<File> file = weak.lock(); file && file->path == path) {
      file->gone = true;
    }
  }
}

std::optional<std::string> Flusher::Where(const File& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file.gone) return std::nullopt;
  return file.path;
}

std::unique_ptr<PendingFlush> Flusher::Start(
    const std::vector<std::string>& dirs) {
  Files files;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A weak pointer expires once the work that owned the file is destroyed, so finished flushes
    // are swept out here.
    std::erase_if(flushing_, [](const auto& weak) { return weak.expired(); });
    for (auto& [path, file] : made_) {
      files.push_back(file);
      flushing_.push_back(file);
    }
    made_.clear();
  }
  // `this` outlives the work: the destructor finishes the queue first.
  return queue_->Start(
      [this, files = std::move(files), dirs] { return Carry(files, dirs); });
}

bool Flusher::FlushFile(const File& file, unsigned long& error,
                        std::string& failed) {
  // Where and the open are not one step, so a rename can fall between them: if A becomes B there,
  // opening A finds nothing, and the next try asks again and gets B.
  for (int tries = 0; tries < 4; ++tries) {
    const std::optional<std::string> path = Where(file);
    if (!path) return true;
    const std::wstring wide = win32::SystemPath(*path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    win32::Retrying([&] {
      handle = CreateFileW(wide.c_str(), GENERIC_WRITE, win32::kShareAll,
                           nullptr, OPEN_EXISTING, 0, nullptr);
      return handle != INVALID_HANDLE_VALUE;
    });
    if (handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        continue;  // renamed or removed just now: asked again
      }
      failed = *path;
      return false;
    }
    const bool flushed = FlushFileBuffers(handle) != 0;
    error = flushed ? 0 : GetLastError();
    CloseHandle(handle);
    if (!flushed) failed = *path;
    return flushed;
  }
  // Found under no name it had: removed by another program, or renamed
  // again and again; it is no file of the run's any more.
  error = 0;
  return true;
}

std::exception_ptr Flusher::Carry(const Files& files,
                                  const std::vector<std::string>& folders) {
  unsigned long first_error = 0;
  std::string first_failed;
  for (const auto& file : files) {
    unsigned long error = 0;
    std::string failed;
    // One failure does not stop the rest: if the second and fourth of five files fail, all five
    // are tried and the second's error is reported.
    if (!FlushFile(*file, error, failed) && first_error == 0) {
      first_error = error;
      first_failed = std::move(failed);
    }
  }
  // The folders' entries (the names made in them) too, where the file
  // system lets a folder be flushed; NTFS writes names through its
  // journal, which the files' flushes commit.
  for (const std::string& folder : folders) {
    // A folder that cannot be opened or flushed is passed over and does not affect the result.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
    const HANDLE handle = CreateFileW(
        win32::SystemPath(folder).c_str(), GENERIC_WRITE, win32::kShareAll,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      FlushFileBuffers(handle);
      CloseHandle(handle);
    }
  }
  if (first_error == 0) return nullptr;
  try {
    win32::ThrowForWin32(first_error, "flush", first_failed);
  } catch (const DosError&) {
    return std::current_exception();
  }
}

}  // namespace dos::windows
