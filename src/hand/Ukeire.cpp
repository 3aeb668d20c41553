#include "hand/Ukeire.h"

#include <algorithm>

#include "hand/Syanten.h"

namespace balvek::hand {

namespace {

int Syanten(const CountVector& counts) { return CalcSyanten(std::span<const std::uint8_t, kKinds>(counts)); }

bool IsYaochu(int kind) { return std::find(kYaochu.begin(), kYaochu.end(), kind) != kYaochu.end(); }

// Kinds whose added tile the calculator cannot tell apart: a number kind
// held by no tile within two places of it in its suit becomes a lone tile
// that joins no block, and an honor held by none a lone honor. Such a tile
// changes only the kinds held and the yaochu kinds of the seven pairs and
// thirteen orphans forms, and the lone tiles of the quad rule; without a
// kind held four times the quad rule does not apply, so all the lone kinds
// of one class give the same shanten number. Class 0: a kind that needs its
// own evaluation.
enum LoneClass { kOwn = 0, kLoneNumber, kLoneTerminal, kLoneHonor, kClasses };

LoneClass ClassOf(const CountVector& rest, int t) {
  if (rest[t] != 0) return kOwn;
  if (t >= kNumberKinds) return kLoneHonor;
  const int pos = kPosition[t];
  for (int d = -2; d <= 2; ++d)
    if (d != 0 && pos + d >= 0 && pos + d < 9 && rest[t + d] != 0) return kOwn;
  return IsYaochu(t) ? kLoneTerminal : kLoneNumber;
}

}  // namespace

std::size_t CalcUkeire(const CountVector& hand, const CountVector& seen, std::span<UkeireEntry, kKinds> out) {
  CountVector rest = hand;
  std::size_t n = 0;
  // The hand itself is the hand less k plus k, the same for every k.
  int whole = kKinds;  // not evaluated yet
  for (int k = 0; k < kKinds; ++k) {
    if (hand[k] == 0) continue;
    --rest[k];
    const SyantenBase base(rest);
    const int syanten = base.Self();
    const bool anyQuad = std::find(rest.begin(), rest.end(), 4) != rest.end();
    int byClass[kClasses] = {0, kKinds, kKinds, kKinds};
    int acceptance = 0;
    for (int t = 0; t < kKinds; ++t) {
      // A kind all of whose tiles are seen adds nothing, whatever it does.
      if (seen[t] >= 4) continue;
      const LoneClass c = anyQuad ? kOwn : ClassOf(rest, t);
      int lowered;
      if (t == k) {
        if (whole == kKinds) whole = Syanten(hand);
        lowered = whole;
      } else if (c != kOwn && byClass[c] != kKinds) {
        lowered = byClass[c];
      } else {
        lowered = base.Plus(t);
        if (c != kOwn) byClass[c] = lowered;
      }
      if (lowered < syanten) acceptance += 4 - seen[t];
    }
    ++rest[k];
    out[n++] = {static_cast<std::uint8_t>(k), syanten, acceptance};
  }
  return n;
}

}  // namespace balvek::hand
