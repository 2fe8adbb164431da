/*
 * Copies a large file on a worker thread before the copy is asked for, and later hands it over by
 * a rename. Prepare records the source's stat data, makes the temporary file and gives both
 * descriptors to the worker, which closes them. Take removes the matching entry, joins the worker
 * and compares the source with what was recorded. Entries still in the list at destruction are
 * joined and their temporary files unlinked.
 */
#include "dos/storage/posix/copies_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/host_paths.h"
#include "dos/storage/posix/special_files.h"
#include "dos/storage/storage_limits.h"
#include "dos/storage/temp_names.h"

namespace dos::posix {

namespace {

// A rewrite in place keeps device and inode, so size and modification time to the nanosecond are
// compared too.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
         a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

CopiesAhead::~CopiesAhead() {
  for (const auto& copy : begun_) {
    copy->worker->Join();
    ::unlink(copy->temp.c_str());
  }
}

void CopiesAhead::Prepare(const std::string& source, const std::string& dir) {
  if (source.find('\0') != std::string::npos ||
      dir.find('\0') != std::string::npos) {
    return;
  }
  if (begun_.size() >= limits::kMostCopiesAhead) return;
  // Only the source is compared, so a second request for the same source is dropped even when it
  // names another folder.
  for (const auto& copy : begun_) {
    if (copy->source == source) return;
  }
  const int in = OpenNoFollow(source);
  if (in < 0) return;
  auto copy = std::make_unique<Copy>();
  copy->source = source;
  if (::fstat(in, &copy->seen) != 0 || !S_ISREG(copy->seen.st_mode) ||
      static_cast<std::uint64_t>(copy->seen.st_size) < limits::kLargeFile) {
    ::close(in);
    return;
  }
  int out = -1;
  // Only a name already taken is worth another try; any other error ends the loop at once.
  for (int tries = 0; tries < 100 && out < 0; ++tries) {
    copy->temp = NextTempPath(dir, HostBaseName(source));
    out = ::open(copy->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    ::close(in);
    return;
  }
  // The worker's pointer stays good when the entry moves into the list, since only the unique_ptr
  // moves, not the Copy.
  Copy* made = copy.get();
  const off_t size = copy->seen.st_size;
  copy->worker = Worker::Start([made, in, out, size] {
    bool ok = true;
    for (off_t done = 0; done < size;) {
      const ssize_t moved = ::copy_file_range(
          in, nullptr, out, nullptr, static_cast<std::size_t>(size - done), 0);
      if (moved < 0 && errno == EINTR) continue;
      // Zero means the source ended before the size seen at opening, so the copy is short and does
      // not count as whole.
      if (moved <= 0) {
        ok = false;  // made the ordinary way when it is asked for
        break;
      }
      done += moved;
    }
    if (ok) ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(out) != 0) ok = false;
    ::close(in);
    made->ok = ok;
  });
  if (!copy->worker) {
    // No thread: nothing is begun, and the copy is made when asked for.
    ::close(out);
    ::close(in);
    ::unlink(copy->temp.c_str());
    return;
  }
  begun_.push_back(std::move(copy));
}

bool CopiesAhead::Take(HostReadStream& in, HostWriteStream& out) {
  if (begun_.empty()) return false;
  if (in.consumed() != 0 || !out.untouched()) return false;
  auto it = std::find_if(begun_.begin(), begun_.end(), [&](const auto& c) {
    return c->source == in.path() &&
           HostParent(c->temp) == HostParent(out.path());
  });
  if (it == begun_.end()) return false;
  // Out of the list before any check, so a copy that fails them is not tried again.
  std::unique_ptr<Copy> taken = std::move(*it);
  begun_.erase(it);
  taken->worker->Join();
  // Still the file that was copied, and the copy whole: it takes the new
  // file's name (empty until now), and holds what a copy now would.
  struct stat now;
  const bool same = taken->ok && ::fstat(in.fd(), &now) == 0 &&
                    SameFile(now, taken->seen) && in.size() &&
                    *in.size() == static_cast<std::uint64_t>(now.st_size);
  if (!same || ::rename(taken->temp.c_str(), out.path().c_str()) != 0) {
    ::unlink(taken->temp.c_str());
    return false;
  }
  const auto size = static_cast<std::uint64_t>(taken->seen.st_size);
  // Reported as a transfer one byte short of what was asked for.
  in.Advanced(static_cast<std::size_t>(size),
              static_cast<std::size_t>(size) + 1);
  out.Wrote(size);
  return true;
}

}  // namespace dos::posix
