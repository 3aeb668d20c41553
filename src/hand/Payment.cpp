// What each seat pays for a win: the limit from han and fu, the shares of a
// claimed or drawn win, honba and riichi sticks, and a responsible payer.
#include "hand/AgariParts.h"

namespace balvek::hand {
namespace {

int Ceil100(int points) { return (points + 99) / 100 * 100; }

// The base points and the limit they reach.
std::pair<int, Limit> Base(int han, int fu, int yakuman) {
  if (yakuman > 0) return {8000 * yakuman, Limit::kYakuman};
  if (han >= 13) return {8000, Limit::kYakuman};
  if (han >= 11) return {6000, Limit::kSanbaiman};
  if (han >= 8) return {4000, Limit::kBaiman};
  if (han >= 6) return {3000, Limit::kHaneman};
  const int base = fu << (han + 2);
  if (han >= 5 || base >= 2000) return {2000, Limit::kMangan};
  return {base, Limit::kNone};
}

}  // namespace

Payment Pay(const AgariHand& hand, int han, int fu, int yakuman) {
  Payment pay;
  const auto [base, limit] = Base(han, fu, yakuman);
  pay.limit = limit;
  const int seats = hand.type & kTypeSanma ? 3 : 4;
  const bool oya = hand.who == hand.oya;
  const int honba = 100 * hand.honba;
  // A responsible seat answers for a yakuman only, and never is the winner.
  const int pao = yakuman > 0 && hand.pao != hand.who ? hand.pao : -1;
  if (hand.from != hand.who) {
    pay.points = Ceil100(base * (oya ? 6 : 4));
    const int total = pay.points + honba * (seats - 1);
    if (pao >= 0 && pao != hand.from) {
      // The discarder and the responsible seat share the points; the
      // responsible seat pays the honba.
      pay.sc[hand.from] -= pay.points / 2;
      pay.sc[pao] -= total - pay.points / 2;
    } else {
      pay.sc[hand.from] -= total;
    }
    pay.sc[hand.who] += total;
  } else {
    for (int seat = 0; seat < seats; ++seat) {
      if (seat == hand.who) continue;
      const int share = Ceil100(base * (oya || seat == hand.oya ? 2 : 1));
      pay.points += share;
      // A responsible seat pays the whole win.
      pay.sc[pao >= 0 ? pao : seat] -= share + honba;
      pay.sc[hand.who] += share + honba;
    }
  }
  pay.sc[hand.who] += 1000 * hand.kyotaku;
  return pay;
}

}  // namespace balvek::hand
