// The fu of a reading: the base, a closed hand's ron, the win by drawing,
// each triplet and quad, the pair and the wait, rounded up to ten.
#include "hand/AgariParts.h"

namespace balvek::hand {
namespace {

// Pair fu: 2 for a kind at or above kHakuKind, plus 2 more each for being the round wind and the
// seat wind, so a pair of a wind that is both scores 4.
int PairFu(int kind, const AgariContext& c) {
  return (kind >= kHakuKind ? 2 : 0) + (kind == c.roundWind ? 2 : 0) + (kind == c.seatWind ? 2 : 0);
}

// Kanchan, penchan and tanki waits earn 2 fu; ryanmen and shanpon waits earn none.
bool ClosedWait(MachiShape machi) { return machi != MachiShape::kRyanmen && machi != MachiShape::kShanpon; }

}  // namespace

// The names that appear in the JSON fuParts; a value outside the enum gives an empty string.
const char* FuNameText(FuName name) {
  switch (name) {
    case FuName::kBase: return "base";
    case FuName::kChiitoitsu: return "chiitoitsu";
    case FuName::kMenzenRon: return "menzenRon";
    case FuName::kTsumo: return "tsumo";
    case FuName::kOpenPinfu: return "openPinfu";
    case FuName::kPair: return "pair";
    case FuName::kWait: return "wait";
    case FuName::kMinkou: return "minkou";
    case FuName::kAnkou: return "ankou";
    case FuName::kMinkan: return "minkan";
    case FuName::kAnkan: return "ankan";
  }
  return "";
}

// All four conditions must hold: a closed hand, a ryanmen wait, a pair worth no fu and only
// sequences. CalcFu uses it to drop the 2 fu for a drawn win.
bool IsPinfu(const Bunkai& b, const AgariContext& c) {
  if (!c.menzen || b.machi != MachiShape::kRyanmen || PairFu(b.jantou, c) != 0) return false;
  for (const Mentsu& m : b.mentsu)
    if (m.type != MentsuType::kShuntsu) return false;
  return true;
}

int CalcFu(const Bunkai& b, const AgariContext& c, FuParts& parts) {
  int fu = 20;
  parts.push_back({FuName::kBase, 20, -1});
  const auto add = [&](FuName name, int value, int kind) {
    parts.push_back({name, static_cast<std::uint8_t>(value), static_cast<std::int8_t>(kind)});
    fu += value;
  };
  if (c.menzen && !c.tsumo) add(FuName::kMenzenRon, 10, -1);
  for (const Mentsu& m : b.mentsu) {
    if (m.type == MentsuType::kShuntsu) continue;
    const bool kan = m.type == MentsuType::kKantsu;
    // A triplet is worth 2 and a quad 8, doubled for a yaochu kind and doubled again when closed:
    // a closed yaochu quad gives 8 * 2 * 2 = 32.
    const int value = (kan ? 8 : 2) * (IsYaochu(m.kind) ? 2 : 1) * (m.open ? 1 : 2);
    const FuName name = kan ? (m.open ? FuName::kMinkan : FuName::kAnkan) : (m.open ? FuName::kMinkou : FuName::kAnkou);
    add(name, value, m.kind);
  }
  if (const int pair = PairFu(b.jantou, c)) add(FuName::kPair, pair, b.jantou);
  if (ClosedWait(b.machi)) add(FuName::kWait, 2, -1);
  if (c.tsumo && !IsPinfu(b, c)) add(FuName::kTsumo, 2, -1);
  // An open hand with nothing beyond the base gets 2 fu, so it rounds to 30 instead of 20.
  if (!c.menzen && fu == 20) add(FuName::kOpenPinfu, 2, -1);
  // Rounds up to a multiple of ten: 32 gives 40, and 20 stays 20.
  return (fu + 9) / 10 * 10;
}

}  // namespace balvek::hand
