// The lines of a message read from a channel (the scan's message channel,
// or the rebuild's copy of a text attachment), each as a bounded head and,
// for a longer line, its rest in pieces, with a look-ahead: naming may read
// a part's header beyond the lines it takes, and every line it only looked
// at is still read, tested and copied as before. Keeps the run of header
// lines that stand before the current line, which the part's header
// reading starts from.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "context/run_context.h"
#include "dos/channels.h"
#include "dos/mime/attachment_markers.h"

namespace scan {

class MessageLines {
 public:
  // A line read ahead: its head, and whether that is the whole line.
  struct Ahead {
    std::string head;
    bool whole = true;
  };

  // `keeps_run`: whether run() is kept (a reader whose naming steps keep
  // their own run, the scan's, need not pay for a second).
  explicit MessageLines(int channel, bool keeps_run = true)
      : channel_(channel), keeps_run_(keeps_run) {}

  // For the next message.
  void Clear();

  // Whether the message has no line left to read.
  bool AtEnd(context::RunContext& context);

  // Reads the next line's head (its first dos::kLineHead bytes, at
  // most) into `head`, its room reused; true when more of the line follows,
  // for ReadRest (or skipped by the next read). The line read before it
  // joins the header run. Throws the channel's DosError (62 at the end).
  bool NextHead(context::RunContext& context, std::string& head);

  // The rest of the current line, to `piece` in pieces; nothing when the
  // head was the whole line.
  void ReadRest(context::RunContext& context,
                const std::function<void(std::string_view)>& piece);

  // Plain lines (Channels::TakePlainLines) read at once as that many calls
  // of NextHead would read them, each written to the output channel
  // `copy_to` with CR LF when that is not -1; the last is then the
  // current line. Nothing (count 0) while lines are read ahead or the
  // current line's rest is still to be read. None of them joins the
  // header run.
  dos::Channels::PlainLines TakePlainLines(context::RunContext& context,
                                           int copy_to);

  // The `n`-th line after the current one (0: the next), read ahead;
  // nullptr when the message has fewer lines, when the current line's rest
  // is still to be read, or when a line before it is longer than its head
  // (a part's header never runs on past such a line).
  const Ahead* Peek(context::RunContext& context, std::size_t n);

  dos::mime::HeaderRun& run() { return run_; }
  const dos::mime::HeaderRun& run() const { return run_; }

 private:
  int channel_;
  bool keeps_run_;
  std::deque<Ahead> ahead_;
  dos::mime::HeaderRun run_;
  // The current line's rest is still in the channel.
  bool rest_pending_ = false;
  // The current line, kept only when it may join the run.
  std::string last_;
  bool have_last_ = false;
  bool last_joins_ = false;
};

}  // namespace scan
