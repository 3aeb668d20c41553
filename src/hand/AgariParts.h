#pragma once
// The pieces of the scorer: what every reading of one win shares, the yaku
// and the fu of a reading, and the payments. Internal to the scorer.
#include <array>
#include <cstdint>

#include "hand/AgariScore.h"
#include "hand/FixedList.h"
#include "hand/Mentsu.h"
#include "hand/Tile.h"

namespace balvek::hand {

inline constexpr int kEastKind = 27, kNorthKind = 30, kHakuKind = 31, kChunKind = 33;

constexpr bool IsYaochu(int kind) { return kind >= kNumberKinds || kPosition[kind] == 0 || kPosition[kind] == 8; }

struct AgariContext {
  bool menzen;  // no call but closed kans
  bool tsumo;
  bool oya;
  bool kuitan;  // tanyao counts in an open hand
  int seatWind;   // the kinds of the winds
  int roundWind;
  int machiKind;
  CountVector tiles;   // every tile of the hand, the calls' included (North extractions not)
  CountVector closed;  // the closed tiles, the winning one included
  int calls;           // sets called or closed kans
  AgariSituation situation;
};

// A reading's yaku, or its yakuman (then the yaku are left out).
struct YakuList {
  FixedList<YakuHan, 24> yaku;
  FixedList<std::uint8_t, 8> yakuman;
  int han = 0;
  void Add(std::uint8_t id, int han);
};

// The yaku of the situation, which every reading shares.
void AddSituationYaku(const AgariContext& c, YakuList& out);
// The yakuman of the situation and of the tiles alone (the heavenly hand, tsuuiisou,
// ryuuiisou, chinroutou).
void AddTileYakuman(const AgariContext& c, YakuList& out);
// The yaku of a reading as sets and a pair.
void AddBunkaiYaku(const Bunkai& b, const AgariContext& c, YakuList& out);
// The yaku of seven pairs.
void AddChiitoitsuYaku(const AgariContext& c, YakuList& out);
// Puts the yaku in the order the service writes them.
void SortYaku(YakuList& list);

using FuParts = FixedList<FuPart, 10>;
// A closed hand of four sequences, a pair worth no fu and a two-sided wait.
bool IsPinfu(const Bunkai& b, const AgariContext& c);
// The fu of a reading, rounded up to ten; its parts go to `parts`.
int CalcFu(const Bunkai& b, const AgariContext& c, FuParts& parts);

struct Payment {
  int points = 0;
  Limit limit = Limit::kNone;
  std::array<int, 4> sc{};
};
// `yakuman`: how many; otherwise han and fu decide.
Payment Pay(const AgariHand& hand, int han, int fu, int yakuman);

}  // namespace balvek::hand
