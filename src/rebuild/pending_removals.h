// The originals of rebuilt messages leave the spool only once what replaces
// them is on the disk: their new messages and their backup copy, bytes and
// names. A removal waits here until a flush that began after it was asked
// for is done (FileSystem::StartFlush), while the run goes on with the next
// messages; a flush begins once several messages wait for one and the one
// before it is done, so each flush serves several messages. The same
// flushes make the run journal durable (run_journal.h): its lines handed to
// the host before a flush began are on the disk once it is done.
//
// The run log keeps its lines where they always stood; a removal comes after
// its "del" line, within the run. An original whose size, time or identity
// changed since its backup was copied (it was still being written, or
// another message took its name) is left alone, for the next run; one still
// the same file but written to since has its new messages of this run
// taken back (they are made of bytes the backup does not hold, and the next
// run rebuilds it whole).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/run_context.h"
#include "dos/storage/file_system.h"
#include "rebuild/run_journal.h"

namespace rebuild {

class PendingRemovals {
 public:
  // A file of an original and its stamp (with identity) taken just before
  // its backup was copied.
  struct File {
    std::string host_path;
    FileStamp stamp;
  };

  // The folders every flush covers (host paths, each file system flushed
  // once), added to those given before; and the journal whose lines each
  // flush must cover: `before_flush` runs right before a flush begins (it
  // may add lines), then the journal's lines are handed to the host.
  // `withdraw` takes back the new messages `pairs` of `message` (upper
  // case) whose original was written to since (it settles the message in
  // the journal when they are gone).
  using Withdraw = std::function<void(const std::string& message,
                                      std::vector<std::string> pairs)>;
  void Prepare(std::vector<std::string> flush_dirs, RunJournal* journal,
               std::function<void()> before_flush, Withdraw withdraw);

  // Queues the removal of `files` (what the removal's command line matches
  // now: the original pair of `message`, upper case, whose new messages of
  // this run are `pairs`), as the effect of `command_line` (already in the
  // log), once a flush that begins from now on is done. The journal is told
  // when the message is settled.
  void Add(context::RunContext& context, const std::string& command_line,
           const std::string& message, std::vector<File> files,
           std::vector<std::string> pairs);

  // Carries out the removals that a finished flush covers and starts the
  // next flush when enough removals wait. Never waits for the disk.
  void Poll(context::RunContext& context);

  // Waits for the flushes and carries out every removal; at either exit.
  void Finish(context::RunContext& context);

  // Begins a flush now unless one is under way (its removals, and the
  // journal's lines, as any flush). Never waits.
  void StartFlush(context::RunContext& context);

  // How many flushes have begun: what is handed to the host now is on the
  // disk once flush number FlushesBegun() + 1 is done.
  std::uint64_t FlushesBegun() const { return begun_; }
  // Waits until a flush numbered after `begun` is done, beginning one when
  // none is under way (removals it covers are carried out as ever). False
  // when a flush failed or could not begin (recorded as failed commands
  // for the removals it covered, and for `what`).
  bool WaitForFlushAfter(context::RunContext& context, std::uint64_t begun,
                         const std::string& what);

  bool empty() const { return waiting_.empty() && covered_.empty(); }

 private:
  struct Removal {
    std::string command_line;
    std::string message;
    std::vector<File> files;
    std::vector<std::string> pairs;
  };
  enum class Start { kEnough, kAny, kAlways };

  // Poll; a flush begins when `start` allows it and none is under way.
  void Advance(context::RunContext& context, Start start);
  // False when the flush failed.
  bool Settle(context::RunContext& context);
  void Remove(context::RunContext& context, const Removal& removal);

  std::vector<Removal> waiting_;  // no flush begun since they were asked for
  std::vector<Removal> covered_;  // the flush under way covers them
  std::vector<std::string> flush_dirs_;
  std::unique_ptr<dos::PendingFlush> flush_;
  RunJournal* journal_ = nullptr;
  std::function<void()> before_flush_;
  Withdraw withdraw_;
  std::uint64_t begun_ = 0;    // flushes begun
  std::uint64_t durable_ = 0;  // the last flush done without a failure
  // The host failure of the last flush that failed or could not begin (0:
  // the last one was done).
  int failure_ = 0;
  std::string failure_path_;
  std::string failure_context_;  // what the host said, for the log line
};

}  // namespace rebuild
