// The originals of rebuilt messages leave the spool only once what replaces
// them is on the disk: their new messages and their backup copy, bytes and
// names. A removal waits here until a flush that began after it was asked
// for is done (FileSystem::StartFlush), while the run goes on with the next
// messages; a flush begins once several messages wait for one and the one
// before it is done, so each flush serves several messages. A
// power cut before the removal leaves the original beside its new messages,
// and the next run rebuilds it again: a duplicate, never a loss.
//
// The run log keeps its lines where they always stood; a removal comes after
// its "del" line, within the run. A file whose identity changed in the
// meantime (another message arrived under the name) is left alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/run_context.h"
#include "dos/storage/file_system.h"

namespace rebuild {

class PendingRemovals {
 public:
  // Queues the removal of what `dos_pattern` matches now, as the effect of
  // `command_line` (already in the log), once a flush of `flush_dirs` (host
  // folders) that begins from now on is done. Throws 76 for a missing
  // folder.
  void Add(context::RunContext& context, const std::string& command_line,
           const std::string& dos_pattern, std::vector<std::string> flush_dirs);

  // Carries out the removals that a finished flush covers and starts the
  // next flush when enough removals wait. Never waits for the disk.
  void Poll(context::RunContext& context);

  // Waits for the flushes and carries out every removal; at either exit.
  void Finish(context::RunContext& context);

  bool empty() const { return waiting_.empty() && covered_.empty(); }

 private:
  struct File {
    std::string host_path;
    std::optional<std::string> identity;
  };
  struct Removal {
    std::string command_line;
    std::vector<File> files;
  };

  // Poll; with `all`, a flush begins for any removal that waits.
  void Advance(context::RunContext& context, bool all);
  void Settle(context::RunContext& context);
  void Remove(context::RunContext& context, const Removal& removal);

  std::vector<Removal> waiting_;  // no flush begun since they were asked for
  std::vector<Removal> covered_;  // the flush under way covers them
  std::vector<std::string> flush_dirs_;
  std::unique_ptr<dos::PendingFlush> flush_;
};

}  // namespace rebuild
