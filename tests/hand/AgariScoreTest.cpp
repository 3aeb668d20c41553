/*
 * Checks hand scoring from start to finish. Each table row writes a hand as text, MakeAgari turns
 * it into tile ids, and Seated adds the seats, game type and dora indicators. CalcAgari then runs,
 * and its yaku list, yakuman ids, fu, han, points, limit and per-seat score changes are compared
 * with the row. A second table covers payments with honba, riichi sticks, a responsible seat and
 * three-player games. Further tests check hands that do not complete, and the waits that
 * CalcMachiValues finds for a ready hand.
 */
#include "hand/AgariScore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hand/AgariBuilder.h"

namespace balvek::hand {
namespace {

using testing::MakeAgari;
using testing::SetIndicators;
using YakuPairs = std::vector<std::pair<int, int>>;

// One scoring row. who == from means a drawn win; otherwise from is the seat that gave up the
// tile. yaku holds id and han pairs in the order CalcAgari lists them.
struct Case {
  const char* what;
  const char* closed;
  std::vector<std::string> calls;
  const char* machi;
  int who, from, oya;
  const char* flags;  // riichi double ippatsu haitei houtei rinshan chankan first
  YakuPairs yaku;
  std::vector<int> yakuman;
  // points is the total the winner is paid before honba and sticks, so a win without yaku gives 0
  // here.
  int fu, han, points;
  Limit limit;
  const char* dora = "";
  const char* ura = "";
  int type = 0;
};

// Each word is found by substring match, so order does not matter and unknown words are ignored.
// "double" sets only doubleRiichi, not riichi.
AgariSituation Flags(std::string_view flags) {
  AgariSituation s;
  const auto has = [&](std::string_view name) { return flags.find(name) != std::string_view::npos; };
  s.riichi = has("riichi");
  s.doubleRiichi = has("double");
  s.ippatsu = has("ippatsu");
  s.haitei = has("haitei");
  s.houtei = has("houtei");
  s.rinshan = has("rinshan");
  s.chankan = has("chankan");
  s.firstDraw = has("first");
  return s;
}

// A row's hand with its seats, game type and dora indicators.
AgariHand Seated(const char* closed, const std::vector<std::string>& calls, const char* machi, int who, int from,
                 int oya, int type, const char* dora) {
  // Tiles come from MakeAgari's pool. Seated sets no ura indicators, so only the yaku test adds
  // them.
  AgariHand hand = MakeAgari(closed, calls, machi);
  hand.who = who;
  hand.from = from;
  hand.oya = oya;
  hand.type = type;
  SetIndicators(hand.dora, dora);
  return hand;
}

// Keeps the result's order, so a row must list yaku in the same order CalcAgari does.
YakuPairs PairsOf(const AgariResult& r) {
  YakuPairs pairs;
  for (const YakuHan& y : r.yaku) pairs.emplace_back(y.id, y.han);
  return pairs;
}

// Seat 1 (south) in an east round, seat 0 the dealer, unless a row says
// otherwise; a claimed tile comes from the dealer.
const Case kCases[] = {
    {"pinfu tsumo: 20 fu, no tsumo fu", "234m567p345678s22s", {}, "4m", 1, 1, 0, "",
     {{0, 1}, {7, 1}, {8, 1}}, {}, 20, 3, 2700, Limit::kNone},
    {"pinfu ron: 30 fu", "234m567p345678s22s", {}, "4m", 1, 0, 0, "", {{7, 1}, {8, 1}}, {}, 30, 2, 2000, Limit::kNone},
    {"kanchan, closed ron; riichi lists ura of 0 han", "123m456p789s567s22p", {}, "6s", 1, 0, 0, "riichi",
     {{1, 1}, {53, 0}}, {}, 40, 1, 1300, Limit::kNone},
    {"iipeikou with a two-sided wait", "112233m456p678s55p", {}, "1m", 1, 0, 0, "", {{7, 1}, {9, 1}}, {}, 30, 2, 2000,
     Limit::kNone},
    {"ryanpeikou beats seven pairs", "223344m556677p88s", {}, "8s", 1, 0, 0, "", {{32, 3}, {8, 1}}, {}, 40, 4, 8000,
     Limit::kMangan},
    {"seven pairs: 25 fu", "1199m2277p3355s66z", {}, "6z", 1, 0, 0, "", {{22, 2}}, {}, 25, 2, 1600, Limit::kNone},
    {"seven pairs of terminals and honors", "1199m1199p11s1177z", {}, "7z", 1, 0, 0, "", {{22, 2}, {31, 2}}, {}, 25, 4,
     6400, Limit::kNone},
    {"toitoi, sanankou, haku; closed triplets of terminals", "111m999p222s33z", {"pon 5z"}, "3z", 1, 0, 0, "",
     {{29, 2}, {28, 2}, {18, 1}}, {}, 50, 5, 8000, Limit::kMangan},
    {"shousangen: the closed dragon set before the call; chanta", "555z123m789m66z", {"pon 7z"}, "9m", 1, 0, 0, "",
     {{30, 2}, {18, 1}, {20, 1}, {23, 1}, {34, 2}}, {}, 40, 7, 12000, Limit::kHaneman},
    {"ittsu with pinfu", "123456789m234p55s", {}, "9m", 1, 0, 0, "", {{7, 1}, {24, 2}}, {}, 30, 3, 3900, Limit::kNone},
    {"open sanshoku, penchan: 22 fu makes 30", "123m123s789s44m", {"chi 123p"}, "3s", 1, 0, 0, "", {{25, 1}}, {}, 30, 1,
     1000, Limit::kNone},
    {"junchan closed", "123m789m123p789s99s", {}, "7s", 1, 0, 0, "", {{33, 3}}, {}, 40, 3, 5200, Limit::kNone},
    {"open chanta after its yakuhai", "123m789p11s999s", {"pon 5z"}, "1s", 1, 0, 0, "", {{18, 1}, {23, 1}}, {}, 40, 2,
     2600, Limit::kNone},
    {"closed chinitsu", "123345567789m22m", {}, "2m", 1, 0, 0, "", {{35, 6}}, {}, 40, 6, 12000, Limit::kHaneman},
    {"a triplet completed by ron is open; round wind pair", "123p345p789p666z11z", {}, "6z", 1, 0, 0, "",
     {{19, 1}, {34, 3}}, {}, 40, 4, 8000, Limit::kMangan},
    {"sanshoku doukou, sanankou, toitoi, open tanyao", "222m222s555p77p", {"pon 2p"}, "7p", 1, 0, 0, "",
     {{26, 2}, {29, 2}, {28, 2}, {8, 1}}, {}, 40, 7, 12000, Limit::kHaneman},
    {"sankantsu, quads' fu", "567s88m", {"minkan 2m", "ankan 3p", "chakan 4s"}, "8m", 1, 1, 0, "",
     {{27, 2}, {8, 1}}, {}, 60, 3, 7900, Limit::kNone},
    {"double wind pair: 4 fu", "111m567p345s789s11z", {}, "9s", 0, 1, 0, "riichi", {{1, 1}, {53, 0}}, {}, 50, 1, 2400,
     Limit::kNone},
    {"double riichi, ippatsu, haitei", "234m567p345678s22s", {}, "4m", 1, 1, 0, "double ippatsu haitei",
     {{21, 2}, {2, 1}, {5, 1}, {0, 1}, {7, 1}, {8, 1}, {53, 0}}, {}, 20, 7, 12000, Limit::kHaneman},
    {"houtei, chankan and rinshan are their own yaku", "123m456p789s567s22p", {}, "6s", 1, 0, 0, "houtei",
     {{6, 1}}, {}, 40, 1, 1300, Limit::kNone},
    {"rinshan tsumo pays tsumo fu", "567s88m", {"minkan 2m", "pon 3p", "chi 456p"}, "8m", 1, 1, 0, "rinshan",
     {{4, 1}, {8, 1}}, {}, 40, 2, 2700, Limit::kNone},
    {"dora and a red five", "234m067p345678s22s", {}, "4m", 1, 1, 0, "", {{0, 1}, {7, 1}, {8, 1}, {52, 1}, {54, 1}},
     {}, 20, 5, 8000, Limit::kMangan, "1m"},
    {"ura dora after riichi", "234m567p345678s22s", {}, "4m", 1, 0, 0, "riichi", {{1, 1}, {7, 1}, {8, 1}, {53, 2}},
     {}, 30, 5, 8000, Limit::kMangan, "", "1s"},
    {"dora indicators wrap: 9 -> 1, north -> east, chun -> haku", "111m567p345678s55z", {}, "3s", 1, 0, 0, "riichi",
     {{1, 1}, {52, 5}, {53, 0}}, {}, 40, 6, 12000, Limit::kHaneman, "9m4z7z"},
    {"13 han without yakuman is a yakuman; the pinfu reading", "223344m667788m55m", {}, "5m", 1, 1, 0, "riichi",
     {{1, 1}, {0, 1}, {7, 1}, {32, 3}, {8, 1}, {35, 6}, {52, 2}, {53, 0}}, {}, 20, 15, 32000, Limit::kYakuman, "4m"},
    {"baiman", "123345567789m22m", {}, "2m", 1, 0, 0, "riichi ippatsu", {{1, 1}, {2, 1}, {35, 6}, {53, 0}}, {}, 40, 8,
     16000, Limit::kBaiman},
    {"sanbaiman", "123345567789m22m", {}, "2m", 1, 0, 0, "riichi ippatsu",
     {{1, 1}, {2, 1}, {35, 6}, {52, 3}, {53, 0}}, {}, 40, 11, 24000, Limit::kSanbaiman, "1m", "1z"},
    {"open tanyao", "234m567p22s", {"chi 345s", "pon 6s"}, "4m", 1, 0, 0, "", {{8, 1}}, {}, 30, 1, 1000,
     Limit::kNone},
    {"no open tanyao under type bit 0x04", "234m567p22s", {"chi 345s", "pon 6s"}, "4m", 1, 0, 0, "", {}, {}, 30, 0, 0,
     Limit::kNone, "", "", kTypeNoKuitan},
    {"no red five under type bit 0x02", "234m067p345678s22s", {}, "4m", 1, 1, 0, "", {{0, 1}, {7, 1}, {8, 1}}, {}, 20,
     3, 2700, Limit::kNone, "", "", kTypeNoAka},
    {"a complete hand without yaku", "234m123p567s55z", {"chi 789p"}, "4m", 1, 0, 0, "", {}, {}, 30, 0, 0,
     Limit::kNone},

    {"thirteen orphans: fu 0", "119m19p19s1234567z", {}, "9m", 1, 0, 0, "", {}, {47}, 0, 13, 32000, Limit::kYakuman},
    {"thirteen orphans on all thirteen", "119m19p19s1234567z", {}, "1m", 1, 0, 0, "", {}, {48}, 0, 13, 32000,
     Limit::kYakuman},
    {"suuankou drawn keeps its fu", "111m333p555s777z99p", {}, "5s", 1, 1, 0, "", {}, {40}, 50, 13, 32000,
     Limit::kYakuman},
    {"the same on a claimed tile is sanankou", "111m333p555s777z99p", {}, "5s", 1, 0, 0, "",
     {{29, 2}, {28, 2}, {20, 1}}, {}, 60, 5, 8000, Limit::kMangan},
    {"suuankou on a single wait", "111m333p555s777z99p", {}, "9p", 1, 0, 0, "", {}, {41}, 60, 13, 32000,
     Limit::kYakuman},
    {"daisangen and tsuuiisou", "555z666z777z22z", {"pon 1z"}, "2z", 1, 0, 0, "", {}, {39, 42}, 60, 26, 64000,
     Limit::kYakuman},
    {"chuuren", "11122345678999m", {}, "5m", 1, 0, 0, "", {}, {45}, 50, 13, 32000, Limit::kYakuman},
    {"junsei chuuren", "11123455678999m", {}, "5m", 1, 0, 0, "", {}, {46}, 50, 13, 32000, Limit::kYakuman},
    {"ryuuiisou", "223344s666s888s66z", {}, "6z", 1, 0, 0, "", {}, {43}, 50, 13, 32000, Limit::kYakuman},
    {"chinroutou", "111m999m111p11s", {"pon 9s"}, "1s", 1, 0, 0, "", {}, {44}, 50, 13, 32000, Limit::kYakuman},
    {"daisuushii", "222z333z444z55m", {"pon 1z"}, "5m", 1, 0, 0, "", {}, {49}, 50, 13, 32000, Limit::kYakuman},
    {"shousuushii", "222z333z44z567m", {"pon 1z"}, "7m", 1, 0, 0, "", {}, {50}, 40, 13, 32000, Limit::kYakuman},
    {"suukantsu", "55m", {"ankan 1m", "minkan 2p", "chakan 3s", "ankan 4z"}, "5m", 1, 1, 0, "", {}, {51}, 110, 13,
     32000, Limit::kYakuman},
    {"heavenly hand", "234m567p345678s22s", {}, "4m", 0, 0, 0, "first", {}, {37}, 20, 13, 48000, Limit::kYakuman},
    {"earthly hand", "234m567p345678s22s", {}, "4m", 1, 1, 0, "first", {}, {38}, 20, 13, 32000, Limit::kYakuman},
};

// Every row must count as agari, even "a complete hand without yaku", which expects 0 han and 0
// points. A complete shape alone makes agari.
TEST(AgariScoreTest, YakuFuAndLimitsOfEachHand) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    AgariHand hand = Seated(c.closed, c.calls, c.machi, c.who, c.from, c.oya, c.type, c.dora);
    hand.situation = Flags(c.flags);
    // Ura indicators use the fourth copy of each kind, like dora, so they never take a tile the
    // hand holds.
    SetIndicators(hand.ura, c.ura);
    const AgariResult r = CalcAgari(hand);
    EXPECT_TRUE(r.agari);
    EXPECT_EQ(PairsOf(r), c.yaku);
    // Copied into a vector so it compares directly with the row's list of ids.
    EXPECT_EQ(std::vector<int>(r.yakuman.begin(), r.yakuman.end()), c.yakuman);
    EXPECT_EQ(r.fu, c.fu);
    EXPECT_EQ(r.han, c.han);
    EXPECT_EQ(r.points, c.points);
    EXPECT_EQ(r.limit, c.limit);
  }
}

// pao is the responsible seat, -1 for none. sc is each seat's change, in seat order, with four
// entries even in three-player games.
struct PayCase {
  const char* what;
  const char* closed;
  std::vector<std::string> calls;
  const char* machi;
  int who, from, oya, type, honba, kyotaku, pao;
  int points;
  std::array<int, 4> sc;
  const char* dora = "";
};

constexpr int kSanma = kTypeSanma;

// A pinfu tanyao hand of 2000 on a claim and 20 fu 3 han drawn; a daisangen.
const PayCase kPayCases[] = {
    {"ron with honba and sticks", "234m567p345678s22s", {}, "4m", 1, 2, 0, 0, 2, 1, -1, 2000, {0, 3600, -2600, 0}},
    {"dealer tsumo: twice the base from each, 100 a honba", "234m567p345678s22s", {}, "4m", 0, 0, 0, 0, 1, 0, -1,
     3900, {4200, -1400, -1400, -1400}},
    {"tsumo: the dealer pays twice", "234m567p345678s22s", {}, "4m", 1, 1, 0, 0, 0, 0, -1, 2700,
     {-1300, 2700, -700, -700}},
    {"three players: no share of a fourth seat", "567p234p345678s22s", {}, "4p", 1, 1, 0, kSanma, 0, 0, -1, 2000,
     {-1300, 2000, -700, 0}},
    {"three players: 200 a honba on a ron", "567p234p345678s22s", {}, "4p", 1, 2, 0, kSanma, 1, 0, -1, 2000,
     {0, 2200, -2200, 0}},
    {"three players: North extracted is dora, the 1 of characters indicates the 9", "567p234p345678s99m", {"nuki"},
     "4p", 1, 1, 0, kSanma, 0, 0, -1, 6000, {-4000, 6000, -2000, 0}, "1m"},
    {"a responsible seat answers for a yakuman only", "234m567p345678s22s", {}, "4m", 1, 2, 0, 0, 0, 0, 3, 2000,
     {0, 2000, -2000, 0}},
    {"a responsible seat pays all of a tsumo", "555z666z234m99p", {"pon 7z"}, "9p", 1, 1, 0, 0, 1, 0, 2, 32000,
     {0, 32300, -32300, 0}},
    {"and half of a ron, with the honba", "555z666z234m99p", {"pon 7z"}, "9p", 1, 3, 0, 0, 1, 0, 2, 32000,
     {0, 32300, -16300, -16000}},
};

// Worked row: seat 1 takes seat 2's tile for 2000 with 2 honba and 1 stick. Seat 2 pays 2000 +
// 2*300 = 2600, and seat 1 gets 2600 + 1000 = 3600. For the drawn 20 fu 3 han row, the base is
// 20*2^5 = 640. The dealer pays 1280, rounded up to 1300, and each other seat pays 700, for 2700.
TEST(AgariScoreTest, PaymentsWithHonbaSticksPaoAndThreePlayers) {
  for (const PayCase& c : kPayCases) {
    SCOPED_TRACE(c.what);
    AgariHand hand = Seated(c.closed, c.calls, c.machi, c.who, c.from, c.oya, c.type, c.dora);
    hand.honba = c.honba;
    hand.kyotaku = c.kyotaku;
    hand.pao = c.pao;
    const AgariResult r = CalcAgari(hand);
    EXPECT_EQ(r.points, c.points);
    // In the last row, the 32000 ron from seat 3 is split with responsible seat 2. Seat 2 pays
    // 16000 plus the 300 honba, and seat 3 pays 16000.
    EXPECT_EQ(r.sc, c.sc);
  }
}

// The three hands: a shape that fails, eleven closed tiles with no calls, and eleven closed tiles
// plus three calls, which is more tiles than a hand can have.
TEST(AgariScoreTest, TilesThatCompleteNoHand) {
  // Wrong shape, and a count that does not add up with the calls.
  for (const auto& [closed, calls] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"234m567p345678s29s", {}}, {"234m567p345s22s", {}}, {"234m567p22s", {"pon 1z", "pon 2z", "pon 3z"}}}) {
    SCOPED_TRACE(closed);
    EXPECT_FALSE(CalcAgari(MakeAgari(closed, calls, "2s")).agari);
  }
}

}  // namespace
}  // namespace balvek::hand

namespace balvek::hand {
namespace {

// Only the kinds are kept, in the order CalcMachiValues lists them.
std::vector<int> WaitKinds(const MachiValues& waits) {
  std::vector<int> kinds;
  for (const MachiValue& w : waits) kinds.push_back(w.kind);
  return kinds;
}

TEST(AgariScoreTest, WaitValues) {
  struct Row {
    const char* what;
    const char* closed;
    std::vector<std::string> calls;
    int syanten;
    std::vector<int> kinds;
  };
  // Kinds follow KindsOfText: 27 and 28 are 1z and 2z, and 3 is 4m. In the second row, 23m would
  // also wait on 1m, but the ankan holds all four copies, so only 4m is left.
  const Row rows[] = {
      {"two pairs: both waits, each a yakuhai", "123m456p789s1122z", {}, 0, {27, 28}},
      {"a kind the hand holds all four of is no wait", "23m456p789s55s", {"ankan 1m"}, 0, {3}},
      {"not ready: six kanchan, no pair", "13579m2468p1357s", {}, 4, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    AgariHand hand = testing::MakeAgari(r.closed, r.calls, "1z");
    hand.who = 1;
    hand.situation.riichi = true;
    hand.situation.ippatsu = true;  // ignored for waits
    MachiValues waits;
    // Returns the syanten; a hand that is not ready (4 here) gets no waits.
    EXPECT_EQ(CalcMachiValues(hand, waits), r.syanten);
    EXPECT_EQ(WaitKinds(waits), r.kinds);
    for (const MachiValue& w : waits) {
      // Claimed from the next seat, drawn from all; riichi, never ippatsu.
      EXPECT_TRUE(w.ron.agari && w.ron.yaku[0].id == yaku::kRiichi && w.ron.sc[2] == -w.ron.points);
      for (const YakuHan& y : w.tsumo.yaku) EXPECT_NE(y.id, yaku::kIppatsu);
      // On a drawn win the winner's change equals the total.
      EXPECT_TRUE(w.tsumo.agari && w.tsumo.sc[1] == w.tsumo.points);
    }
  }
}

}  // namespace
}  // namespace balvek::hand
