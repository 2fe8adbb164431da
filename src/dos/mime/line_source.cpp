#include "dos/mime/line_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dos/plain_line_end.h"

namespace dos::mime {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// The offset of the first '\n' or '\r' in p[0, n), or n; `colon` is set
// when ": " stands before it (or a ':' ends the range, its blank maybe
// beyond). One pass for both: every line's end is looked for, and every
// line is tested for markers, which all hold ": ".
std::size_t ScanLine(const char* p, std::size_t n, bool& colon) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i co = _mm_set1_epi8(':');
  const __m128i blank = _mm_set1_epi8(' ');
  // The second load reads one byte ahead, so it stays inside the range.
  for (; i + 17 <= n; i += 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i next =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
    const unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(bytes, co), _mm_cmpeq_epi8(next, blank))));
    if (ends != 0) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(ends));
      if ((pairs & ((1u << at) - 1)) != 0) colon = true;
      return i + at;
    }
    if (pairs != 0) colon = true;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' || p[i] == '\r') return i;
    if (p[i] == ':' && (i + 1 == n || p[i + 1] == ' ')) colon = true;
  }
  return n;
}

#if defined(__SSE2__)
// The first of the plain lines from `at` (a line start) on, 64 bytes at a
// time: a byte ends a line where it is a LF, or a CR that no LF follows; a
// line starts after each. The run stops before the first line that starts
// with a blank, a tab or a '-' or holds a ':', and wherever the bytes left
// are too few to know how a line ends (the caller's loop, line by line,
// takes the rest of the run by the same rules and stops where they say).
// Advances `at` past the lines taken, adds them to `count`, and sets
// `last_*` to the last of them.
void TakePlainChunks(const char* data, std::size_t size, std::size_t& at,
                     std::size_t& count, std::size_t& last_at,
                     std::size_t& last_size, LineEnd& last_end) {
  ChunkRun run(at);
  // One byte beyond the 64 tells whether a CR at the last of them ends a
  // line; no line taken here is longer than the head (kHeadLimit).
  for (std::size_t c = at;
       c + 65 <= size && c + 64 - run.at <= LineSource::kHeadLimit; c += 64) {
    const Block64 v(data + c);
    const std::uint64_t lf = ByteMask64(v, '\n');
    const std::uint64_t cr = ByteMask64(v, '\r');
    const std::uint64_t lf_next =
        (lf >> 1) | (std::uint64_t{data[c + 64] == '\n'} << 63);
    const std::uint64_t ends = lf | (cr & ~lf_next);
    const std::uint64_t special =
        ByteMask64(v, ' ') | ByteMask64(v, '\t') | ByteMask64(v, '-');
    const std::uint64_t bad = (run.Starts(ends) & special) | ByteMask64(v, ':');
    if (!run.Take(c, ends, bad)) break;
  }
  if (run.count == 0) return;
  at = run.at;
  count += run.count;
  last_at = run.last_at;
  const std::size_t end = run.last_end;
  if (data[end] == '\r') {
    last_end = LineEnd::kCr;
    last_size = end - last_at;
  } else if (end > last_at && data[end - 1] == '\r') {
    last_end = LineEnd::kCrLf;
    last_size = end - 1 - last_at;
  } else {
    last_end = LineEnd::kLf;
    last_size = end - last_at;
  }
}
#endif

}  // namespace

std::string_view LineEndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::kLf:
      return "\n";
    case LineEnd::kCrLf:
      return "\r\n";
    case LineEnd::kCr:
      return "\r";
    case LineEnd::kNone:
      break;
  }
  return "";
}

LineSource::LineSource(ReadStream& input)
    : input_(input),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool LineSource::Fill() {
  if (at_end_) return false;
  pos_ = 0;
  size_ = input_.Read(buffer_.get(), kBufferSize);
  if (size_ == 0) at_end_ = true;
  return size_ != 0;
}

void LineSource::TakeLineEnd() {
  if (buffer_[pos_] == '\n') {
    ++pos_;
    end_ = LineEnd::kLf;
    return;
  }
  ++pos_;  // the '\r'
  end_ = LineEnd::kCr;
  if (pos_ == size_ && !Fill()) return;
  if (buffer_[pos_] == '\n') {
    ++pos_;
    end_ = LineEnd::kCrLf;
  }
}

bool LineSource::Next() {
  SkipRest();
  head_copy_.clear();
  end_ = LineEnd::kNone;
  colon_ = false;
  bool started = false;
  for (;;) {
    if (pos_ == size_ && !Fill()) {
      head_ = head_copy_;
      return started;
    }
    const char* p = buffer_.get() + pos_;
    const std::size_t scan =
        std::min(size_ - pos_, kHeadLimit - head_copy_.size());
    const std::size_t k = ScanLine(p, scan, colon_);
    if (k < scan) {
      pos_ += k;
      // A view into the buffer is kept unless taking the line end has to
      // refill it (a carriage return as the buffer's last byte).
      if (started || (p[k] == '\r' && pos_ + 1 == size_)) {
        head_copy_.append(p, k);
        TakeLineEnd();
        head_ = head_copy_;
      } else {
        head_ = std::string_view(p, k);
        TakeLineEnd();
      }
      return true;
    }
    head_copy_.append(p, scan);
    pos_ += scan;
    started = true;
    if (head_copy_.size() == kHeadLimit) {
      head_ = head_copy_;
      // Long unless its end comes right after the head.
      if (pos_ == size_ && !Fill()) return true;
      if (buffer_[pos_] == '\n' || buffer_[pos_] == '\r') {
        TakeLineEnd();
      } else {
        in_rest_ = true;
      }
      return true;
    }
  }
}

std::string_view LineSource::NextRestPiece() {
  if (end_pending_) {
    end_pending_ = false;
    in_rest_ = false;
    TakeLineEnd();
    return {};
  }
  if (pos_ == size_ && !Fill()) {
    in_rest_ = false;
    end_ = LineEnd::kNone;
    return {};
  }
  const char* p = buffer_.get() + pos_;
  const std::size_t avail = size_ - pos_;
  bool ignored = false;
  const std::size_t k = ScanLine(p, avail, ignored);
  pos_ += k;
  if (k < avail) {
    if (p[k] == '\r' && pos_ + 1 == size_) {
      // Taking this end refills the buffer under the piece: next round.
      end_pending_ = true;
    } else {
      in_rest_ = false;
      TakeLineEnd();
    }
  }
  return std::string_view(p, k);
}

LineSource::PlainLines LineSource::TakePlainLines() {
  SkipRest();
  const char* const data = buffer_.get();
  const std::size_t start = pos_;
  std::size_t at = pos_;
  std::size_t count = 0;
  std::size_t last_at = 0;
  std::size_t last_size = 0;
  LineEnd last_end = LineEnd::kNone;
#if defined(__SSE2__)
  TakePlainChunks(data, size_, at, count, last_at, last_size, last_end);
#endif
  while (at < size_) {
    const char first = data[at];
    if (first == ' ' || first == '\t' || first == '-') break;
    const std::size_t scan = std::min(size_ - at, kHeadLimit + 1);
    const std::size_t k = PlainLineEnd(data + at, scan, '\n', '\r', ':', ':');
    if (k == scan) break;  // a ':', or no end in the buffer or the head
    std::size_t next = at + k + 1;
    LineEnd end = LineEnd::kLf;
    if (data[at + k] == '\r') {
      if (next == size_) break;  // whether a '\n' follows is not known yet
      end = LineEnd::kCr;
      if (data[next] == '\n') {
        end = LineEnd::kCrLf;
        ++next;
      }
    }
    last_at = at;
    last_size = k;
    last_end = end;
    ++count;
    at = next;
  }
  if (count == 0) return {};
  pos_ = at;
  head_copy_.clear();
  head_ = std::string_view(data + last_at, last_size);
  end_ = last_end;
  colon_ = false;
  end_pending_ = false;
  return {std::string_view(data + start, at - start), count};
}

}  // namespace dos::mime
