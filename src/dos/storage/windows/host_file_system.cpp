// The Windows host of the storage (storage/host_file_system.h), on Win32
// handles. What differs from the POSIX host, and why:
//
// - Every handle is opened with FILE_SHARE_READ | FILE_SHARE_WRITE |
//   FILE_SHARE_DELETE, so that no file the run has open keeps another
//   program (or the run itself) from reading, replacing or removing it.
// - Windows refuses to replace or remove a file while a handle without
//   FILE_SHARE_DELETE is open on it, and leaves a removed file's name taken
//   until its last handle closes. So no original is kept open past its use
//   (Keep answers nullptr), and a rename or removal that meets another
//   program's handle (a virus scanner, an indexer) tries again for a
//   moment before it fails.
// - A device name (NUL, aux.doc, com1.d) opens a device in any folder, and
//   a ':' names an alternate stream: neither is ever a file of the run (75).
// - Names are UTF-8 in the program and UTF-16 on the system
//   (host/windows/win32_text.h); the 8.3 names the system may keep are never
//   asked for, so a folder lists the same names as on Linux.
// - There is no syncfs: a flush writes every file made since the last one
//   (FlushFileBuffers) and the folders it is given, and renames are written
//   through (docs/durability.md).
#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "dos/ascii_case.h"
#include "dos/dos_error.h"
#include "dos/host/windows/win32_text.h"
#include "dos/host_paths.h"
#include "dos/storage/host_file_system.h"
#include "dos/storage/windows/flusher.h"
#include "dos/storage/windows/win32_files.h"

namespace dos {
namespace {

using win32::kShareAll;
using win32::Retrying;
using win32::SystemPath;
using win32::ThrowForLastError;
using win32::ThrowForWin32;

constexpr std::size_t kWriteBufferSize = 64 * 1024;
// A single ReadFile or WriteFile moves at most this much.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

// A path holding a NUL cannot be named to the host (the name would be cut
// short and denote another file), so it is refused as not found.
void CheckName(const std::string& path, const char* operation) {
  if (path.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, std::string(operation) + " " + path);
  }
}

// Refuses a device or stream name where a file is opened or made.
void CheckFileName(const std::string& path, const char* operation) {
  CheckName(path, operation);
  if (win32::IsDeviceOrStreamName(path)) {
    throw DosError(kPathFileAccessError,
                   std::string(operation) + " " + path +
                       ": a device or stream name, not a file",
                   path);
  }
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(other.Release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Opens what `path` names for its attributes alone, following links; a
// folder too.
Handle OpenForAttributes(const std::string& path, DWORD access = 0) {
  return Handle(CreateFileW(
      SystemPath(path).c_str(), access | FILE_READ_ATTRIBUTES, kShareAll,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The path the system resolves an open handle to ("\\?\C:\SPOOL\A.D").
std::optional<std::wstring> FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()),
        FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// Whether the link `path` (a symbolic link to a file) leads to a file in
// its own folder.
bool TargetInOwnFolder(const std::string& path) {
  const Handle target = OpenForAttributes(path);
  const Handle folder = OpenForAttributes(HostParent(path));
  if (!target.valid() || !folder.valid()) return false;
  const std::optional<std::wstring> target_path = FinalPath(target.get());
  const std::optional<std::wstring> folder_path = FinalPath(folder.get());
  if (!target_path || !folder_path) return false;
  const std::size_t cut = target_path->rfind(L'\\');
  return cut != std::wstring::npos &&
         target_path->substr(0, cut) == *folder_path;
}

// Whether a reparse point is a link (a symbolic link or a junction); any
// other kind (a deduplicated file, a cloud placeholder) is the file or
// folder it stands for.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// What an entry is, from its attributes and reparse tag: a link to a folder
// is the folder, a link to a file counts only beside it, and a link that
// dangles is no file.
void Classify(const std::string& path, DWORD attributes, DWORD tag,
              DirEntry& entry) {
  entry.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry.is_special = false;
  if (win32::IsDeviceOrStreamName(path)) {
    // Made by another program under the \\?\ prefix: a plain path to it
    // would open the device.
    entry.is_directory = false;
    entry.is_special = true;
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsLinkTag(tag)) {
    return;
  }
  const Handle target = OpenForAttributes(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target.valid() || !GetFileInformationByHandle(target.get(), &info)) {
    entry.is_directory = false;
    entry.is_special = true;
    return;
  }
  entry.is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!entry.is_directory && !TargetInOwnFolder(path)) entry.is_special = true;
}

// The reparse tag of the entry `path` itself (0 when it is none).
DWORD ReparseTagOf(const std::string& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  WIN32_FIND_DATAW data;
  const HANDLE find =
      FindFirstFileExW(SystemPath(path).c_str(), FindExInfoBasic, &data,
                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return data.dwReserved0;
}

std::uint64_t Join(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::uint64_t Ticks(const FILETIME& time) {
  return Join(time.dwHighDateTime, time.dwLowDateTime);
}

class HostReadStream : public ReadStream {
 public:
  // `size` is the file's size at opening. A stream with a `position` reads
  // there and does not own the handle (a spill file's, shared by its
  // readers); one without reads on from the handle's own place.
  HostReadStream(HANDLE handle, std::string path, std::uint64_t size,
                 std::optional<std::uint64_t> position = std::nullopt)
      : handle_(handle),
        path_(std::move(path)),
        size_(size),
        position_(position),
        consumed_(position.value_or(0)) {}
  ~HostReadStream() override {
    if (!position_) CloseHandle(handle_);
  }
  HostReadStream(const HostReadStream&) = delete;
  HostReadStream& operator=(const HostReadStream&) = delete;

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) return 0;
    const DWORD asked = static_cast<DWORD>(std::min(n, kMostPerCall));
    DWORD got = 0;
    BOOL ok;
    if (position_) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(*position_);
      at.OffsetHigh = static_cast<DWORD>(*position_ >> 32);
      ok = ReadFile(handle_, buf, asked, &got, &at);
    } else {
      ok = ReadFile(handle_, buf, asked, &got, nullptr);
    }
    if (!ok) {
      if (GetLastError() != ERROR_HANDLE_EOF) ThrowForLastError("read", path_);
      got = 0;
    }
    consumed_ += got;
    if (position_) *position_ += got;
    // A file that gave less than asked, exactly at the size it had when
    // opened, has ended: the read of nothing that would confirm it is
    // spared.
    if (got < asked && consumed_ == size_) at_end_ = true;
    return got;
  }

  std::optional<std::uint64_t> Remaining() const override {
    if (consumed_ > size_) return std::nullopt;
    return size_ - consumed_;
  }

 private:
  HANDLE handle_;
  std::string path_;
  std::uint64_t size_;
  std::optional<std::uint64_t> position_;
  std::uint64_t consumed_;
  bool at_end_ = false;
};

class HostWriteStream : public WriteStream {
 public:
  // `at`: the stream writes at this offset and on (a spill file's
  // appender, whose handle its readers share at offsets of their own);
  // without it, at the handle's own place. `keep_room`: the buffer's room
  // is kept between flushes; a spill file's lets it go, as thousands of
  // them may stay open.
  HostWriteStream(HANDLE handle, std::string path,
                  std::optional<std::uint64_t> at = std::nullopt,
                  bool keep_room = true)
      : handle_(handle),
        path_(std::move(path)),
        at_(at),
        keep_room_(keep_room) {}
  ~HostWriteStream() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // An abandoned stream keeps what it was given as far as the host lets
    // it; failures here have nobody to report to.
    try {
      Flush();
    } catch (const DosError&) {
    }
    if (owns_) CloseHandle(handle_);
  }
  HostWriteStream(const HostWriteStream&) = delete;
  HostWriteStream& operator=(const HostWriteStream&) = delete;

  // Bytes passed on to the handle so far.
  std::uint64_t written() const { return written_; }
  // The stream does not close its handle (a spill file closes it).
  void Share() { owns_ = false; }

  void Write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      throw std::logic_error("write to a closed stream " + path_);
    }
    if (buffer_.size() + bytes.size() > kWriteBufferSize) Flush();
    if (bytes.size() >= kWriteBufferSize) {
      WriteAll(bytes);
    } else {
      buffer_.append(bytes);
    }
  }

  // The buffered bytes are dropped even when the host refuses them, so a
  // failed write is never repeated.
  void Flush() override {
    if (buffer_.empty()) return;
    try {
      WriteAll(buffer_);
    } catch (...) {
      Empty();
      throw;
    }
    Empty();
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const HANDLE handle = handle_;
    try {
      Flush();
    } catch (...) {
      handle_ = INVALID_HANDLE_VALUE;
      if (owns_) CloseHandle(handle);
      throw;
    }
    handle_ = INVALID_HANDLE_VALUE;
    if (owns_ && !CloseHandle(handle)) ThrowForLastError("close", path_);
  }

 private:
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const DWORD asked =
          static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
      DWORD put = 0;
      BOOL ok;
      if (at_) {
        const std::uint64_t offset = *at_ + written_;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        ok = WriteFile(handle_, bytes.data(), asked, &put, &at);
      } else {
        ok = WriteFile(handle_, bytes.data(), asked, &put, nullptr);
      }
      if (!ok) ThrowForLastError("write", path_);
      if (put == 0) ThrowForWin32(ERROR_WRITE_FAULT, "write", path_);
      bytes.remove_prefix(put);
      written_ += put;
    }
  }

  void Empty() {
    if (keep_room_) {
      buffer_.clear();
    } else {
      std::string().swap(buffer_);
    }
  }

  HANDLE handle_;
  std::string path_;
  std::optional<std::uint64_t> at_;
  bool keep_room_;
  bool owns_ = true;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

// Keeps `handle` only when it is a regular file on a disk; throws 75
// (closing it) otherwise. Its size comes back in `size`.
HANDLE RequireRegular(Handle handle, const char* operation,
                      const std::string& path, std::uint64_t* size = nullptr) {
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    throw DosError(kPathFileAccessError, std::string(operation) + " " + path +
                                             ": not a regular file");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) {
    ThrowForLastError(operation, path);
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw DosError(kPathFileAccessError,
                   std::string(operation) + " " + path + ": a directory");
  }
  if (size != nullptr) *size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  return handle.Release();
}

// Opens an existing file for reading (following links where `follow`),
// with the sequential hint: a run reads its files from start to end.
Handle OpenExisting(const std::string& path, bool follow) {
  const std::wstring wide = SystemPath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  Retrying([&] {
    handle = CreateFileW(
        wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
        nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return Handle(handle);
}

// A file without a name for the run: hidden, not an 8.3 name (so no
// wildcard or listing of the run sees it while it is open), and removed by
// the system when its handle closes, also when the process dies. Its
// appender writes at its end, its readers share the handle at offsets of
// their own.
class HostSpillFile : public SpillFile {
 public:
  HostSpillFile(HANDLE handle, std::string where)
      : handle_(handle),
        appender_(handle, where, std::uint64_t{0}, /*keep_room=*/false),
        where_(std::move(where)) {
    appender_.Share();
  }
  ~HostSpillFile() override {
    try {
      appender_.Close();
    } catch (const DosError&) {
    }
    CloseHandle(handle_);
  }
  HostSpillFile(const HostSpillFile&) = delete;
  HostSpillFile& operator=(const HostSpillFile&) = delete;

  WriteStream& Appender() override { return appender_; }

  std::unique_ptr<ReadStream> ReadFrom(std::uint64_t offset) override {
    appender_.Flush();
    const std::uint64_t size = appender_.written();
    return std::make_unique<HostReadStream>(handle_, where_, size,
                                            std::min(offset, size));
  }

  std::uint64_t Size() override {
    appender_.Flush();
    return appender_.written();
  }

 private:
  HANDLE handle_;
  HostWriteStream appender_;
  std::string where_;
};

}  // namespace

// What the host keeps between calls: the files to flush, and the flushing
// thread once the first flush started it.
struct HostFileSystem::State {
  std::shared_ptr<windows::Flusher> flusher =
      std::make_shared<windows::Flusher>();
  // Whether each volume's file system (by serial number) moves a folder's
  // times with every entry made, renamed or removed (NTFS, ReFS; FAT does
  // not).
  std::map<DWORD, bool> stamps_folders;
};

HostFileSystem::HostFileSystem() : state_(std::make_unique<State>()) {}
HostFileSystem::~HostFileSystem() = default;

EntryKind HostFileSystem::Stat(const std::string& path) {
  if (path.find('\0') != std::string::npos) return EntryKind::kNone;
  // A device is "there" in every folder, as a FIFO is in its own; IsSpecial
  // tells it apart.
  if (win32::IsDeviceOrStreamName(path)) return EntryKind::kFile;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // What a link leads to, if anything.
    const Handle target = OpenForAttributes(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!target.valid() || !GetFileInformationByHandle(target.get(), &info)) {
      return EntryKind::kNone;
    }
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? EntryKind::kDirectory
               : EntryKind::kFile;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory
                                                      : EntryKind::kFile;
}

bool HostFileSystem::IsSpecial(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  if (win32::IsDeviceOrStreamName(path)) return true;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  DirEntry entry;
  Classify(path, attributes, ReparseTagOf(path, attributes), entry);
  return entry.is_special;
}

FileInfo HostFileSystem::Info(const std::string& path) {
  CheckFileName(path, "stat");
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard,
                            &data)) {
    ThrowForLastError("stat", path);
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw DosError(kPathFileAccessError, "stat " + path + ": a directory");
  }
  FileInfo info;
  info.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  info.mtime = win32::UnixSeconds(Ticks(data.ftLastWriteTime));
  return info;
}

std::unique_ptr<ReadStream> HostFileSystem::OpenRead(const std::string& path) {
  CheckFileName(path, "open");
  Handle handle = OpenExisting(path, /*follow=*/false);
  if (!handle.valid()) ThrowForLastError("open", path);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag,
                                   sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Opened as the reparse point itself: a link is followed only to a file
    // in its own folder; any other kind is opened as the file it stands for.
    if (IsLinkTag(tag.ReparseTag) && !TargetInOwnFolder(path)) {
      throw DosError(kPathFileAccessError,
                     "open " + path + ": a link that leaves its folder");
    }
    handle.Reset();
    handle = OpenExisting(path, /*follow=*/true);
    if (!handle.valid()) ThrowForLastError("open", path);
  }
  std::uint64_t size = 0;
  const HANDLE regular = RequireRegular(std::move(handle), "open", path, &size);
  return std::make_unique<HostReadStream>(regular, path, size);
}

std::unique_ptr<ReadStream> HostFileSystem::OpenReadThroughLinks(
    const std::string& path) {
  CheckFileName(path, "open");
  Handle handle = OpenExisting(path, /*follow=*/true);
  if (!handle.valid()) ThrowForLastError("open", path);
  std::uint64_t size = 0;
  const HANDLE regular = RequireRegular(std::move(handle), "open", path, &size);
  return std::make_unique<HostReadStream>(regular, path, size);
}

std::unique_ptr<WriteStream> HostFileSystem::OpenWrite(const std::string& path,
                                                       bool append) {
  CheckFileName(path, "create");
  const std::wstring wide = SystemPath(path);
  // Appending: every write goes to the end, whatever else writes there.
  const DWORD access =
      append ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE
             : GENERIC_WRITE;
  HANDLE opened = INVALID_HANDLE_VALUE;
  Retrying([&] {
    opened = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened != INVALID_HANDLE_VALUE;
  });
  Handle handle(opened);
  if (!handle.valid()) ThrowForLastError("create", path);
  // Emptied only once it is known to be a file: a device is refused as it
  // stands.
  const HANDLE regular = RequireRegular(std::move(handle), "create", path);
  if (!append && !SetEndOfFile(regular)) {
    const DWORD error = GetLastError();
    CloseHandle(regular);
    ThrowForWin32(error, "create", path);
  }
  state_->flusher->Made(path);
  return std::make_unique<HostWriteStream>(regular, path);
}

std::unique_ptr<WriteStream> HostFileSystem::CreateNew(
    const std::string& path) {
  CheckFileName(path, "create");
  const std::wstring wide = SystemPath(path);
  // One call both checks and creates.
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return nullptr;
    }
    if (error == ERROR_ACCESS_DENIED) {
      // Also said of a name whose removal waits for a handle to close, and
      // of a folder's name: taken, if the folder lists it.
      WIN32_FIND_DATAW data;
      const HANDLE find = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
      if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        return nullptr;
      }
    }
    ThrowForWin32(error, "create", path);
  }
  state_->flusher->Made(path);
  return std::make_unique<HostWriteStream>(handle, path);
}

namespace {

// The entries of `dir` that the pattern "PREFIX*" finds, "." and ".." left
// out, ASCII letters compared without case. Windows matches a pattern
// against the 8.3 names it may keep too, so each long name is checked.
std::vector<DirEntry> Find(const std::string& dir, std::string_view prefix) {
  std::wstring pattern = SystemPath(dir);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += win32::Widen(prefix);
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
  std::vector<DirEntry> entries;
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND && win32::IsFolder(dir)) return entries;
    // A folder that is not there is always a missing path here.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME) {
      throw DosError(kPathNotFound,
                     "list " + dir + ": " + win32::ErrorText(error));
    }
    ThrowForWin32(error, "list", dir);
  }
  for (;;) {
    const std::wstring_view wide_name = data.cFileName;
    if (wide_name != L"." && wide_name != L"..") {
      DirEntry entry;
      entry.name = win32::Narrow(wide_name);
      if (StartsWithIgnoreCase(entry.name, prefix)) {
        Classify(JoinHostPath(dir, entry.name), data.dwFileAttributes,
                 data.dwReserved0, entry);
        entries.push_back(std::move(entry));
      }
    }
    if (!FindNextFileW(find, &data)) {
      const DWORD error = GetLastError();
      FindClose(find);
      if (error != ERROR_NO_MORE_FILES) ThrowForWin32(error, "list", dir);
      break;
    }
  }
  return entries;
}

}  // namespace

std::vector<DirEntry> HostFileSystem::List(const std::string& dir) {
  CheckName(dir, "list");
  return Find(dir, "");
}

std::vector<DirEntry> HostFileSystem::ListPrefix(const std::string& dir,
                                                 std::string_view prefix) {
  CheckName(dir, "list");
  // Characters a pattern gives a meaning of its own: none is in a name
  // Windows can hold, but they would find other names.
  if (prefix.find_first_of("*?<>\"") != std::string_view::npos ||
      prefix.find('\0') != std::string_view::npos) {
    return FileSystem::ListPrefix(dir, prefix);
  }
  return Find(dir, prefix);
}

namespace {

// The name the folder holds for `path`, in its case; nullopt when none.
std::optional<std::string> HeldName(const std::string& path) {
  WIN32_FIND_DATAW data;
  const HANDLE find =
      FindFirstFileExW(SystemPath(path).c_str(), FindExInfoBasic, &data,
                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  return win32::Narrow(data.cFileName);
}

// After a rename that changes only the case of a name (the copy command
// gives a file the case of its source): Windows changes it, but wine 8
// reports success and keeps the old case. There, the file is renamed
// through a hidden name of its own, which no pass of a run removes, so an
// interruption between the two renames leaves it whole under that name.
void KeepCase(const std::string& from, const std::string& to) {
  const std::string wanted(HostBaseName(to));
  const std::optional<std::string> held = HeldName(to);
  if (!held || *held == wanted) return;
  static unsigned counter = 0;
  char name[48];
  std::snprintf(name, sizeof name, ".attxfer-case-%06u", counter++ % 1000000u);
  const std::string step = HostChild(HostParent(from), name);
  if (MoveFileExW(SystemPath(to).c_str(), SystemPath(step).c_str(),
                  MOVEFILE_WRITE_THROUGH) &&
      !MoveFileExW(SystemPath(step).c_str(), SystemPath(to).c_str(),
                   MOVEFILE_WRITE_THROUGH)) {
    // Back under the name it had: the case stays as it was.
    MoveFileExW(SystemPath(step).c_str(), SystemPath(from).c_str(),
                MOVEFILE_WRITE_THROUGH);
  }
}

}  // namespace

void HostFileSystem::Rename(const std::string& from, const std::string& to) {
  CheckFileName(from, "rename");
  CheckFileName(to, "rename");
  const std::wstring wide_from = SystemPath(from);
  const std::wstring wide_to = SystemPath(to);
  // Replacing `to` in one step, and on the disk before the call returns:
  // a delivered file's name must hold before its original goes.
  const bool moved = Retrying(
      [&] {
        return MoveFileExW(
                   wide_from.c_str(), wide_to.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      /*denied_too=*/true, wide_to);
  if (moved) {
    if (from != to && EqualsIgnoreCase(from, to)) KeepCase(from, to);
    state_->flusher->Renamed(from, to);
    return;
  }
  const DWORD error = GetLastError();
  if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
      Stat(from) != EntryKind::kNone) {
    // The source is there, so the target's folder is missing.
    throw DosError(kPathNotFound, "rename " + from + " to " + to);
  }
  if (error == ERROR_ACCESS_DENIED && Stat(to) == EntryKind::kDirectory) {
    throw DosError(kPathFileAccessError,
                   "rename " + from + " to " + to + ": a directory");
  }
  ThrowForWin32(error, "rename", from);
}

void HostFileSystem::Replace(const std::string& temp, const std::string& path) {
  Rename(temp, path);
}

void HostFileSystem::Remove(const std::string& path) {
  CheckFileName(path, "remove");
  const std::wstring wide = SystemPath(path);
  if (Retrying([&] { return DeleteFileW(wide.c_str()) != 0; },
               /*denied_too=*/true, wide)) {
    state_->flusher->Removed(path);
    return;
  }
  ThrowForLastError("remove", path);
}

void HostFileSystem::MakeDirectory(const std::string& path) {
  CheckFileName(path, "mkdir");
  if (!CreateDirectoryW(SystemPath(path).c_str(), nullptr)) {
    ThrowForLastError("mkdir", path);
  }
}

void HostFileSystem::Copy(ReadStream& from, WriteStream& to) {
  FileSystem::Copy(from, to);
}

std::optional<std::string> HostFileSystem::Identity(const std::string& path) {
  if (path.find('\0') != std::string::npos ||
      win32::IsDeviceOrStreamName(path)) {
    return std::nullopt;
  }
  const Handle handle = OpenForAttributes(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
    return std::nullopt;
  }
  return std::to_string(info.dwVolumeSerialNumber) + ":" +
         std::to_string(Join(info.nFileIndexHigh, info.nFileIndexLow));
}

std::optional<std::string> HostFileSystem::DirectoryStamp(
    const std::string& dir) {
  if (dir.find('\0') != std::string::npos) return std::nullopt;
  const Handle handle = OpenForAttributes(dir);
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      !GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &times,
                                    sizeof times)) {
    return std::nullopt;
  }
  auto known = state_->stamps_folders.find(info.dwVolumeSerialNumber);
  if (known == state_->stamps_folders.end()) {
    wchar_t name[MAX_PATH + 1] = {};
    const bool named =
        GetVolumeInformationByHandleW(handle.get(), nullptr, 0, nullptr,
                                      nullptr, nullptr, name, MAX_PATH + 1);
    const std::wstring_view kind = named ? name : L"";
    known = state_->stamps_folders
                .emplace(info.dwVolumeSerialNumber,
                         kind == L"NTFS" || kind == L"ReFS")
                .first;
  }
  if (!known->second) return std::nullopt;
  // The write and change times move with every entry made, renamed or
  // removed; the volume and the index tell a folder replaced by another.
  // Kept as the raw numbers: it is compared, never shown.
  const long long parts[] = {
      static_cast<long long>(info.dwVolumeSerialNumber),
      static_cast<long long>(Join(info.nFileIndexHigh, info.nFileIndexLow)),
      times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart};
  return std::string(reinterpret_cast<const char*>(parts), sizeof parts);
}

std::unique_ptr<SpillFile> HostFileSystem::CreateSpillFile(
    const std::string& dir) {
  CheckName(dir, "spill");
  // Near the folder first, so that a file written out later is copied
  // within one volume; then the system's temporary folder.
  std::vector<std::string> places = {dir};
  wchar_t temp[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, temp);
  if (length > 0 && length <= MAX_PATH + 1) {
    std::string system_temp =
        HostPathFromUser(win32::Narrow(std::wstring_view(temp, length)));
    while (system_temp.size() > 3 && system_temp.back() == '/') {
      system_temp.pop_back();
    }
    places.push_back(system_temp);
  }
  static unsigned counter = 0;
  DWORD error = ERROR_PATH_NOT_FOUND;
  for (const std::string& place : places) {
    for (int tries = 0; tries < 1000; ++tries) {
      char name[40];
      std::snprintf(name, sizeof name, ".attxfer-spill-%06u.tmp",
                    counter++ % 1000000u);
      const std::string path = HostChild(place, name);
      const HANDLE handle =
          CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                      kShareAll, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                          FILE_FLAG_DELETE_ON_CLOSE,
                      nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        return std::make_unique<HostSpillFile>(handle, path);
      }
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
  }
  ThrowForWin32(error, "spill", dir);
}

void HostFileSystem::SetModificationTime(const std::string& path,
                                         std::int64_t mtime) {
  CheckFileName(path, "touch");
  const Handle handle = OpenForAttributes(path, FILE_WRITE_ATTRIBUTES);
  if (!handle.valid()) ThrowForLastError("touch", path);
  const std::uint64_t ticks = win32::FileTimeOf(mtime);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  if (!SetFileTime(handle.get(), nullptr, nullptr, &time)) {
    ThrowForLastError("touch", path);
  }
}

std::unique_ptr<PendingFlush> HostFileSystem::StartFlush(
    const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    CheckName(dir, "flush");
    if (!win32::IsFolder(dir)) {
      throw DosError(kPathNotFound, "flush " + dir + ": no such folder", dir);
    }
  }
  return state_->flusher->Start(dirs);
}

std::unique_ptr<HeldBytes> HostFileSystem::Keep(
    std::unique_ptr<ReadStream>& stream) {
  // An original held open could not be replaced, and once removed its name
  // would stay taken until the handle closed: the layer above copies what
  // it needs instead.
  (void)stream;
  return nullptr;
}

void HostFileSystem::PrepareCopy(const std::string& source,
                                 const std::string& dir) {
  // Only a hint; the copy is made when it is asked for.
  (void)source;
  (void)dir;
}

}  // namespace dos
