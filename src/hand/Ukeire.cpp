#include "hand/Ukeire.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>

#include "hand/CountMasks.h"
#include "hand/Syanten.h"

namespace balvek::hand {

namespace {

// Kinds whose added tile the calculator cannot tell apart: a number kind
// held by no tile within two places of it in its suit becomes a lone tile
// that joins no block, and an honor held by none a lone honor. Such a tile
// changes only the kinds held and the yaochu kinds of the seven pairs and
// thirteen orphans forms, and the lone tiles of the quad rule; without a
// kind held four times the quad rule does not apply, so all the lone kinds
// of one class give the same shanten number. Class 0: a kind that needs its
// own evaluation.
enum LoneClass { kOwn = 0, kLoneNumber, kLoneTerminal, kLoneHonor, kClasses };

constexpr std::uint64_t kSuitMask = 0x1FF;

// The kinds that need their own evaluation when added to a hand holding the
// kinds `held` (a bit each): those held, and the number kinds within two
// places of one held in their suit.
std::uint64_t OwnKinds(std::uint64_t held) {
  std::uint64_t own = held;
  for (int suit = 0; suit < 3; ++suit) {
    const std::uint64_t s = held >> (9 * suit) & kSuitMask;
    own |= ((s << 1 | s << 2 | s >> 1 | s >> 2) & kSuitMask) << (9 * suit);
  }
  return own;
}

LoneClass ClassOf(std::uint64_t own, int t) {
  if (own >> t & 1) return kOwn;
  if (t >= kNumberKinds) return kLoneHonor;
  return kYaochuMask >> t & 1 ? kLoneTerminal : kLoneNumber;
}

// The shanten numbers of the hands less k plus t already evaluated in one
// decision, by SyantenSwap::LessKey(k) and Key(k, t) (t != k): candidates of
// one LessKey share them. An open-addressed table with a bit per slot in use,
// so that a decision starts with nothing to clear but the bits.
class SwapMemo {
 public:
  // The slot of the pair: `found` tells whether it holds a value.
  std::size_t Slot(std::uint64_t pair, bool& found) const {
    std::size_t i = static_cast<std::size_t>((pair * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    while (used_[i / 64] >> (i % 64) & 1) {
      if (pairs_[i] == pair) {
        found = true;
        return i;
      }
      i = (i + 1) % kSlots;
    }
    found = false;
    return i;
  }
  int Value(std::size_t slot) const { return values_[slot]; }
  void Put(std::size_t slot, std::uint64_t pair, int value) {
    used_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    pairs_[slot] = pair;
    values_[slot] = static_cast<std::int8_t>(value);
  }

 private:
  // A decision asks at most 14 candidates times 33 kinds: the table stays
  // at most half full.
  static constexpr int kBits = 10;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  std::array<std::uint64_t, kSlots / 64> used_{};
  std::array<std::uint64_t, kSlots> pairs_;
  std::array<std::int8_t, kSlots> values_;
};

// The shanten number of the hand less one tile of each kind held.
std::array<int, kKinds> LessOfEachKind(const CountVector& hand, const SyantenSwap& swap) {
  std::array<int, kKinds> syanten{};
  for (int k = 0; k < kKinds; ++k)
    if (hand[k] != 0) syanten[k] = swap.Less(k);
  return syanten;
}

// The entries of the kinds in `wanted` that are held, ascending; `syantenOfKind`
// holds Less(k) of every kind held.
std::size_t Entries(const CountVector& hand, const CountVector& seen, const SyantenSwap& swap,
                    const std::array<int, kKinds>& syantenOfKind, std::uint64_t wanted,
                    std::span<UkeireEntry, kKinds> out) {
  std::uint64_t held = 0;
  int quads = 0;
  for (int k = 0; k < kKinds; ++k) {
    if (hand[k] != 0) held |= std::uint64_t{1} << k;
    quads += hand[k] == 4;
  }
  SwapMemo memo;
  std::size_t n = 0;
  // The hand itself is the hand less k plus k, the same for every k.
  int whole = kKinds;  // not evaluated yet
  // Whether each kind added lowers the shanten number of the hand less k
  // (-1: not evaluated), for the first honor of each count evaluated: the
  // calculator treats every honor alike, so the hand less another honor of
  // that count is the same hand with the two honors swapped.
  std::array<std::array<std::int8_t, kKinds>, 5> lowersByHonor;
  std::array<int, 5> honorOf = {-1, -1, -1, -1, -1};
  std::array<int, 5> syantenOf{};
  for (int k = 0; k < kKinds; ++k) {
    if (hand[k] == 0 || !(wanted >> k & 1)) continue;
    const bool honor = k >= kNumberKinds && hand[k] <= 4;
    const int first = honor ? honorOf[hand[k]] : -1;
    if (first >= 0) {
      const auto& lowers = lowersByHonor[hand[k]];
      const int syanten = syantenOf[hand[k]];
      int acceptance = 0;
      for (int t = 0; t < kKinds; ++t) {
        if (seen[t] >= 4) continue;
        const int mirrored = t == k ? first : t == first ? k : t;
        const int lowered = lowers[mirrored] >= 0 ? lowers[mirrored] : swap.Swap(k, t) < syanten;
        if (lowered) acceptance += 4 - seen[t];
      }
      out[n++] = {static_cast<std::uint8_t>(k), syanten, acceptance};
      continue;
    }
    const int syanten = syantenOfKind[k];
    // The hand less k holds a kind four times when the hand holds another
    // (k itself held four times is then held three).
    const bool anyQuad = quads - (hand[k] == 4) > 0 || hand[k] == 5;
    const std::uint64_t own = OwnKinds(hand[k] == 1 ? held & ~(std::uint64_t{1} << k) : held);
    int byClass[kClasses] = {0, kKinds, kKinds, kKinds};
    const std::uint64_t lessKey = std::uint64_t{swap.LessKey(k)} << 32;
    std::array<std::int8_t, kKinds> lowers;
    lowers.fill(-1);
    int acceptance = 0;
    for (int t = 0; t < kKinds; ++t) {
      // A kind all of whose tiles are seen adds nothing, whatever it does.
      if (seen[t] >= 4) continue;
      const LoneClass c = anyQuad ? kOwn : ClassOf(own, t);
      int lowered;
      if (t == k) {
        if (whole == kKinds) whole = swap.Swap(k, k);
        lowered = whole;
      } else if (c != kOwn && byClass[c] != kKinds) {
        lowered = byClass[c];
      } else {
        const std::uint32_t key = swap.Key(k, t);
        bool found;
        const std::size_t slot = memo.Slot(lessKey | key, found);
        if (found) {
          lowered = memo.Value(slot);
        } else {
          lowered = swap.Swap(k, t, key);
          memo.Put(slot, lessKey | key, lowered);
        }
        if (c != kOwn) byClass[c] = lowered;
      }
      lowers[t] = lowered < syanten;
      if (lowered < syanten) acceptance += 4 - seen[t];
    }
    if (honor) {
      honorOf[hand[k]] = k;
      syantenOf[hand[k]] = syanten;
      lowersByHonor[hand[k]] = lowers;
    }
    out[n++] = {static_cast<std::uint8_t>(k), syanten, acceptance};
  }
  return n;
}

}  // namespace

std::size_t CalcUkeire(const CountVector& hand, const CountVector& seen, std::span<UkeireEntry, kKinds> out) {
  const SyantenSwap swap(hand);
  return Entries(hand, seen, swap, LessOfEachKind(hand, swap), ~std::uint64_t{0}, out);
}

std::size_t CalcUkeireBest(const CountVector& hand, const CountVector& seen, int chosen,
                           std::span<UkeireEntry, kKinds> out) {
  const SyantenSwap swap(hand);
  const std::array<int, kKinds> syanten = LessOfEachKind(hand, swap);
  int lowest = INT_MAX;
  for (int k = 0; k < kKinds; ++k)
    if (hand[k] != 0) lowest = std::min(lowest, syanten[k]);
  std::uint64_t wanted = chosen >= 0 && chosen < kKinds ? std::uint64_t{1} << chosen : 0;
  for (int k = 0; k < kKinds; ++k)
    if (hand[k] != 0 && syanten[k] == lowest) wanted |= std::uint64_t{1} << k;
  return Entries(hand, seen, swap, syanten, wanted, out);
}

}  // namespace balvek::hand
