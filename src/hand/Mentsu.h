#pragma once
// The readings of a complete hand: its sets (mentsu) and pair (jantou), and
// the shape of the wait the winning tile completed. Internal to the scorer.
#include <cstdint>

#include "hand/FixedList.h"
#include "hand/Tile.h"

namespace balvek::hand {

enum class MentsuType : std::uint8_t { kShuntsu, kKoutsu, kKantsu };

struct Mentsu {
  MentsuType type;
  std::uint8_t kind;  // a sequence's lowest kind
  bool open;          // a call, or a triplet completed by a claimed tile
  bool naki;          // a call (the hand is not closed)
};

enum class MachiShape : std::uint8_t { kRyanmen, kKanchan, kPenchan, kShanpon, kTanki };

struct Bunkai {
  // The closed sets by ascending kind, then the calls from the last to the
  // first: the order the service lists yakuhai in.
  FixedList<Mentsu, 4> mentsu;
  std::uint8_t jantou;
  MachiShape machi;
};

// Every reading of `closed` (counts of the closed tiles, the winning tile
// among them) as sets and one pair beside the fixed `calls`, once for each
// block the winning kind can complete. `ron`: a triplet the winning tile
// completes counts as open. Calls visit(const Bunkai&) for each.
template <class Visit>
void ForEachBunkai(CountVector closed, const FixedList<Mentsu, 4>& calls, int machiKind, bool ron, Visit visit);

// Internal: the sets of closed counts in every way, as lists of sets.
using MentsuList = FixedList<Mentsu, 4>;
template <class Visit>
void CutMentsu(CountVector& counts, int from, MentsuList& sets, Visit& visit) {
  while (from < kKinds && counts[from] == 0) ++from;
  if (from == kKinds) {
    visit(static_cast<const MentsuList&>(sets));
    return;
  }
  if (sets.full()) return;
  const int k = from;
  if (counts[k] >= 3) {
    counts[k] -= 3;
    sets.push_back({MentsuType::kKoutsu, static_cast<std::uint8_t>(k), false, false});
    CutMentsu(counts, k, sets, visit);
    sets.pop_back();
    counts[k] += 3;
  }
  if (k < kNumberKinds && kPosition[k] <= 6 && counts[k + 1] > 0 && counts[k + 2] > 0) {
    --counts[k], --counts[k + 1], --counts[k + 2];
    sets.push_back({MentsuType::kShuntsu, static_cast<std::uint8_t>(k), false, false});
    CutMentsu(counts, k, sets, visit);
    sets.pop_back();
    ++counts[k], ++counts[k + 1], ++counts[k + 2];
  }
}

template <class Visit>
void ForEachBunkai(CountVector closed, const FixedList<Mentsu, 4>& calls, int machiKind, bool ron, Visit visit) {
  for (int pair = 0; pair < kKinds; ++pair) {
    if (closed[pair] < 2) continue;
    closed[pair] -= 2;
    MentsuList sets;
    auto cut = [&](const MentsuList& found) {
      if (found.size() + calls.size() != 4) return;
      Bunkai bunkai;
      for (const Mentsu& m : found) bunkai.mentsu.push_back(m);
      for (std::size_t i = calls.size(); i-- > 0;) bunkai.mentsu.push_back(calls[i]);
      bunkai.jantou = static_cast<std::uint8_t>(pair);
      if (pair == machiKind) {
        bunkai.machi = MachiShape::kTanki;
        visit(static_cast<const Bunkai&>(bunkai));
      }
      for (std::size_t i = 0; i < found.size(); ++i) {
        const Mentsu& m = found[i];
        Bunkai reading = bunkai;
        if (m.type == MentsuType::kKoutsu) {
          if (m.kind != machiKind) continue;
          reading.machi = MachiShape::kShanpon;
          reading.mentsu[i].open = ron;
        } else {
          const int at = machiKind - m.kind;
          if (at < 0 || at > 2) continue;
          if (at == 1)
            reading.machi = MachiShape::kKanchan;
          else if ((at == 0 && kPosition[m.kind] == 6) || (at == 2 && kPosition[m.kind] == 0))
            reading.machi = MachiShape::kPenchan;
          else
            reading.machi = MachiShape::kRyanmen;
        }
        visit(static_cast<const Bunkai&>(reading));
      }
    };
    CutMentsu(closed, 0, sets, cut);
    closed[pair] += 2;
  }
}

}  // namespace balvek::hand
