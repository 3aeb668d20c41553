// The value of each wait of a ready hand: the hand completed with a copy of
// the kind it does not hold, claimed and drawn.
#include <algorithm>

#include "hand/AgariScore.h"
#include "hand/Naki.h"
#include "hand/Syanten.h"

namespace balvek::hand {
namespace {

bool IsAka(int id, int type) { return !(type & kTypeNoAka) && (id == 16 || id == 52 || id == 88); }

// A copy of `kind` the hand holds none of, a red five only when no other is left.
int FreeCopy(int kind, const FixedList<std::uint8_t, 30>& held, int type) {
  int red = -1;
  for (int id = kind * 4; id < kind * 4 + 4; ++id) {
    if (std::find(held.begin(), held.end(), id) != held.end()) continue;
    if (!IsAka(id, type)) return id;
    red = id;
  }
  return red;
}

}  // namespace

int CalcMachiValues(const AgariHand& hand, MachiValues& out) {
  CountVector closed{};
  FixedList<std::uint8_t, 30> held;
  for (std::uint8_t id : hand.hai) {
    ++closed[id / 4];
    held.push_back(id);
  }
  for (std::uint16_t code : hand.naki)
    if (const auto naki = DecodeNaki(code))
      for (std::uint8_t id : naki->t)
        if (id != kNoTile && !held.full()) held.push_back(id);
  const int syanten = CalcSyanten(closed);
  if (syanten != 0) return syanten;
  const int seats = hand.type & kTypeSanma ? 3 : 4;
  AgariHand win = hand;
  win.situation = {};
  win.situation.riichi = hand.situation.riichi;
  win.situation.doubleRiichi = hand.situation.doubleRiichi;
  for (std::uint8_t kind : CalcMachi(closed)) {
    const int id = FreeCopy(kind, held, hand.type);
    if (id < 0 || hand.hai.full()) continue;
    win.hai = hand.hai;
    win.hai.push_back(static_cast<std::uint8_t>(id));
    win.machi = static_cast<std::uint8_t>(id);
    MachiValue value{kind, {}, {}};
    win.from = (hand.who + 1) % seats;
    value.ron = CalcAgari(win);
    win.from = hand.who;
    value.tsumo = CalcAgari(win);
    out.push_back(value);
  }
  return syanten;
}

}  // namespace balvek::hand
