#pragma once
// The shanten number (-1 complete, 0 ready, 1.. further), the waits of a
// ready hand and the complete-hand test. Tiles not given are taken to be in
// fixed melds. Nothing here allocates.
#include <cstdint>
#include <array>
#include <span>

#include "hand/Tile.h"

namespace balvek::hand {

// Slot form: 14 bytes, tile ids below 136 counted, any other byte no tile.
// No tile at all evaluates to -1.
int CalcSyanten(std::span<const std::uint8_t, kSlots> slots);
// Count form: 34 counts per kind. All zero evaluates to 0.
// A hand no game can hold (a count above 4, or more than 14 tiles) answers 8
// in both forms, the value of a hand never evaluated.
int CalcSyanten(std::span<const std::uint8_t, kKinds> counts);

// One hand prepared for the count-form shanten numbers of the hand less one
// tile of a kind and plus one of another, as a discard review asks for them:
// Swap(k, t) equals CalcSyanten of the counts with counts[k] - 1 and
// counts[t] + 1, Less(k) that with counts[k] - 1 only (counts[k] >= 1 for
// both). Only the suits of k and t are read again, and each suit with one
// tile less or more is read once for all.
class SyantenSwap {
 public:
  explicit SyantenSwap(const CountVector& counts);
  int Less(int k) const;
  int Swap(int k, int t) const;
  // For k != t: two kinds t with the same key give the same Swap(k, t). The
  // key holds what the swap changes: the suit of t at the automaton's state
  // after the swap (all honors alike), the count of t, and whether t is a
  // terminal or honor.
  std::uint32_t Key(int k, int t) const;
  // Two kinds k with the same LessKey give the same Less(k), and the same
  // Swap(k, t) for kinds t other than k of one Key: it holds the suit of k
  // at the automaton's state with one tile of k less (all honors alike), the
  // count of k, and whether k is a terminal or honor.
  std::uint32_t LessKey(int k) const;
  // Swap(k, t) with Key(k, t) already made; the suit with both changed is
  // then not read again.
  int Swap(int k, int t, std::uint32_t key) const;

 private:
  // The totals the seven pairs, thirteen orphans and quad rules read.
  struct Sums {
    int tiles, kinds, pairs, yaochuKinds, yaochuPairs, quads;
  };
  Sums Changed(int kind, int by, Sums sums) const;
  // Whether the hand less k plus t (t < 0: none) is one a game can hold.
  bool InDomain(int k, int t) const;
  // The honors' sum (their sets, pairs, quads and lone tiles, a byte each)
  // with `kind` changed by `by`; unchanged for a number kind.
  std::uint32_t HonorsChanged(int kind, int by, std::uint32_t sum) const;
  // The shanten number with the honors' sum `honorSum` and suits `suitA`
  // and `suitB` (-1: none) at the automaton's states given.
  int Evaluate(const Sums& sums, std::uint32_t honorSum, int suitA, unsigned stateA, int suitB,
               unsigned stateB) const;
  // The automaton's state of `suit` after reading it with `kind` changed by
  // `by`, and another kind `other` changed by `otherBy` (0: none).
  unsigned SuitState(int suit, int kind, int by, int other, int otherBy) const;

  CountVector counts_;
  int over_;  // kinds held more than four times
  Sums sums_;
  std::uint32_t honorSum_;
  // The suit automaton's state before each kind of each suit, and after the last.
  std::array<std::array<std::uint16_t, 10>, 3> states_;
  std::array<std::uint16_t, kNumberKinds> less_, plus_;  // a suit's end state with a kind one less, one more
};

// The kinds that complete a 3n+1 hand, ascending; never a kind the hand
// already holds four times. None for a hand of another size or no game's.
KindList CalcMachi(const CountVector& counts);

// True when a 3n+2 hand forms n sets and one pair (normal form only); false
// for a hand of another size or no game's.
bool IsAgari(const CountVector& counts);

}  // namespace balvek::hand
