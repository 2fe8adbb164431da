// Where a plain line ends: the one byte search that the channels and the
// decoder's line reader share to take runs of body lines at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

// The offset in p[0, n) of the first `end_a` or `end_b` when neither
// `stop_a` nor `stop_b` stands before it; n when there is none or a stop
// comes first. (A byte may be given twice to look for one alone.)
inline std::size_t PlainLineEnd(const char* p, std::size_t n, char end_a,
                                char end_b, char stop_a, char stop_b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i ea = _mm_set1_epi8(end_a);
  const __m128i eb = _mm_set1_epi8(end_b);
  const __m128i sa = _mm_set1_epi8(stop_a);
  const __m128i sb = _mm_set1_epi8(stop_b);
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, ea), _mm_cmpeq_epi8(bytes, eb))));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, sa), _mm_cmpeq_epi8(bytes, sb))));
    if (ends != 0) {
      const unsigned at = static_cast<unsigned>(std::countr_zero(ends));
      if ((stops & ((1u << at) - 1)) != 0) return n;
      return i + at;
    }
    if (stops != 0) return n;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == end_a || p[i] == end_b) return i;
    if (p[i] == stop_a || p[i] == stop_b) return n;
  }
  return n;
}

#if defined(__SSE2__)
// The 64 bytes at p, for ByteMask64.
struct Block64 {
  explicit Block64(const char* p) {
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    }
  }
  __m128i v[4];
};

// Bit i set where byte i of the block is `c`: runs of lines are found 64
// bytes at a time with masks of their line ends and stops.
inline std::uint64_t ByteMask64(const Block64& block, char c) {
  const __m128i want = _mm_set1_epi8(c);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(block.v[k], want))))
            << (16 * k);
  }
  return mask;
}

// What the 64-byte scans of a run of lines keep: where the next line
// starts, how many lines were taken, and where the last of them begins
// and where its end's last byte stands.
struct ChunkRun {
  explicit ChunkRun(std::size_t start) : at(start) {}

  // The line starts of the 64 bytes at `c`, given the bytes that end a
  // line (`ends`; bit i is byte c + i).
  std::uint64_t Starts(std::uint64_t ends) const { return (ends << 1) | carry; }
  // Takes the lines of the 64 bytes at `c` that end before the first
  // `bad` byte (one that keeps its line out of the run); false when the
  // run stops in them.
  bool Take(std::size_t c, std::uint64_t ends, std::uint64_t bad) {
    const std::uint64_t take =
        bad == 0 ? ends
                 : ends & ((std::uint64_t{1} << std::countr_zero(bad)) - 1);
    if (take != 0) {
      const int high = 63 - std::countl_zero(take);
      const std::uint64_t before = take & ~(std::uint64_t{1} << high);
      last_at = before != 0 ? c + (63 - std::countl_zero(before)) + 1 : at;
      last_end = c + static_cast<std::size_t>(high);
      at = last_end + 1;
      count += static_cast<std::size_t>(std::popcount(take));
    }
    carry = ends >> 63;
    return bad == 0;
  }

  std::size_t at;
  std::size_t count = 0;
  std::size_t last_at = 0;
  std::size_t last_end = 0;
  std::uint64_t carry = 1;  // the next 64 bytes begin with a line
};
#endif

}  // namespace dos
