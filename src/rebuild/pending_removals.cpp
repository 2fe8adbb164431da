#include "rebuild/pending_removals.h"

#include <algorithm>
#include <utility>

#include "dos/dos_error.h"
#include "dos/host_paths.h"

namespace rebuild {

namespace {

// A flush begins once this many messages' originals wait for one (or at
// the end of the run). Each flush of a file system costs a commit of its
// journal whatever it covers; a flush per message made a fifth of a run's
// system calls and a stream of small writes, and a kill or a power cut
// leaves at most this many originals beside their new messages, which the
// run journal lets the next run finish.
constexpr std::size_t kRemovalsPerFlush = 8;

}  // namespace

void PendingRemovals::Prepare(std::vector<std::string> flush_dirs,
                              RunJournal* journal,
                              std::function<void()> before_flush,
                              Withdraw withdraw) {
  for (std::string& dir : flush_dirs) {
    if (std::find(flush_dirs_.begin(), flush_dirs_.end(), dir) ==
        flush_dirs_.end()) {
      flush_dirs_.push_back(std::move(dir));
    }
  }
  journal_ = journal;
  before_flush_ = std::move(before_flush);
  withdraw_ = std::move(withdraw);
}

void PendingRemovals::Add(context::RunContext& context,
                          const std::string& command_line,
                          const std::string& message, std::vector<File> files,
                          std::vector<std::string> pairs) {
  waiting_.push_back(
      {command_line, message, std::move(files), std::move(pairs)});
  Poll(context);
}

void PendingRemovals::Poll(context::RunContext& context) {
  Advance(context, Start::kEnough);
}

void PendingRemovals::Advance(context::RunContext& context, Start start) {
  for (;;) {
    if (flush_ != nullptr && flush_->Done()) Settle(context);
    if (flush_ != nullptr) return;
    if (start == Start::kEnough && waiting_.size() < kRemovalsPerFlush) return;
    if (start == Start::kAny && waiting_.empty()) return;
    covered_ = std::move(waiting_);
    waiting_.clear();
    if (before_flush_) before_flush_();
    int failure = 0;
    std::string failure_path;
    std::string failure_context;
    if (journal_ != nullptr && !journal_->WriteOut()) {
      // The lines that say what these removals finish cannot be on the
      // disk: the originals stay, and the next run finishes them.
      failure = journal_->failure();
      failure_path = journal_->path();
      failure_context = "write " + journal_->path();
    } else {
      try {
        flush_ = context.paths.fs().StartFlush(flush_dirs_);
        ++begun_;
      } catch (const dos::DosError& error) {
        failure = error.number();
        failure_path = error.path();
        failure_context = error.context();
      }
    }
    if (failure != 0) {
      // Nothing is known to be on the disk: the originals stay.
      for (const Removal& removal : covered_) {
        context.RecordHostFailure(
            {removal.command_line, failure, failure_path, failure_context});
      }
      covered_.clear();
      failure_ = failure;
      failure_path_ = failure_path;
      failure_context_ = failure_context;
      return;
    }
    if (start == Start::kAlways) start = Start::kAny;
    // A file system with nothing to flush is done at once, and the
    // removals follow right away.
  }
}

void PendingRemovals::StartFlush(context::RunContext& context) {
  Advance(context, Start::kAlways);
}

void PendingRemovals::Finish(context::RunContext& context) {
  while (!empty()) {
    Advance(context, Start::kAny);
    if (flush_ != nullptr) {
      Settle(context);
    }
  }
}

bool PendingRemovals::WaitForFlushAfter(context::RunContext& context,
                                        std::uint64_t begun,
                                        const std::string& what) {
  while (durable_ <= begun) {
    if (flush_ == nullptr) {
      const std::uint64_t before = begun_;
      Advance(context, Start::kAlways);
      // No flush began, or the one that did failed at once.
      if (flush_ == nullptr && durable_ <= begun &&
          (begun_ == before || failure_ != 0)) {
        break;
      }
      continue;
    }
    const bool newer = begun_ > begun;
    if (!Settle(context) && newer) break;
  }
  if (durable_ > begun) return true;
  context.RecordHostFailure(
      {what, failure_ != 0 ? failure_ : dos::kDeviceIoError, failure_path_,
       failure_context_.empty() ? "flush" : failure_context_});
  return false;
}

bool PendingRemovals::Settle(context::RunContext& context) {
  std::unique_ptr<dos::PendingFlush> flush = std::move(flush_);
  std::vector<Removal> covered = std::move(covered_);
  covered_.clear();
  try {
    flush->Wait();
  } catch (const dos::DosError& error) {
    failure_ = error.number();
    failure_path_ = error.path();
    failure_context_ = error.context();
    // What replaces the originals may not be on the disk: they stay, and a
    // later run finishes them.
    for (const Removal& removal : covered) {
      context.RecordHostFailure({removal.command_line, error.number(),
                                 error.path(), error.context()});
    }
    return false;
  }
  durable_ = begun_;
  failure_ = 0;
  for (const Removal& removal : covered) Remove(context, removal);
  return true;
}

void PendingRemovals::Remove(context::RunContext& context,
                             const Removal& removal) {
  dos::FileSystem& fs = context.paths.fs();
  const File* written_to = nullptr;
  for (const File& file : removal.files) {
    const FileStamp now = StampOf(fs, file.host_path, /*identity=*/true);
    if (!now.present || now == file.stamp) continue;
    if (!now.identity.empty() && now.identity == file.stamp.identity) {
      // Still the file the run read, written to since (a data file still
      // being written): the new messages of this run are made of bytes
      // the backup does not hold, and the next run rebuilds it whole.
      if (written_to == nullptr) written_to = &file;
      continue;
    }
    // Another file under the name (another message took it): the backup
    // does not hold it, and the new messages of the message it replaced
    // are the only copy of that message, so they stay.
    context.Log(" " + std::string(dos::HostBaseName(file.host_path)) +
                " changed in the incoming directory after it was backed"
                " up, so it stays there.");
    if (journal_ != nullptr) journal_->Settle(removal.message);
    return;
  }
  if (written_to != nullptr) {
    context.Log(" " + std::string(dos::HostBaseName(written_to->host_path)) +
                " changed in the incoming directory after this run read it,"
                " so it stays there.");
    if (withdraw_) {
      withdraw_(removal.message, removal.pairs);
    } else if (journal_ != nullptr) {
      journal_->Settle(removal.message);
    }
    return;
  }
  context.WriteOutLog();
  if (context.Command(removal.command_line) && journal_ != nullptr) {
    journal_->Settle(removal.message);
  }
}

}  // namespace rebuild
