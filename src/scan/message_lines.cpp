/*
 * Feeds a message to its reader line by line, from the look-ahead queue first and from the channel
 * once that is empty. Peek fills the queue, NextHead empties it, and TakePlainLines goes straight
 * to the channel. The header run lags one line behind: a line is judged when it is read, but joins
 * or ends the run at the next read.
 */
#include "scan/message_lines.h"

#include <utility>

#include "dos/line_head.h"

namespace scan {

void MessageLines::Clear() {
  ahead_.clear();
  run_.Clear();
  rest_pending_ = false;
  have_last_ = false;
  last_joins_ = false;
}

bool MessageLines::AtEnd(context::RunContext& context) {
  return ahead_.empty() && context.channels.Eof(channel_);
}

bool MessageLines::NextHead(context::RunContext& context, std::string& head) {
  if (have_last_) {
    if (last_joins_) {
      run_.Add(last_);
    } else {
      run_.Clear();
    }
  }
  bool whole = true;
  if (!ahead_.empty()) {
    head = std::move(ahead_.front().head);
    whole = ahead_.front().whole;
    ahead_.pop_front();
  } else {
    whole = !context.channels.ReadLineHead(channel_, head, dos::kLineHead);
  }
  rest_pending_ = !whole;
  have_last_ = keeps_run_;
  // Only a line that may join the run is copied: most lines (every line of
  // an encoded body) end it.
  last_joins_ = keeps_run_ && whole &&
                head.size() <= dos::mime::kHeaderLineLimit &&
                dos::mime::IsHeaderLine(head, !run_.lines().empty());
  if (last_joins_) last_ = head;
  return !whole;
}

dos::Channels::PlainLines MessageLines::TakePlainLines(
    context::RunContext& context, int copy_to) {
  // Reading many lines at once starts where the channel stands, so it would overtake queued lines
  // or begin inside the current line.
  if (!ahead_.empty() || rest_pending_) return {};
  const dos::Channels::PlainLines plain =
      context.channels.TakePlainLines(channel_, copy_to);
  if (plain.count == 0) return plain;
  // What NextHead does for each: the line before joins the run or ends it,
  // and a plain line ends it.
  if (have_last_) {
    if (last_joins_) {
      run_.Add(last_);
    } else {
      run_.Clear();
    }
  }
  // Of 5 plain lines, 4 are counted here; the fifth becomes the current line and ends the run at
  // the next read.
  run_.ClearFor(plain.count - 1);
  have_last_ = keeps_run_;
  last_joins_ = false;
  return plain;
}

void MessageLines::ReadRest(
    context::RunContext& context,
    const std::function<void(std::string_view)>& piece) {
  if (!rest_pending_) return;
  rest_pending_ = false;
  context.channels.ReadRest(channel_, piece);
}

const MessageLines::Ahead* MessageLines::Peek(context::RunContext& context,
                                              std::size_t n) {
  if (rest_pending_) return nullptr;
  while (ahead_.size() <= n) {
    // The rest of such a line is still in the channel, for ReadRest once NextHead has taken the
    // line; reading on would lose it.
    if (!ahead_.empty() && !ahead_.back().whole) return nullptr;
    if (context.channels.Eof(channel_)) return nullptr;
    Ahead line;
    line.whole =
        !context.channels.ReadLineHead(channel_, line.head, dos::kLineHead);
    ahead_.push_back(std::move(line));
  }
  // push_back leaves a deque's elements in place, so the pointer holds until NextHead takes that
  // line or Clear drops it.
  return &ahead_[n];
}

}  // namespace scan
