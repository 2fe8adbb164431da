#include "dos/channels.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "dos/dos_error.h"
#include "dos/plain_line_end.h"

namespace dos {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kWriteChunk = 64 * 1024;

enum Mode { kInput, kOutput, kAppend };

#if defined(__SSE2__)
// The first of the plain lines from `stop` (a line start) on, 64 bytes at
// a time: each line ends with CR LF, holds no other CR or LF and no ':',
// and starts with neither a blank nor a tab. The run stops before the
// first other line, and wherever the bytes left are too few to know how a
// line ends; the caller's loop takes the rest of the run line by line by
// the same rules. Advances `stop`, and counts what it took into `taken`
// (its last line into `last_at` and taken.last).
void TakePlainChunks(const char* buf, std::size_t end, std::size_t& stop,
                     std::size_t& last_at, Channels::PlainLines& taken) {
  const std::size_t start = stop;
  ChunkRun run(start);
  for (std::size_t c = start; c + 65 <= end; c += 64) {
    const Block64 v(buf + c);
    const std::uint64_t lf = ByteMask64(v, '\n');
    const std::uint64_t cr = ByteMask64(v, '\r');
    const std::uint64_t lf_next =
        (lf >> 1) | (std::uint64_t{buf[c + 64] == '\n'} << 63);
    const std::uint64_t ends = lf & (cr << 1);  // the LF of each CR LF
    const std::uint64_t bad =
        (lf & ~(cr << 1)) | (cr & ~lf_next) | ByteMask64(v, ':') |
        (run.Starts(ends) & (ByteMask64(v, ' ') | ByteMask64(v, '\t')));
    if (!run.Take(c, ends, bad)) break;
  }
  if (run.count == 0) return;
  stop = run.at;
  last_at = run.last_at;
  taken.count = run.count;
  taken.bytes = stop - start - 2 * run.count;
  taken.last =
      std::string_view(buf + run.last_at, run.last_end - 1 - run.last_at);
}
#endif

}  // namespace

// One open file. An input channel reads its file in large chunks and hands
// out lines and items from that buffer; an output channel gathers what is
// written and passes it on in large chunks.
struct Channels::Channel {
  std::string dos_path;
  std::unique_ptr<ReadStream> in;
  std::unique_ptr<WriteStream> out;

  std::unique_ptr<char[]> buf;  // input: bytes [pos, end) are unread
  std::size_t pos = 0;
  std::size_t end = 0;
  bool in_rest = false;  // input: a line begun by ReadLineHead goes on
  std::string pending;   // output not yet passed to the stream

  // Input: where the buffer begins in the file, and the last line read:
  // where it began, its size, whether CR LF ended it, and whether its
  // bytes are still in the buffer.
  std::uint64_t base = 0;
  std::uint64_t line_at = 0;
  std::size_t line_size = 0;
  bool line_held = false;
  // A line that did not stay whole in the buffer (it crossed a refill), for
  // the comparison.
  std::string line_copy;
  bool line_copied = false;

  // Output: bytes passed on as parts of another channel's file (see
  // Channels::Write). `part_source` is the file whose parts the file system
  // takes, `refused` one it would not take; [part_at, part_at + part_size)
  // of it is gathered and not passed on yet. Either gathered parts or
  // pending bytes wait, never both. While `part_open`, the last bytes
  // written were taken from `part_source` up to `part_end`, where the next
  // ones may go on.
  ReadStream* part_source = nullptr;
  const ReadStream* refused = nullptr;
  std::uint64_t part_at = 0;
  std::uint64_t part_size = 0;
  std::uint64_t part_end = 0;
  bool part_open = false;

  // Makes unread bytes available; false at the end of the file.
  bool Fill() {
    if (pos < end) return true;
    base += end;
    pos = 0;
    line_held = false;
    end = in->Read(buf.get(), kReadChunk);
    return end > 0;
  }
  // The next byte, or -1 at the end of the file.
  int Peek() {
    if (!Fill()) return -1;
    return static_cast<unsigned char>(buf[pos]);
  }
  void Skip() { ++pos; }
  // Consumes `c` when it is the next byte; whether it was.
  bool SkipIf(char c) {
    if (Peek() != static_cast<unsigned char>(c)) return false;
    ++pos;
    return true;
  }

  // Hands the rest of a line begun by ReadLineHead to `piece` (null: skips
  // it) and consumes its end.
  void Rest(const std::function<void(std::string_view)>* piece) {
    while (in_rest) {
      if (!Fill()) {
        in_rest = false;
        return;
      }
      const char* start = buf.get() + pos;
      const std::size_t available = end - pos;
      const void* cr = std::memchr(start, '\r', available);
      const std::size_t length =
          cr == nullptr
              ? available
              : static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      if (piece != nullptr && length > 0) {
        (*piece)(std::string_view(start, length));
      }
      pos += length;
      if (cr != nullptr) {
        ++pos;
        in_rest = false;
        SkipIf('\n');
      }
    }
  }

  // The pending bytes are dropped even when the stream refuses them, so a
  // failed write is never repeated; their room is kept for the next ones.
  void FlushPending() {
    if (pending.empty()) return;
    try {
      out->Write(pending);
    } catch (...) {
      pending.clear();
      throw;
    }
    pending.clear();
  }
};

Channels::Channels(DosPaths& paths)
    : paths_(paths), shortcuts_(ShortcutsOf(paths.fs())) {}

Channels::~Channels() { CloseAll(); }

void Channels::OpenInput(int channel, std::string_view dos_path) {
  Open(channel, dos_path, kInput);
}
void Channels::OpenOutput(int channel, std::string_view dos_path) {
  Open(channel, dos_path, kOutput);
}
void Channels::OpenAppend(int channel, std::string_view dos_path) {
  Open(channel, dos_path, kAppend);
}

void Channels::Open(int channel, std::string_view dos_path, int mode) {
  if (channel < 0 || channel >= kCount) {
    throw std::logic_error("no channel #" + std::to_string(channel));
  }
  if (channels_[channel]) {
    throw DosError(kFileAlreadyOpen, "#" + std::to_string(channel) +
                                         " already open for " +
                                         channels_[channel]->dos_path);
  }
  auto opened = std::make_unique<Channel>();
  opened->dos_path = std::string(dos_path);
  FileSystem& fs = paths_.fs();
  if (mode == kInput) {
    opened->in = paths_.OpenExisting(dos_path);
    // Uninitialised on purpose: only bytes read into it are looked at.
    if (spare_buffers_.empty()) {
      opened->buf.reset(new char[kReadChunk]);
    } else {
      opened->buf = std::move(spare_buffers_.back());
      spare_buffers_.pop_back();
    }
  } else {
    opened->out = fs.OpenWrite(paths_.FileToWrite(dos_path), mode == kAppend);
  }
  channels_[channel] = std::move(opened);
}

void Channels::Close(int channel) {
  if (channel < 0 || channel >= kCount || !channels_[channel]) return;
  if (channels_[channel]->in) {
    // Parts of this file gathered for another channel go on before it is
    // closed.
    const ReadStream* source = channels_[channel]->in.get();
    for (std::unique_ptr<Channel>& other : channels_) {
      if (!other || !other->out) continue;
      if (other->part_source == source) {
        PassParts(*other);
        other->part_source = nullptr;
      }
      if (other->refused == source) other->refused = nullptr;
    }
  }
  if (last_read_ == channel) last_read_ = -1;
  // The channel is free again even when the last bytes cannot be written.
  std::unique_ptr<Channel> closing = std::move(channels_[channel]);
  if (closing->buf) spare_buffers_.push_back(std::move(closing->buf));
  if (closing->out) {
    PassParts(*closing);
    closing->FlushPending();
    closing->out->Close();
  }
}

void Channels::CloseAll() noexcept {
  for (int i = 0; i < kCount; ++i) {
    try {
      Close(i);
    } catch (...) {
    }
  }
}

bool Channels::IsOpen(int channel) const {
  return channel >= 0 && channel < kCount && channels_[channel] != nullptr;
}

Channels::Channel& Channels::Get(int channel, bool input) {
  const char* operation = input ? "read" : "write";
  if (!IsOpen(channel)) {
    throw std::logic_error(std::string(operation) + " on closed channel #" +
                           std::to_string(channel));
  }
  Channel& c = *channels_[channel];
  if (input != (c.in != nullptr)) {
    throw std::logic_error(std::string(operation) + " on channel #" +
                           std::to_string(channel) + " in the wrong mode");
  }
  return c;
}

bool Channels::Eof(int channel) {
  Channel& c = Get(channel, /*input=*/true);
  c.Rest(nullptr);
  return !c.Fill();
}

std::string Channels::ReadLine(int channel) {
  std::string line;
  ReadLine(channel, line);
  return line;
}

void Channels::ReadLine(int channel, std::string& line) {
  Channel& c = Get(channel, /*input=*/true);
  c.Rest(nullptr);
  if (!c.Fill()) {
    throw DosError(kInputPastEnd, "read past the end of " + c.dos_path);
  }
  line.clear();
  last_read_ = channel;
  c.line_at = c.base + c.pos;
  bool one_piece = true;
  while (c.Fill()) {
    const char* start = c.buf.get() + c.pos;
    std::size_t available = c.end - c.pos;
    const void* cr = std::memchr(start, '\r', available);
    if (cr == nullptr) {
      line.append(start, available);
      c.pos = c.end;
      one_piece = false;
      continue;
    }
    std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    line.append(start, length);
    c.pos += length + 1;
    // The line's bytes are still in the buffer unless this reads more.
    c.line_held = one_piece;
    c.SkipIf('\n');
    break;
  }
  c.line_size = line.size();
  c.line_copied = !c.line_held;
  if (c.line_copied) c.line_copy = line;
}

bool Channels::ReadLineHead(int channel, std::string& head, std::size_t limit) {
  Channel& c = Get(channel, /*input=*/true);
  c.Rest(nullptr);
  if (!c.Fill()) {
    throw DosError(kInputPastEnd, "read past the end of " + c.dos_path);
  }
  head.clear();
  last_read_ = channel;
  c.line_at = c.base + c.pos;
  bool one_piece = true;
  bool more = false;
  while (c.Fill()) {
    const char* start = c.buf.get() + c.pos;
    const std::size_t available = std::min(c.end - c.pos, limit - head.size());
    const void* cr = std::memchr(start, '\r', available);
    if (cr != nullptr) {
      const auto length =
          static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      head.append(start, length);
      c.pos += length + 1;
      c.line_held = one_piece;
      c.SkipIf('\n');
      break;
    }
    head.append(start, available);
    c.pos += available;
    if (head.size() == limit) {
      c.line_held = one_piece;
      // A line as long as the head ends here only at its CR.
      if (c.SkipIf('\r')) {
        c.SkipIf('\n');
        break;
      }
      c.in_rest = c.Peek() != -1;
      more = c.in_rest;
      break;
    }
    one_piece = false;
  }
  c.line_size = head.size();
  c.line_copied = !c.line_held;
  if (c.line_copied) c.line_copy = head;
  return more;
}

void Channels::ReadRest(int channel,
                        const std::function<void(std::string_view)>& piece) {
  Get(channel, /*input=*/true).Rest(&piece);
}

Channels::PlainLines Channels::TakePlainLines(int from, int to) {
  Channel& c = Get(from, /*input=*/true);
  Channel* out = to >= 0 ? &Get(to, /*input=*/false) : nullptr;
  c.Rest(nullptr);
  const char* const buf = c.buf.get();
  const std::size_t start = c.pos;
  // The run: each line's CR has its LF in the buffer.
  std::size_t stop = start;
  std::size_t last_at = start;
  PlainLines taken;
#if defined(__SSE2__)
  TakePlainChunks(buf, c.end, stop, last_at, taken);
#endif
  while (stop < c.end && buf[stop] != ' ' && buf[stop] != '\t') {
    const std::size_t k =
        PlainLineEnd(buf + stop, c.end - stop, '\r', '\r', '\n', ':');
    if (k == c.end - stop || stop + k + 1 == c.end ||
        buf[stop + k + 1] != '\n') {
      break;
    }
    last_at = stop;
    taken.last = std::string_view(buf + stop, k);
    taken.bytes += k;
    ++taken.count;
    stop += k + 2;
  }
  if (taken.count == 0) return taken;
  // The lines are read as ReadLineHead reads them, one by one, until the
  // output goes on from the last part at the next of them: the rest then
  // follows it at once, as each Write would have found.
  std::size_t at = out != nullptr ? start : stop;
  while (at < stop) {
    const std::size_t size =
        PlainLineEnd(buf + at, stop - at, '\r', '\r', '\n', ':');
    c.pos = at + size + 2;
    c.line_at = c.base + at;
    c.line_size = size;
    c.line_held = true;
    c.line_copied = false;
    last_read_ = from;
    if (out->part_open && out->part_source == c.in.get() &&
        out->part_end == c.base + at) {
      Gather(*out, c.base + at, stop - at);
      break;
    }
    Write(to, std::string_view(buf + at, size));
    Write(to, "\r\n");
    at = c.pos;
  }
  c.pos = stop;
  c.line_at = c.base + last_at;
  c.line_size = taken.last.size();
  c.line_held = true;
  c.line_copied = false;
  last_read_ = from;
  return taken;
}

bool Channels::SkipIfNext(int channel, std::string_view bytes) {
  Channel& c = Get(channel, /*input=*/true);
  c.Rest(nullptr);
  if (!c.Fill() || c.end - c.pos < bytes.size() ||
      std::memcmp(c.buf.get() + c.pos, bytes.data(), bytes.size()) != 0) {
    return false;
  }
  c.pos += bytes.size();
  c.line_held = false;
  c.line_copied = false;
  return true;
}

std::string Channels::ReadItem(int channel) {
  Channel& c = Get(channel, /*input=*/true);
  c.Rest(nullptr);
  c.line_held = false;
  c.line_copied = false;
  // Rule 1: blanks and tabs before the item; a LF CR pair is dropped whole,
  // so it never reads as an empty line. A bare LF ends a line as CR LF does
  // (a file written by a Linux editor), so here it is an empty line.
  int ch;
  for (;;) {
    ch = c.Peek();
    if (ch == -1) {
      throw DosError(kInputPastEnd, "read past the end of " + c.dos_path);
    }
    if (ch == ' ' || ch == '\t') {
      c.Skip();
    } else if (ch == '\n') {
      c.Skip();
      if (!c.SkipIf('\r')) return std::string();
    } else {
      break;
    }
  }

  std::string item;
  if (ch == '"') {
    // Rule 2: everything up to the closing quote belongs to the item.
    c.Skip();
    while (c.Fill()) {
      const char* start = c.buf.get() + c.pos;
      std::size_t available = c.end - c.pos;
      const void* quote = std::memchr(start, '"', available);
      if (quote == nullptr) {
        item.append(start, available);
        c.pos = c.end;
        continue;
      }
      std::size_t length =
          static_cast<std::size_t>(static_cast<const char*>(quote) - start);
      item.append(start, length);
      c.pos += length + 1;
      while (c.Peek() == ' ') c.Skip();
      ch = c.Peek();
      if (ch == ',') {
        c.Skip();
      } else if (ch == '\r') {
        c.Skip();
        c.SkipIf('\n');
      } else if (ch == '\n') {
        // A bare LF closes the item; a LF CR pair, which the next item would
        // drop, goes with it.
        c.Skip();
        c.SkipIf('\r');
      }
      return item;
    }
    return item;  // the end of the file ends a begun item
  }

  // Rules 3 and 4: up to a comma, a CR or a bare LF.
  for (;;) {
    ch = c.Peek();
    if (ch == -1 || ch == ',') {
      if (ch == ',') c.Skip();
      break;
    }
    if (ch == '\r') {
      c.Skip();
      c.SkipIf('\n');
      break;
    }
    c.Skip();
    if (ch == '\n') {
      if (!c.SkipIf('\r')) break;  // a LF CR pair is dropped whole
    } else if (ch != '\0') {
      item += static_cast<char>(ch);
    }
  }
  std::size_t last = item.find_last_not_of(' ');
  item.erase(last == std::string::npos ? 0 : last + 1);
  return item;
}

void Channels::CopyLines(int from, int to) {
  Channel& in = Get(from, /*input=*/true);
  Channel& out = Get(to, /*input=*/false);
  PassParts(out);
  if (in.pos == in.end) {
    // Nothing of the input is buffered: a file system that knows the rest
    // to be CR LF lines already appends it as it is, after what is pending.
    out.FlushPending();
    if (shortcuts_ != nullptr && shortcuts_->AppendLines(*in.in, *out.out)) {
      return;
    }
  }
  bool open_line = false;  // bytes of a line without its end were written
  while (in.Fill()) {
    const char* start = in.buf.get() + in.pos;
    const std::size_t available = in.end - in.pos;
    const void* cr = std::memchr(start, '\r', available);
    const std::size_t length =
        cr == nullptr
            ? available
            : static_cast<std::size_t>(static_cast<const char*>(cr) - start);
    if (length > 0) {
      out.pending.append(start, length);
      open_line = true;
    }
    in.pos += length;
    if (cr != nullptr) {
      out.pending.append("\r\n", 2);
      open_line = false;
      in.Skip();
      in.SkipIf('\n');
    }
    if (out.pending.size() >= kWriteChunk) out.FlushPending();
  }
  if (open_line) out.pending.append("\r\n", 2);
  if (out.pending.size() >= kWriteChunk) out.FlushPending();
}

void Channels::WriteLine(int channel, std::string_view text) {
  Channel& c = Get(channel, /*input=*/false);
  if (TakenAsPart(c, text)) {
    if (!TakenAsPart(c, "\r\n")) Append(c, "\r\n");
    return;
  }
  PassParts(c);
  if (text.size() >= kWriteChunk) {
    c.FlushPending();
    c.out->Write(text);
    c.out->Write("\r\n");
    return;
  }
  c.pending.append(text);
  c.pending.append("\r\n", 2);
  if (c.pending.size() >= kWriteChunk) c.FlushPending();
}

void Channels::Write(int channel, std::string_view bytes) {
  Channel& c = Get(channel, /*input=*/false);
  if (bytes.empty() || TakenAsPart(c, bytes)) return;
  Append(c, bytes);
}

void Channels::Append(Channel& c, std::string_view bytes) {
  PassParts(c);
  if (bytes.size() >= kWriteChunk) {
    c.FlushPending();
    c.out->Write(bytes);
    return;
  }
  c.pending.append(bytes);
  if (c.pending.size() >= kWriteChunk) c.FlushPending();
}

bool Channels::TakenAsPart(Channel& out, std::string_view bytes) {
  // Going on from the last part: the same bytes follow it in its file.
  if (out.part_open) {
    for (const std::unique_ptr<Channel>& in : channels_) {
      if (!in || in->in.get() != out.part_source) continue;
      const std::uint64_t at = out.part_end;
      if (in->base <= at && at + bytes.size() <= in->base + in->end &&
          std::memcmp(in->buf.get() + (at - in->base), bytes.data(),
                      bytes.size()) == 0) {
        Gather(out, at, bytes.size());
        return true;
      }
      break;
    }
  }
  // Starting from the line just read.
  if (last_read_ < 0 || !channels_[last_read_]) return false;
  Channel& in = *channels_[last_read_];
  if (!(in.line_held || in.line_copied) || bytes.size() != in.line_size ||
      bytes.empty() || in.in.get() == out.refused) {
    return false;
  }
  const char* held = in.line_held ? in.buf.get() + (in.line_at - in.base)
                                  : in.line_copy.data();
  if (std::memcmp(held, bytes.data(), bytes.size()) != 0) return false;
  if (out.part_source == in.in.get()) {
    Gather(out, in.line_at, bytes.size());
    return true;
  }
  // A file not asked about yet: the file system takes parts of it for this
  // output, or none (asked with a part of nothing, so that a refusal leaves
  // the output's pending bytes where they are).
  if (shortcuts_ == nullptr ||
      !shortcuts_->AppendPart(*in.in, in.line_at, 0, *out.out)) {
    out.refused = in.in.get();
    return false;
  }
  out.part_source = in.in.get();
  Gather(out, in.line_at, bytes.size());
  return true;
}

void Channels::Gather(Channel& out, std::uint64_t at, std::uint64_t size) {
  if (out.part_size == 0 || out.part_at + out.part_size != at) {
    PassParts(out);
    out.FlushPending();
    out.part_at = at;
  }
  out.part_size += size;
  out.part_end = at + size;
  out.part_open = true;
}

void Channels::PassParts(Channel& out) {
  out.part_open = false;
  if (out.part_size == 0) return;
  const std::uint64_t at = out.part_at;
  const std::uint64_t size = out.part_size;
  out.part_size = 0;
  if (!shortcuts_->AppendPart(*out.part_source, at, size, *out.out)) {
    throw std::logic_error("parts of a file refused after the first: " +
                           out.dos_path);
  }
}

void Channels::Flush(int channel) {
  Channel& c = Get(channel, /*input=*/false);
  PassParts(c);
  c.FlushPending();
  c.out->Flush();
}

}  // namespace dos
