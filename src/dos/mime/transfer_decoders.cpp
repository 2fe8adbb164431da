#include "dos/mime/transfer_decoders.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ATTXFER_AVX2_BASE64 1
#endif
#include <atomic>

namespace dos::mime {

namespace {

constexpr std::uint8_t kSkip = 0x80;
constexpr std::uint8_t kPad = 0x40;

constexpr std::array<std::uint8_t, 256> MakeBase64Table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kSkip;
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] =
        static_cast<std::uint8_t>(i);
  }
  table['='] = kPad;
  return table;
}

constexpr std::array<std::uint8_t, 256> kBase64 = MakeBase64Table();

// 0-15 for a hex digit of either case, 0xFF otherwise.
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = 0xFF;
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['A' + i] = static_cast<std::uint8_t>(10 + i);
    table['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kHex = MakeHexTable();

// Bytes that stop the quoted-printable copy loop.
constexpr std::array<bool, 256> MakeQpSpecial() {
  std::array<bool, 256> table{};
  table['='] = true;
  table[' '] = true;
  table['\t'] = true;
  return table;
}

constexpr std::array<bool, 256> kQpSpecial = MakeQpSpecial();

constexpr std::size_t kMaxHeldBlanks = 64 * 1024;

std::uint8_t At(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

#if defined(__SSE2__)
__m128i Bytes(int value) { return _mm_set1_epi8(static_cast<char>(value)); }

// Decodes blocks of 16 characters of the alphabet from p[0, n), 12 bytes
// each to `o` (which may be written 1 byte beyond them), up to the first
// block holding anything else; returns the characters taken.
std::size_t DecodeBlocks(const char* p, std::size_t n, char*& o) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed compares: a byte of 0x80 or above is below every range.
    const auto in_range = [&v](char low, char high) {
      return _mm_and_si128(_mm_cmpgt_epi8(v, Bytes(low - 1)),
                           _mm_cmplt_epi8(v, Bytes(high + 1)));
    };
    const __m128i upper = in_range('A', 'Z');
    const __m128i lower = in_range('a', 'z');
    const __m128i digit = in_range('0', '9');
    const __m128i plus = _mm_cmpeq_epi8(v, _mm_set1_epi8('+'));
    const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
    const __m128i valid =
        _mm_or_si128(_mm_or_si128(upper, lower),
                     _mm_or_si128(_mm_or_si128(digit, plus), slash));
    if (_mm_movemask_epi8(valid) != 0xFFFF) break;
    // Each character's 6 bits: 'A' is 0, 'a' 26, '0' 52, '+' 62, '/' 63.
    const __m128i offset = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(upper, Bytes(0 - 'A')),
                     _mm_and_si128(lower, Bytes(26 - 'a'))),
        _mm_or_si128(_mm_or_si128(_mm_and_si128(digit, Bytes(52 - '0')),
                                  _mm_and_si128(plus, Bytes(62 - '+'))),
                     _mm_and_si128(slash, Bytes(63 - '/'))));
    const __m128i bits = _mm_add_epi8(v, offset);
    // Pairs of characters into 12 bits, pairs of pairs into 24.
    const __m128i pairs = _mm_or_si128(
        _mm_slli_epi16(_mm_and_si128(bits, _mm_set1_epi16(0x00FF)), 6),
        _mm_srli_epi16(bits, 8));
    const __m128i groups = _mm_or_si128(
        _mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0xFFFF)), 12),
        _mm_srli_epi32(pairs, 16));
    alignas(16) std::uint32_t group[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(group), groups);
    for (int g = 0; g < 4; ++g) {
      // Its three bytes first to last (x86 is little-endian), and one more
      // that the next group's overwrites.
      const std::uint32_t bytes = __builtin_bswap32(group[g] << 8);
      std::memcpy(o + 3 * g, &bytes, 4);
    }
    o += 12;
  }
  return i;
}
#endif

#if defined(ATTXFER_AVX2_BASE64)
// Decodes 32 characters at a time where the processor has AVX2 (told at
// run time; the build targets every x86-64), from p[0, n): whole groups of
// four up to the first character outside the alphabet, 24 bytes a block
// to `o`. A block that holds such a character (a line break, mostly)
// still gives the whole groups before it, so a line of 76 characters
// takes two blocks and one cut short; the caller goes on at that
// character. Returns the characters taken. It may write up to 24 bytes at
// `o` for a block it takes only in part, and needs 32 characters left for
// a block, so the output it writes stays within MaxOutput of the input.
//
// Each character is classified and turned into its 6 bits by table
// lookups on its two nibbles (the well-known pshufb method): `lo` and `hi`
// share a bit only for a byte outside the alphabet, and `roll` is what to
// add to a character of the alphabet for its value.
__attribute__((target("avx2"))) std::size_t DecodeBlocksAvx2(const char* p,
                                                             std::size_t n,
                                                             char*& o) {
  const __m256i lut_lo = _mm256_setr_epi8(
      0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
      0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
      0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i lut_hi = _mm256_setr_epi8(
      0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
      0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
      0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i lut_roll = _mm256_setr_epi8(
      0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
      0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i mask_2f = _mm256_set1_epi8(0x2F);
  const __m256i zero = _mm256_setzero_si256();
  // Four 6-bit values into three bytes, in order, in each 32-bit lane,
  // then the lanes' bytes together.
  const __m256i pair_weights = _mm256_set1_epi32(0x01400140);
  const __m256i quad_weights = _mm256_set1_epi32(0x00011000);
  const __m256i order = _mm256_setr_epi8(
      2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
      2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  std::size_t i = 0;
  while (i + 32 <= n) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i hi_nibbles =
        _mm256_and_si256(_mm256_srli_epi32(v, 4), mask_2f);
    const __m256i lo_nibbles = _mm256_and_si256(v, mask_2f);
    const __m256i hi = _mm256_shuffle_epi8(lut_hi, hi_nibbles);
    const __m256i lo = _mm256_shuffle_epi8(lut_lo, lo_nibbles);
    const unsigned outside = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_cmpgt_epi8(_mm256_and_si256(lo, hi), zero)));
    // The alphabet's characters before the first other one, in whole
    // groups.
    const std::size_t first =
        outside == 0 ? 32 : static_cast<std::size_t>(std::countr_zero(outside));
    const std::size_t clean = first / 4 * 4;
    if (clean == 0) {
      // Between two groups: a line break or junk is skipped here as the
      // caller would, an "=" or a group cut short is the caller's.
      if (first != 0) break;
      std::size_t skip = i;
      while (skip < n && kBase64[At(std::string_view(p, n), skip)] == kSkip)
        ++skip;
      if (skip == i) break;
      i = skip;
      continue;
    }
    const __m256i slash = _mm256_cmpeq_epi8(v, mask_2f);
    const __m256i roll =
        _mm256_shuffle_epi8(lut_roll, _mm256_add_epi8(slash, hi_nibbles));
    v = _mm256_add_epi8(v, roll);
    v = _mm256_madd_epi16(_mm256_maddubs_epi16(v, pair_weights), quad_weights);
    v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, order), lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16),
                     _mm256_extracti128_si256(v, 1));
    o += clean / 4 * 3;
    i += clean;
  }
  return i;
}

// Whether DecodeBlocksAvx2 is used: the processor has AVX2, and tests have
// not turned it off.
std::atomic<bool>& WideBlocks() {
  static std::atomic<bool> wide{__builtin_cpu_supports("avx2") != 0};
  return wide;
}
#endif

}  // namespace

void UseWideVectors(bool on) {
#if defined(ATTXFER_AVX2_BASE64)
  WideBlocks().store(on && __builtin_cpu_supports("avx2") != 0);
#else
  (void)on;
#endif
}

char* Base64Decoder::Feed(std::string_view text, char* o) {
  if (ended_) return o;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Whole clean groups at once: the common case of a well-formed line.
    if (count_ == 0) {
#if defined(ATTXFER_AVX2_BASE64)
      if (WideBlocks().load(std::memory_order_relaxed)) {
        i += DecodeBlocksAvx2(text.data() + i, n - i, o);
      }
#endif
#if defined(__SSE2__)
      i += DecodeBlocks(text.data() + i, n - i, o);
#endif
      while (i + 4 <= n) {
        const std::uint32_t a = kBase64[At(text, i)];
        const std::uint32_t b = kBase64[At(text, i + 1)];
        const std::uint32_t c = kBase64[At(text, i + 2)];
        const std::uint32_t d = kBase64[At(text, i + 3)];
        if (((a | b | c | d) & 0xC0) != 0) break;
        const std::uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<char>(group >> 16);
        o[1] = static_cast<char>(group >> 8);
        o[2] = static_cast<char>(group);
        o += 3;
        i += 4;
      }
      if (i >= n) break;
    }
    const std::uint8_t v = kBase64[At(text, i++)];
    if (v == kSkip) continue;
    if (v == kPad) {
      ended_ = true;
      return Finish(o);
    }
    bits_ = (bits_ << 6) | v;
    if (++count_ == 4) {
      o[0] = static_cast<char>(bits_ >> 16);
      o[1] = static_cast<char>(bits_ >> 8);
      o[2] = static_cast<char>(bits_);
      o += 3;
      bits_ = 0;
      count_ = 0;
    }
  }
  return o;
}

char* Base64Decoder::Finish(char* o) {
  if (count_ == 2) {
    *o++ = static_cast<char>(bits_ >> 4);
  } else if (count_ == 3) {
    *o++ = static_cast<char>(bits_ >> 10);
    *o++ = static_cast<char>(bits_ >> 2);
  }
  bits_ = 0;
  count_ = 0;
  return o;
}

void Base64Decoder::Feed(std::string_view text, std::string& out) {
  const std::size_t old_size = out.size();
  out.resize(old_size + MaxOutput(text.size()));
  char* end = Feed(text, out.data() + old_size);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void Base64Decoder::Finish(std::string& out) {
  char bytes[2];
  out.append(bytes, static_cast<std::size_t>(Finish(bytes) - bytes));
}

char* QuotedPrintableDecoder::FlushBlanks(char* o) {
  std::memcpy(o, blanks_.data(), blanks_.size());
  o += blanks_.size();
  blanks_.clear();
  return o;
}

namespace {

// Where the first "=", blank or tab stands in the 8 bytes at `p` (8 when
// none does), a word at a time.
std::size_t FirstSpecial(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const auto zero_bytes = [](std::uint64_t v) {
    return (v - kOnes) & ~v & kHigh;
  };
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t found = zero_bytes(word ^ (kOnes * '=')) |
                              zero_bytes(word ^ (kOnes * ' ')) |
                              zero_bytes(word ^ (kOnes * '\t'));
  if (found == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(found)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(found)) / 8;
  }
}

// Copies text from piece[i] on, decoding every "=XX" whose three bytes are
// all in the piece, up to a blank, a tab, another "=" or the end; `i` is
// left there. The common case, without the state machine.
char* CopyText(std::string_view piece, std::size_t& i, char* o) {
  const std::size_t n = piece.size();
  for (;;) {
    // The run up to the next special byte, a block at a time (a copy may
    // write up to 15 bytes past the run, inside the slack).
    bool at_special = false;
#if defined(__SSE2__)
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    while (i + 16 <= n) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.data() + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
      const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, equals),
                                    _mm_cmpeq_epi8(bytes, blank)),
                       _mm_cmpeq_epi8(bytes, tab))));
      if (special != 0) {
        const auto run = static_cast<std::size_t>(std::countr_zero(special));
        o += run;
        i += run;
        at_special = true;
        break;
      }
      o += 16;
      i += 16;
    }
#endif
    if (!at_special) {
      while (i + 8 <= n) {
        const std::size_t run = FirstSpecial(piece.data() + i);
        std::memcpy(o, piece.data() + i, 8);
        o += run;
        i += run;
        if (run < 8) {
          at_special = true;
          break;
        }
      }
    }
    if (!at_special) {
      while (i < n && !kQpSpecial[At(piece, i)]) *o++ = piece[i++];
    }
    if (i + 2 >= n || piece[i] != '=') return o;
    const std::uint8_t high = kHex[At(piece, i + 1)];
    const std::uint8_t low = kHex[At(piece, i + 2)];
    if (high == 0xFF || low == 0xFF) return o;
    *o++ = static_cast<char>((high << 4) | low);
    i += 3;
  }
}

}  // namespace

char* QuotedPrintableDecoder::Feed(std::string_view piece, char* o) {
  // Every input byte gives at most one output byte; held blanks and an "="
  // sequence left by the last piece may come on top.
  const std::size_t n = piece.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = piece[i];
    switch (state_) {
      case State::kText: {
        if (!kQpSpecial[At(piece, i)] || c == '=') {
          if (!blanks_.empty()) o = FlushBlanks(o);
          o = CopyText(piece, i, o);
          if (i == n) break;
          if (piece[i] != '=') continue;
        }
        if (piece[i] == '=') {
          state_ = State::kEquals;
        } else {
          if (blanks_.size() >= kMaxHeldBlanks) o = FlushBlanks(o);
          blanks_.push_back(piece[i]);
        }
        ++i;
        break;
      }
      case State::kEquals:
        if (kHex[At(piece, i)] != 0xFF) {
          hex_ = c;
          state_ = State::kEqualsHex;
          ++i;
        } else if (c == ' ' || c == '\t') {
          // "=" and padding at the line's end is still a soft break.
          blanks_.push_back(c);
          state_ = State::kEqualsBlank;
          ++i;
        } else {
          *o++ = '=';
          state_ = State::kText;  // the byte is looked at again as text
        }
        break;
      case State::kEqualsBlank:
        if (c == ' ' || c == '\t') {
          if (blanks_.size() >= kMaxHeldBlanks) {
            *o++ = '=';
            o = FlushBlanks(o);
            state_ = State::kText;
          }
          blanks_.push_back(c);
          ++i;
        } else {
          *o++ = '=';
          o = FlushBlanks(o);
          state_ = State::kText;
        }
        break;
      case State::kEqualsHex: {
        const std::uint8_t low = kHex[At(piece, i)];
        if (low != 0xFF) {
          *o++ = static_cast<char>(
              (kHex[static_cast<unsigned char>(hex_)] << 4) | low);
          ++i;
        } else {
          *o++ = '=';
          *o++ = hex_;
        }
        state_ = State::kText;
        break;
      }
    }
  }
  return o;
}

void QuotedPrintableDecoder::Feed(std::string_view piece, std::string& out) {
  const std::size_t old_size = out.size();
  out.resize(old_size + MaxOutput(piece.size()));
  char* end = Feed(piece, out.data() + old_size);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* QuotedPrintableDecoder::EndLine(char* o, bool& soft) {
  blanks_.clear();
  const State state = state_;
  state_ = State::kText;
  if (state == State::kEqualsHex) {
    *o++ = '=';
    *o++ = hex_;
  }
  soft = state == State::kEquals || state == State::kEqualsBlank;
  return o;
}

bool QuotedPrintableDecoder::EndLine(std::string& out) {
  char bytes[2];
  bool soft = false;
  out.append(bytes, static_cast<std::size_t>(EndLine(bytes, soft) - bytes));
  return soft;
}

bool IsUuBeginLine(std::string_view line) {
  if (line.substr(0, 6) != "begin ") return false;
  std::size_t i = 6;
  const std::size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  if (i == digits || i >= line.size() || line[i] != ' ') return false;
  return i + 1 < line.size();
}

bool IsUuEndLine(std::string_view line) {
  if (line.substr(0, 3) != "end") return false;
  for (std::size_t i = 3; i < line.size(); ++i) {
    if (line[i] != ' ' && line[i] != '\t') return false;
  }
  return true;
}

void DecodeUuLine(std::string_view line, std::string& out) {
  if (line.empty()) return;
  const auto value = [&](std::size_t i) -> std::uint32_t {
    return i < line.size() ? (At(line, i) - 32u) & 63u : 0u;
  };
  std::size_t count = value(0);
  std::size_t i = 1;
  while (count > 0) {
    const std::uint32_t group = (value(i) << 18) | (value(i + 1) << 12) |
                                (value(i + 2) << 6) | value(i + 3);
    const char bytes[3] = {static_cast<char>(group >> 16),
                           static_cast<char>(group >> 8),
                           static_cast<char>(group)};
    const std::size_t take = count < 3 ? count : 3;
    out.append(bytes, take);
    count -= take;
    i += 4;
  }
}

}  // namespace dos::mime
