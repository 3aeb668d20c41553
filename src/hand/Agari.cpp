// The complete-hand test and the waits built on it, from the suit tables: a
// hand of 3n+2 tiles is complete when every suit cuts into sets, one suit or
// the honors also giving the one pair, and the honors hold only pairs and
// sets.
#include <array>
#include <bit>

#include "hand/CountMasks.h"
#include "hand/SuitTable.h"
#include "hand/Syanten.h"

namespace balvek::hand {
namespace {

constexpr int kSuits = 3;

// The normal form of a hand, and of the hand with one more tile of a kind.
class HandShape {
 public:
  explicit HandShape(const CountVector& counts) : counts_(counts) {
    for (int s = 0; s < kSuits; ++s) {
      const std::uint8_t* c = &counts[s * kSuitKinds];
      unsigned state = 0;
      int tiles = 0;
      for (int i = 0; i < kSuitKinds; ++i) {
        before_[s][i] = static_cast<std::uint16_t>(state);
        state = SuitStep(state, c[i]);
        tiles += c[i];
      }
      tiles_[s] = tiles;
      shapes_[s] = ShapeOf(kSuitValues[state], tiles);
      open_ += shapes_[s] == SuitShape::kOpen;
    }
    for (int k = kNumberKinds; k < kKinds; ++k) {
      spoilers_ += Spoils(counts[k]);
      honorPairs_ += counts[k] == 2;
    }
  }

  bool Complete() const { return Complete(shapes_, spoilers_, honorPairs_); }

  // The same with one more tile of `kind`, which the hand holds at most
  // three times. Only that kind's suit is read again, from that kind on.
  bool CompleteWith(int kind) const {
    const int n = counts_[kind];
    if (kind >= kNumberKinds)
      return Complete(shapes_, spoilers_ - Spoils(n) + Spoils(n + 1), honorPairs_ - (n == 2) + (n == 1));
    const int s = kind / kSuitKinds;
    // The tile cannot mend another suit or the honors.
    if (spoilers_ > 0 || open_ - (shapes_[s] == SuitShape::kOpen) > 0) return false;
    const int at = kind % kSuitKinds;
    const std::uint8_t* c = &counts_[s * kSuitKinds];
    unsigned state = SuitStep(before_[s][at], static_cast<std::uint8_t>(n + 1));
    for (int i = at + 1; i < kSuitKinds; ++i) state = SuitStep(state, c[i]);
    std::array<SuitShape, kSuits> shapes = shapes_;
    shapes[s] = ShapeOf(kSuitValues[state], tiles_[s] + 1);
    return Complete(shapes, spoilers_, honorPairs_);
  }

 private:
  // A lone honor or a fourth copy of one fits no set or pair.
  static int Spoils(int n) { return n == 1 || n == 4; }

  static bool Complete(const std::array<SuitShape, kSuits>& shapes, int spoilers, int pairs) {
    if (spoilers > 0) return false;
    for (SuitShape shape : shapes) {
      if (shape == SuitShape::kOpen) return false;
      pairs += shape == SuitShape::kSetsAndPair;
    }
    return pairs == 1;
  }

  const CountVector& counts_;
  // The automaton's state before each kind of each suit.
  std::array<std::array<std::uint16_t, kSuitKinds>, kSuits> before_;
  std::array<int, kSuits> tiles_;
  std::array<SuitShape, kSuits> shapes_;
  int open_ = 0;  // suits that cut into no sets (and pair)
  int spoilers_ = 0;
  int honorPairs_ = 0;
};

// The waits of a 13-tile hand as seven pairs (six pairs and a single) and
// thirteen orphans (only terminal and honor tiles, at most one pair).
std::uint64_t SpecialWaits(const CountMasks& masks) {
  std::uint64_t waits = 0;
  const std::uint64_t single = masks.present & ~masks.pair;
  if (masks.set == 0 && std::has_single_bit(single)) waits |= single;
  if ((masks.present & ~kYaochuMask) == 0 && masks.set == 0) {
    if (masks.pair == 0) waits |= kYaochuMask;
    if (std::has_single_bit(masks.pair)) waits |= kYaochuMask & ~masks.present;
  }
  return waits;
}

}  // namespace

KindList CalcMachi(const CountVector& counts) {
  KindList waits;
  CountMasks masks;
  if (!masks.Read(counts) || masks.total > 14 || masks.total % 3 != 1) return waits;
  // A tile completes a hand only in a block with tiles held: its own kind
  // or one within two places; for 13 tiles also as a thirteen-orphans tile.
  std::uint64_t candidates = masks.present | Neighbours(static_cast<std::uint32_t>(masks.present));
  if (masks.total == 13) candidates |= kYaochuMask;
  candidates &= ~masks.quad;
  const std::uint64_t special = masks.total == 13 ? SpecialWaits(masks) : 0;
  const HandShape shape(counts);
  for (; candidates != 0; candidates &= candidates - 1) {
    const int i = std::countr_zero(candidates);
    if ((special >> i & 1) || shape.CompleteWith(i)) waits.push_back(static_cast<std::uint8_t>(i));
  }
  return waits;
}

bool IsAgari(const CountVector& counts) {
  CountMasks masks;
  return masks.Read(counts) && masks.total <= 14 && masks.total % 3 == 2 && HandShape(counts).Complete();
}

}  // namespace balvek::hand
