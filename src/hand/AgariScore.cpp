// The scorer: every reading of the hand (sets and a pair, seven pairs,
// thirteen orphans) with its yaku and fu; the service takes the one of most
// yakuman, then most han, then most fu. Dora and payments follow.
#include "hand/AgariScore.h"

#include <optional>

#include "hand/AgariParts.h"
#include "hand/Naki.h"

namespace balvek::hand {
namespace {

// CalcAgari turns the record's hand into an AgariContext of closed counts, all counts, winds and
// situation, decoding each meld into a Mentsu and giving up on an undecodable meld, a bad tile id,
// a fifth set or a total other than fourteen. Each reading (every bunkai, seven pairs, thirteen
// orphans) is built, its yaku sorted, and kept only if it beats the best so far. Dora, red tiles
// and ura are added only to a best reading without yakuman that has han; Pay then gives points and
// every seat's change.
constexpr std::uint8_t kAkaIds[] = {16, 52, 88};

// The kind an indicator makes dora. Three players have no 2 to 8 of
// characters: the 1 points at the 9 and the 9 at the 1.
int DoraKind(int indicator, bool sanma) {
  const int k = indicator / 4;
  // Dragons cycle among three: the kind 33 indicator gives 31 + (2 + 1) % 3 = 31.
  if (k >= kHakuKind) return kHakuKind + (k - kHakuKind + 1) % 3;
  // Winds cycle among four: North 30 gives 27 + (3 + 1) % 4 = 27, East.
  if (k >= kEastKind) return kEastKind + (k - kEastKind + 1) % 4;
  if (sanma && k / 9 == 0) return kPosition[k] == 0 ? 8 : 0;
  // Within a suit position 8 wraps to 0, so the last number points at the first of the same suit.
  return k / 9 * 9 + (kPosition[k] + 1) % 9;
}

struct Tiles {
  FixedList<std::uint8_t, 18> ids;  // closed and called tiles
  int nuki = 0;                     // North tiles extracted
};

// Each indicator counts on its own, so two indicators of one kind count that kind's tiles twice;
// extracted Norths join only when the dora kind is North.
int CountDora(const FixedList<std::uint8_t, 5>& indicators, const Tiles& tiles, bool sanma) {
  int n = 0;
  for (std::uint8_t indicator : indicators) {
    const int kind = DoraKind(indicator, sanma);
    for (std::uint8_t id : tiles.ids) n += id / 4 == kind;
    if (kind == kNorthKind) n += tiles.nuki;
  }
  return n;
}

struct Reading {
  YakuList list;
  int fu = 0;
  FuParts fuParts;
  // Strictly greater only, so of two equal readings the one considered first stays.
  bool Beats(const Reading& other) const {
    if (list.yakuman.size() != other.list.yakuman.size()) return list.yakuman.size() > other.list.yakuman.size();
    if (list.han != other.list.han) return list.han > other.list.han;
    return fu > other.fu;
  }
};

bool IsKokushi(const CountVector& closed, int calls, bool& thirteen, int machiKind) {
  if (calls != 0) return false;
  int pairs = 0;
  for (std::uint8_t k : kYaochu) {
    // With fourteen closed tiles, thirteen kinds each held once or twice and one pair leave no
    // room for any other tile.
    if (closed[k] == 0 || closed[k] > 2) return false;
    pairs += closed[k] == 2;
  }
  // The wait on all thirteen: the hand held one of each before the win.
  thirteen = closed[machiKind] == 2;
  return pairs == 1;
}

bool IsChiitoitsu(const CountVector& closed, int calls) {
  if (calls != 0) return false;
  int pairs = 0;
  for (std::uint8_t n : closed) {
    // A kind held four times is no two pairs here.
    if (n != 0 && n != 2) return false;
    pairs += n == 2;
  }
  return pairs == 7;
}

}  // namespace

AgariResult CalcAgari(const AgariHand& hand) {
  AgariResult result;
  const bool sanma = hand.type & kTypeSanma;
  const int seats = sanma ? 3 : 4;
  AgariContext c{};
  c.tsumo = hand.from == hand.who;
  c.oya = hand.who == hand.oya;
  c.kuitan = !(hand.type & kTypeNoKuitan);
  // Counted from the dealer: who 2, oya 3 in four seats gives (2 - 3 + 4) % 4 = 3, North.
  c.seatWind = kEastKind + (hand.who - hand.oya + seats) % seats;
  c.roundWind = kEastKind + hand.bakaze;
  c.machiKind = hand.machi / 4;
  c.situation = hand.situation;
  // Double riichi then also gives ura dora below.
  c.situation.riichi |= c.situation.doubleRiichi;
  c.menzen = true;

  Tiles tiles;
  for (std::uint8_t id : hand.hai) {
    ++c.closed[id / 4];
    tiles.ids.push_back(id);
  }
  c.tiles = c.closed;
  FixedList<Mentsu, 4> calls;
  for (std::uint16_t code : hand.naki) {
    const std::optional<Naki> naki = DecodeNaki(code);
    if (!naki) return result;
    for (std::uint8_t id : naki->t)
      if (id != kNoTile && id >= kTileIds) return result;
    // An extraction is no set: it counts neither in calls nor in the tile total.
    if (naki->type == NakiType::Nuki) {
      ++tiles.nuki;
      continue;
    }
    if (calls.full()) return result;
    Mentsu m{};
    m.kind = naki->t[0] / 4;
    m.naki = m.open = naki->type != NakiType::Ankan;
    m.type = naki->type == NakiType::Chi   ? MentsuType::kShuntsu
             : naki->type == NakiType::Pon ? MentsuType::kKoutsu
                                           : MentsuType::kKantsu;
    for (std::uint8_t id : naki->t) {
      if (id == kNoTile) continue;
      tiles.ids.push_back(id);
      // A chi's kind is its lowest tile's kind, whatever order the meld lists them in.
      if (m.type == MentsuType::kShuntsu && id / 4 < m.kind) m.kind = id / 4;
    }
    for (int i = 0; i < 3; ++i) ++c.tiles[m.type == MentsuType::kShuntsu ? m.kind + i : m.kind];
    if (m.type == MentsuType::kKantsu) ++c.tiles[m.kind];
    // Only an open call ends menzen; a closed kan keeps it.
    c.menzen &= !m.naki;
    calls.push_back(m);
  }
  c.calls = static_cast<int>(calls.size());
  // Each call counts three, a kan too: eleven closed tiles and one kan make fourteen.
  if (hand.hai.size() + 3 * calls.size() != 14) return result;

  std::optional<Reading> best;
  const auto consider = [&best](Reading& reading) {
    SortYaku(reading.list);
    if (!best || reading.Beats(*best)) best = reading;
  };
  ForEachBunkai(c.closed, calls, c.machiKind, !c.tsumo, [&](const Bunkai& b) {
    Reading reading;
    AddBunkaiYaku(b, c, reading.list);
    reading.fu = CalcFu(b, c, reading.fuParts);
    consider(reading);
  });
  if (IsChiitoitsu(c.closed, c.calls)) {
    Reading reading;
    AddChiitoitsuYaku(c, reading.list);
    reading.fu = 25;
    reading.fuParts.push_back({FuName::kChiitoitsu, 25, -1});
    consider(reading);
  }
  bool thirteen = false;
  if (IsKokushi(c.closed, c.calls, thirteen, c.machiKind)) {
    Reading reading;
    AddTileYakuman(c, reading.list);
    reading.list.yakuman.push_back(thirteen ? yaku::kKokushi13 : yaku::kKokushi);
    consider(reading);
  }
  if (!best) return result;

  result.agari = true;
  result.fu = best->fu;
  result.fuParts = best->fuParts;
  const YakuList& list = best->list;
  if (!list.yakuman.empty()) {
    result.yakuman = list.yakuman;
    result.han = 13 * static_cast<int>(list.yakuman.size());
  } else {
    // A complete hand without yaku returns agari with han 0, no dora and no payments.
    if (list.han == 0) return result;
    result.yaku = list.yaku;
    result.han = list.han;
    const auto add = [&](std::uint8_t id, int han) {
      result.yaku.push_back({id, static_cast<std::uint8_t>(han)});
      result.han += han;
    };
    // Each extracted North is one dora besides what the indicators give.
    if (const int dora = CountDora(hand.dora, tiles, sanma) + tiles.nuki) add(yaku::kDora, dora);
    int aka = 0;
    if (!(hand.type & kTypeNoAka))
      for (std::uint8_t id : tiles.ids)
        for (std::uint8_t red : kAkaIds) aka += id == red;
    if (aka) add(yaku::kAka, aka);
    // Ura is added under riichi even at 0 han, so it always follows riichi in the list.
    if (c.situation.riichi) add(yaku::kUra, CountDora(hand.ura, tiles, sanma));
  }
  const Payment pay = Pay(hand, result.han, result.fu, static_cast<int>(result.yakuman.size()));
  result.points = pay.points;
  result.limit = pay.limit;
  result.sc = pay.sc;
  return result;
}

}  // namespace balvek::hand
