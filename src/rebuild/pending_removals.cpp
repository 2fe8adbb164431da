#include "rebuild/pending_removals.h"

#include <algorithm>
#include <utility>

#include "dos/dos_error.h"
#include "dos/host_paths.h"

namespace rebuild {

void PendingRemovals::Add(context::RunContext& context,
                          const std::string& command_line,
                          const std::string& dos_pattern,
                          std::vector<std::string> flush_dirs) {
  Removal removal{command_line, {}};
  dos::FileSystem& fs = context.paths.fs();
  for (const std::string& path : context.paths.Match(dos_pattern)) {
    removal.files.push_back({path, fs.Identity(path)});
  }
  for (std::string& dir : flush_dirs) {
    if (std::find(flush_dirs_.begin(), flush_dirs_.end(), dir) ==
        flush_dirs_.end()) {
      flush_dirs_.push_back(std::move(dir));
    }
  }
  waiting_.push_back(std::move(removal));
  Poll(context);
}

namespace {

// A flush begins once this many messages' originals wait for one (or at
// the end of the run). Each flush of a file system costs a commit of its
// journal whatever it covers; a flush per message made a fifth of a run's
// system calls and a stream of small writes, and a power cut now and then
// may leave at most this many originals beside their new messages, to be
// rebuilt again: a duplicate, never a loss.
constexpr std::size_t kRemovalsPerFlush = 8;

}  // namespace

void PendingRemovals::Poll(context::RunContext& context) {
  Advance(context, false);
}

void PendingRemovals::Advance(context::RunContext& context, bool all) {
  for (;;) {
    if (flush_ != nullptr && flush_->Done()) Settle(context);
    if (flush_ != nullptr || waiting_.empty()) return;
    if (!all && waiting_.size() < kRemovalsPerFlush) return;
    covered_ = std::move(waiting_);
    waiting_.clear();
    try {
      flush_ = context.paths.fs().StartFlush(flush_dirs_);
    } catch (const dos::DosError& error) {
      // Nothing is known to be on the disk: the originals stay.
      for (const Removal& removal : covered_) {
        context.RecordHostFailure({removal.command_line, error.number(),
                                   error.path(), error.context()});
      }
      covered_.clear();
      return;
    }
    // A file system with nothing to flush is done at once, and the
    // removals follow right away.
  }
}

void PendingRemovals::Finish(context::RunContext& context) {
  while (!empty()) {
    Advance(context, /*all=*/true);
    if (flush_ != nullptr) {
      try {
        flush_->Wait();
      } catch (const dos::DosError&) {
        // Settle meets the failure again and reports it.
      }
      Settle(context);
    }
  }
}

void PendingRemovals::Settle(context::RunContext& context) {
  std::unique_ptr<dos::PendingFlush> flush = std::move(flush_);
  std::vector<Removal> covered = std::move(covered_);
  covered_.clear();
  try {
    flush->Wait();
  } catch (const dos::DosError& error) {
    // What replaces the originals may not be on the disk: they stay, and a
    // later run rebuilds them again.
    for (const Removal& removal : covered) {
      context.RecordHostFailure({removal.command_line, error.number(),
                                 error.path(), error.context()});
    }
    return;
  }
  for (const Removal& removal : covered) Remove(context, removal);
}

void PendingRemovals::Remove(context::RunContext& context,
                             const Removal& removal) {
  dos::FileSystem& fs = context.paths.fs();
  for (const File& file : removal.files) {
    // Still the file that was backed up: one look, the common case.
    if (file.identity && fs.Identity(file.host_path) == file.identity) continue;
    const dos::EntryKind kind = fs.Stat(file.host_path);
    if (kind != dos::EntryKind::kNone &&
        (kind != dos::EntryKind::kFile ||
         fs.Identity(file.host_path) != file.identity)) {
      // Another file took the name since the backup was made: whatever it
      // is, it is not the mail that was rebuilt.
      context.Log(" " + std::string(dos::HostBaseName(file.host_path)) +
                  " changed in the incoming directory after it was backed"
                  " up, so it stays there.");
      return;
    }
  }
  context.WriteOutLog();
  context.Command(removal.command_line);
}

}  // namespace rebuild
