#pragma once
// A count vector read eight counts to a word: per count byte, flags for the
// thresholds 1..4, gathered into bit masks (bit k for kind k) or added up.
// Internal to the calculator.
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "hand/Tile.h"

namespace balvek::hand {

constexpr std::uint64_t KindMask(std::initializer_list<std::uint8_t> kinds) {
  std::uint64_t mask = 0;
  for (std::uint8_t k : kinds) mask |= std::uint64_t{1} << k;
  return mask;
}
inline constexpr std::uint64_t kYaochuMask = KindMask({0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33});

// The number kinds one or two places from a kind of `kinds` in its suit.
constexpr std::uint32_t Neighbours(std::uint32_t kinds) {
  constexpr std::uint32_t kPos0 = KindMask({0, 9, 18});
  constexpr std::uint32_t kPos1 = KindMask({1, 10, 19});
  constexpr std::uint32_t kPos7 = KindMask({7, 16, 25});
  constexpr std::uint32_t kPos8 = KindMask({8, 17, 26});
  kinds &= (1u << kNumberKinds) - 1;
  return ((kinds << 1) & ~kPos0) | ((kinds << 2) & ~(kPos0 | kPos1)) | ((kinds >> 1) & ~kPos8) |
         ((kinds >> 2) & ~(kPos7 | kPos8));
}

static_assert(std::endian::native == std::endian::little, "counts are read as little-endian words");

inline constexpr std::uint64_t kByteLow = 0x0101010101010101;

// Eight counts of one word: the low bit of each byte says whether that count
// reaches 1, 2, 3, or is 4. Right only for counts 0..4 (see `over`).
struct CountWord {
  explicit CountWord(std::uint64_t word) : tiles(word) {
    const std::uint64_t half = word >> 1;
    const std::uint64_t quarter = word >> 2;
    present = (word | half | quarter) & kByteLow;
    pair = (half | quarter) & kByteLow;
    set = (quarter | (half & word)) & kByteLow;
    quad = quarter & kByteLow;
    // A byte of 5..255 has its high bit set itself or after adding 123.
    over = ((word + 0x7B7B7B7B7B7B7B7B) | word) & 0x8080808080808080;
  }
  std::uint64_t tiles, present, pair, set, quad, over;
};

// Calls add(CountWord, first kind of the word) for kinds 0..7, 8..15, 16..23,
// 24..31 and 32..33.
template <class Add>
void ForEachCountWord(std::span<const std::uint8_t, kKinds> counts, Add add) {
#pragma GCC unroll 4
  for (int at = 0; at < 32; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, counts.data() + at, sizeof word);
    add(CountWord(word), at);
  }
  add(CountWord(counts[32] | counts[33] << 8), 32);
}

// The bytes of a word added up; right while the sum stays below 256.
constexpr int SumBytes(std::uint64_t bytes) { return static_cast<int>((bytes * kByteLow) >> 56); }

struct CountMasks {
  std::uint64_t present = 0;  // count >= 1
  std::uint64_t pair = 0;     // count >= 2
  std::uint64_t set = 0;      // count >= 3
  std::uint64_t quad = 0;     // count == 4
  int total = 0;

  // False when some count is above 4; the masks are then incomplete.
  bool Read(std::span<const std::uint8_t, kKinds> counts) {
    std::uint64_t over = 0;
    ForEachCountWord(counts, [&](const CountWord& w, int at) {
      over |= w.over;
      total += SumBytes(w.tiles);
      present |= Gather(w.present) << at;
      pair |= Gather(w.pair) << at;
      set |= Gather(w.set) << at;
      quad |= Gather(w.quad) << at;
    });
    return over == 0;
  }

 private:
  // Bit 0 of each byte into one bit per byte.
  static std::uint64_t Gather(std::uint64_t bits) { return (bits * 0x0102040810204080) >> 56; }
};

}  // namespace balvek::hand
