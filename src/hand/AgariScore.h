#pragma once
// What a win is worth, as the service writes it into a record's AGARI node:
// the yaku with their han, the yakuman, fu, han, the limit, the points and
// every seat's change. Plain data in, plain data out.
#include <array>
#include <cstdint>

#include "hand/FixedList.h"
#include "hand/Tile.h"

namespace balvek::hand {

// Bits of the game type number.
inline constexpr int kTypeNoAka = 0x02;
inline constexpr int kTypeNoKuitan = 0x04;
inline constexpr int kTypeSanma = 0x10;

// How the win came about; none of it can be read from the tiles.
struct AgariSituation {
  bool riichi = false;
  bool doubleRiichi = false;  // implies riichi
  bool ippatsu = false;
  bool haitei = false;   // the last tile of the wall drawn
  bool houtei = false;   // the last discard claimed
  bool rinshan = false;  // the tile drawn after a kan or a North extraction
  bool chankan = false;  // a kan robbed
  bool firstDraw = false;  // the first draw, no call before it: the heavenly or earthly hand
};

struct AgariHand {
  FixedList<std::uint8_t, 14> hai;     // closed tile ids, the winning tile among them
  FixedList<std::uint16_t, 8> naki;    // meld codes as the record writes them, North extractions too
  std::uint8_t machi = 0;              // the winning tile id
  int who = 0;
  int from = 0;  // == who for a drawn tile
  int oya = 0;
  int bakaze = 0;  // 0..3, east to north
  FixedList<std::uint8_t, 5> dora;     // indicators shown
  FixedList<std::uint8_t, 5> ura;      // ura indicators, read with riichi only
  int type = 0;                        // the game type number
  int honba = 0;
  int kyotaku = 0;  // riichi sticks the winner takes
  int pao = -1;     // the seat responsible for the yakuman, -1 none
  AgariSituation situation;
};

// Record yaku ids.
namespace yaku {
inline constexpr std::uint8_t kMenzenTsumo = 0, kRiichi = 1, kIppatsu = 2, kChankan = 3, kRinshan = 4,
                              kHaitei = 5, kHoutei = 6, kPinfu = 7, kTanyao = 8, kIipeikou = 9,
                              kJikaze = 10,  // 10..13 the seat wind east..north
                              kBakaze = 14,  // 14..17 the round wind east..north
                              kHaku = 18, kHatsu = 19, kChun = 20, kDoubleRiichi = 21, kChiitoitsu = 22,
                              kChanta = 23, kIttsu = 24, kSanshokuDoujun = 25, kSanshokuDoukou = 26,
                              kSankantsu = 27, kToitoi = 28, kSanankou = 29, kShousangen = 30, kHonroutou = 31,
                              kRyanpeikou = 32, kJunchan = 33, kHonitsu = 34, kChinitsu = 35, kHeavenlyHand = 37,
                              kEarthlyHand = 38, kDaisangen = 39, kSuuankou = 40, kSuuankouTanki = 41,
                              kTsuuiisou = 42, kRyuuiisou = 43, kChinroutou = 44, kChuuren = 45,
                              kJunseiChuuren = 46, kKokushi = 47, kKokushi13 = 48, kDaisuushii = 49,
                              kShousuushii = 50, kSuukantsu = 51, kDora = 52, kUra = 53, kAka = 54;
}  // namespace yaku

struct YakuHan {
  std::uint8_t id;
  std::uint8_t han;
  bool operator==(const YakuHan&) const = default;
};

enum class FuName : std::uint8_t {
  kBase,
  kChiitoitsu,
  kMenzenRon,
  kTsumo,
  kOpenPinfu,  // the 2 an open hand without other fu gets to reach 30
  kPair,
  kWait,
  kMinkou,
  kAnkou,
  kMinkan,
  kAnkan,
};
const char* FuNameText(FuName name);

struct FuPart {
  FuName name;
  std::uint8_t fu;
  std::int8_t kind;  // the set's or pair's kind, -1 for none
};

enum class Limit : std::uint8_t { kNone, kMangan, kHaneman, kBaiman, kSanbaiman, kYakuman };

struct AgariResult {
  bool agari = false;  // the tiles make a complete hand
  // In the service's order; ura dora is listed with 0 han after riichi.
  FixedList<YakuHan, 24> yaku;
  FixedList<std::uint8_t, 8> yakuman;  // ascending
  int fu = 0;   // rounded
  int han = 0;  // 13 per yakuman
  int points = 0;  // the winner's points before honba and sticks
  Limit limit = Limit::kNone;
  std::array<int, 4> sc{};  // every seat's change, honba, sticks and pao included
  FixedList<FuPart, 10> fuParts;  // the fu before rounding
};

// A hand whose tiles are no complete hand gives agari = false; a complete
// hand without yaku gives agari = true, han 0 and no payments. The hand must
// be one a game can hold (distinct ids, decodable melds, machi among hai).
AgariResult CalcAgari(const AgariHand& hand);

}  // namespace balvek::hand

namespace balvek::hand {

// What each wait of a 3n+1 hand pays. `hand` holds the hand without a winning
// tile; its situation's riichi and double riichi count, the rest not.
struct MachiValue {
  std::uint8_t kind;
  AgariResult ron;    // claimed from the next seat
  AgariResult tsumo;  // drawn
};
using MachiValues = FixedList<MachiValue, 13>;
// Returns the shanten number of the closed tiles; the waits, ascending, only
// for a ready hand, and not a kind the hand holds all four of.
int CalcMachiValues(const AgariHand& hand, MachiValues& out);

}  // namespace balvek::hand
