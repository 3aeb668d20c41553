// The yaku and yakuman of a win, and the order the service lists them in.
#include <algorithm>
#include <array>

#include "hand/AgariParts.h"

namespace balvek::hand {
namespace {

using namespace yaku;

// The service's order, as its records show it; the yakuhai (10..20) share
// one place and keep the order of their sets.
constexpr std::uint8_t kYakuhaiPlace = 255;
constexpr std::uint8_t kOrder[] = {kDoubleRiichi, kRiichi, kIppatsu, kChankan, kRinshan, kHaitei, kHoutei,
                                   kMenzenTsumo, kPinfu, kIipeikou, kChiitoitsu, kIttsu, kSanshokuDoujun,
                                   kSanshokuDoukou, kSanankou, kToitoi, kSankantsu, kShousangen, kYakuhaiPlace,
                                   kChanta, kHonroutou, kRyanpeikou, kTanyao, kJunchan, kHonitsu, kChinitsu,
                                   kDora, kAka, kUra};

// Builds each yaku id's rank from its index in kOrder at compile time. Every id from kJikaze
// through kChun takes the index of kYakuhaiPlace. An id missing from kOrder keeps rank 0 and sorts
// with kDoubleRiichi. Every id used must be below 64.
constexpr std::array<std::uint8_t, 64> Ranks() {
  std::array<std::uint8_t, 64> ranks{};
  for (std::uint8_t i = 0; i < sizeof kOrder; ++i) {
    if (kOrder[i] == kYakuhaiPlace) {
      // These ids get one shared rank, so the stable sort in SortYaku leaves them in the order Add
      // appended them.
      for (int id = kJikaze; id <= kChun; ++id) ranks[id] = i;
    } else {
      ranks[kOrder[i]] = i;
    }
  }
  return ranks;
}
constexpr std::array<std::uint8_t, 64> kRank = Ranks();

// Number kinds come first, so every kind from kNumberKinds up counts as an honor.
bool IsHonor(int kind) { return kind >= kNumberKinds; }

// Whether every tile of the hand is of a kind `allowed` accepts.
template <class Allowed>
bool AllTiles(const CountVector& tiles, Allowed allowed) {
  // Kinds with a count of 0 are skipped, so a hand with no tiles passes any test.
  for (int k = 0; k < kKinds; ++k)
    if (tiles[k] != 0 && !allowed(k)) return false;
  return true;
}

// 0: honors only, 1: one suit and honors, 2: one suit alone, 3: more suits.
int Flush(const CountVector& tiles) {
  // Kinds are scanned in ascending order in blocks of nine, so k / 9 changes once at each new
  // suit. Number tiles in two suits leave suits at 2 and give 3.
  int suits = 0, suit = -1;
  for (int k = 0; k < kNumberKinds; ++k) {
    if (tiles[k] == 0 || k / 9 == suit) continue;
    suit = k / 9;
    ++suits;
  }
  bool honors = false;
  for (int k = kNumberKinds; k < kKinds; ++k) honors |= tiles[k] != 0;
  // With no number tiles the result is 0 whether honors are held or not.
  if (suits == 0) return 0;
  if (suits > 1) return 3;
  return honors ? 1 : 2;
}

bool IsGreen(int kind) { return kind == 19 || kind == 20 || kind == 21 || kind == 23 || kind == 25 || kind == 32; }
bool IsTerminal(int kind) { return !IsHonor(kind) && IsYaochu(kind); }

// The hand's flush, all-terminals and similar yaku, which read the tiles only.
void AddTileYaku(const AgariContext& c, YakuList& out) {
  const bool closed = c.menzen;
  // Tanyao needs every tile to be non-yaochu, and an open hand gets it only when c.kuitan allows.
  if (AllTiles(c.tiles, [](int k) { return !IsYaochu(k); }) && (closed || c.kuitan)) out.Add(kTanyao, 1);
  // Results 0 (honors only) and 3 (mixed suits) add nothing here.
  switch (Flush(c.tiles)) {
    case 1: out.Add(kHonitsu, closed ? 3 : 2); break;
    case 2: out.Add(kChinitsu, closed ? 6 : 5); break;
    default: break;
  }
}

}  // namespace

// The han value is narrowed to a byte in the entry but added in full to the running total.
void YakuList::Add(std::uint8_t id, int value) {
  yaku.push_back({id, static_cast<std::uint8_t>(value)});
  han += value;
}

void AddSituationYaku(const AgariContext& c, YakuList& out) {
  const AgariSituation& s = c.situation;
  // Double riichi and riichi are exclusive, and double riichi wins when both flags are set.
  if (s.doubleRiichi)
    out.Add(kDoubleRiichi, 2);
  else if (s.riichi)
    out.Add(kRiichi, 1);
  if (s.ippatsu) out.Add(kIppatsu, 1);
  if (s.chankan) out.Add(kChankan, 1);
  if (s.rinshan) out.Add(kRinshan, 1);
  if (s.haitei) out.Add(kHaitei, 1);
  if (s.houtei) out.Add(kHoutei, 1);
  if (c.menzen && c.tsumo) out.Add(kMenzenTsumo, 1);
}

void AddTileYakuman(const AgariContext& c, YakuList& out) {
  // More than one yakuman can be pushed. The dealer's first-draw win is the heavenly hand and
  // anyone else's is the earthly hand.
  if (c.situation.firstDraw) out.yakuman.push_back(c.oya ? kHeavenlyHand : kEarthlyHand);
  if (AllTiles(c.tiles, IsHonor)) out.yakuman.push_back(kTsuuiisou);
  if (AllTiles(c.tiles, IsGreen)) out.yakuman.push_back(kRyuuiisou);
  if (AllTiles(c.tiles, IsTerminal)) out.yakuman.push_back(kChinroutou);
}

void AddBunkaiYaku(const Bunkai& b, const AgariContext& c, YakuList& out) {
  int shuntsu = 0, ankou = 0, kantsu = 0, dragons = 0, winds = 0;
  // Chanta starts from the pair. It stays true only while every sequence starts at kPosition 0 or
  // 6 and every other set is of a yaochu kind.
  bool chanta = IsYaochu(b.jantou);
  std::array<std::uint8_t, kKinds> sequences{}, triplets{};
  for (const Mentsu& m : b.mentsu) {
    if (m.type == MentsuType::kShuntsu) {
      ++shuntsu;
      ++sequences[m.kind];
      chanta &= kPosition[m.kind] == 0 || kPosition[m.kind] == 6;
      continue;
    }
    // Triplets and quads share one table. Every set that is not open counts as concealed, quads
    // included.
    ++triplets[m.kind];
    chanta &= IsYaochu(m.kind);
    ankou += !m.open;
    kantsu += m.type == MentsuType::kKantsu;
    dragons += m.kind >= kHakuKind;
    winds += m.kind >= kEastKind && m.kind <= kNorthKind;
  }

  // Yakuman first: with one the yaku are not counted.
  AddTileYakuman(c, out);
  if (dragons == 3) out.yakuman.push_back(kDaisangen);
  // Four concealed sets won on a single-tile wait give the tanki form instead.
  if (ankou == 4) out.yakuman.push_back(b.machi == MachiShape::kTanki ? kSuuankouTanki : kSuuankou);
  if (winds == 4) out.yakuman.push_back(kDaisuushii);
  if (winds == 3 && b.jantou >= kEastKind && b.jantou <= kNorthKind) out.yakuman.push_back(kShousuushii);
  if (kantsu == 4) out.yakuman.push_back(kSuukantsu);
  // Nine gates needs no calls and one suit with no honors. The pair then lies in that suit, and
  // first is its lowest kind; a pair of kind 12 gives 9.
  if (c.calls == 0 && Flush(c.tiles) == 2) {
    // Nine gates: 1112345678999 and one more of the suit.
    const int first = b.jantou / 9 * 9;
    bool gates = true;
    bool pure = true;
    for (int i = 0; i < 9; ++i) {
      const int need = i == 0 || i == 8 ? 3 : 1;
      gates &= c.closed[first + i] >= need;
      // The comparison is 1 or 0, so the winning tile is taken out first. Pure means the 13 tiles
      // before the win were exactly the pattern; holding four of the suit's first kind with the
      // winning tile among them leaves 3.
      pure &= c.closed[first + i] - (first + i == c.machiKind) == need;
    }
    if (gates) out.yakuman.push_back(pure ? kJunseiChuuren : kChuuren);
  }
  // Any yakuman found so far ends the count; no ordinary yaku are added.
  if (!out.yakuman.empty()) return;

  AddSituationYaku(c, out);
  const bool closed = c.menzen;
  if (IsPinfu(b, c)) out.Add(kPinfu, 1);
  if (closed) {
    int peikou = 0;
    // Two sequences of the same kind make one peikou, so four identical sequences give 2 and
    // ryanpeikou.
    for (std::uint8_t n : sequences) peikou += n / 2;
    if (peikou == 2)
      out.Add(kRyanpeikou, 3);
    else if (peikou == 1)
      out.Add(kIipeikou, 1);
  }
  // Ittsu needs sequences starting at positions 0, 3 and 6 of one suit.
  for (int suit = 0; suit < 3; ++suit)
    if (sequences[suit * 9] && sequences[suit * 9 + 3] && sequences[suit * 9 + 6]) out.Add(kIttsu, closed ? 2 : 1);
  for (int p = 0; p < 7; ++p)
    if (sequences[p] && sequences[9 + p] && sequences[18 + p]) out.Add(kSanshokuDoujun, closed ? 2 : 1);
  // The triplet table includes quads, so quads count toward sanshoku doukou too.
  for (int p = 0; p < 9; ++p)
    if (triplets[p] && triplets[9 + p] && triplets[18 + p]) out.Add(kSanshokuDoukou, 2);
  if (ankou == 3) out.Add(kSanankou, 2);
  if (shuntsu == 0) out.Add(kToitoi, 2);
  if (kantsu == 3) out.Add(kSankantsu, 2);
  // Shousangen needs two dragon sets plus a dragon pair. A third dragon set would already have
  // been daisangen.
  if (dragons == 2 && b.jantou >= kHakuKind) out.Add(kShousangen, 2);
  // Each dragon set adds its own entry. A wind set that is both the round wind and the seat wind
  // adds two entries.
  for (const Mentsu& m : b.mentsu) {
    if (m.type == MentsuType::kShuntsu || m.kind < kEastKind) continue;
    if (m.kind >= kHakuKind) {
      out.Add(static_cast<std::uint8_t>(kHaku + (m.kind - kHakuKind)), 1);
      continue;
    }
    if (m.kind == c.roundWind) out.Add(static_cast<std::uint8_t>(kBakaze + (m.kind - kEastKind)), 1);
    if (m.kind == c.seatWind) out.Add(static_cast<std::uint8_t>(kJikaze + (m.kind - kEastKind)), 1);
  }
  // With no sequences, chanta means every set and the pair are yaochu, which is honroutou.
  // Otherwise a held honor gives chanta and no honor gives junchan.
  if (chanta) {
    const bool honors = !AllTiles(c.tiles, [](int k) { return !IsHonor(k); });
    if (shuntsu == 0)
      out.Add(kHonroutou, 2);
    else if (honors)
      out.Add(kChanta, closed ? 2 : 1);
    else
      out.Add(kJunchan, closed ? 3 : 2);
  }
  AddTileYaku(c, out);
}

// Seven pairs gets the tile yakuman, situation and tile yaku, plus honroutou when every tile is
// yaochu. No set-based yaku apply.
void AddChiitoitsuYaku(const AgariContext& c, YakuList& out) {
  AddTileYakuman(c, out);
  if (!out.yakuman.empty()) return;
  AddSituationYaku(c, out);
  out.Add(kChiitoitsu, 2);
  if (AllTiles(c.tiles, IsYaochu)) out.Add(kHonroutou, 2);
  AddTileYaku(c, out);
}

void SortYaku(YakuList& list) {
  std::stable_sort(list.yaku.begin(), list.yaku.end(),
                   [](const YakuHan& a, const YakuHan& b) { return kRank[a.id] < kRank[b.id]; });
  // Yakuman are sorted by their ids, ascending.
  std::sort(list.yakuman.begin(), list.yakuman.end());
}

}  // namespace balvek::hand
