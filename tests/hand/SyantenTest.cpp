#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "hand/HandTestUtil.h"
#include "hand/ReferenceSyanten.h"
#include "hand/SearchSyanten.h"
#include "hand/SuitTable.h"
#include "hand/Syanten.h"

namespace balvek::hand {
namespace {

using testing::FromKinds;
using testing::KindsOf;
using testing::SlotsFromKinds;

// Calls visit(counts) for every suit of at most 14 tiles: nine counts 0..4.
template <class Visit>
void ForEverySuit(Visit visit) {
  std::array<int, 9> suit{};
  for (;;) {
    if (std::accumulate(suit.begin(), suit.end(), 0) <= 14) visit(suit);
    int i = 0;
    while (i < 9 && suit[i] == 4) suit[i++] = 0;
    if (i == 9) return;
    ++suit[i];
  }
}

std::vector<int> Waits(const CountVector& counts) {
  const KindList waits = CalcMachi(counts);
  return {waits.begin(), waits.end()};
}

struct HandCase {
  const char* what;
  std::initializer_list<int> kinds;
  int syanten;
  std::vector<int> waits;  // checked for 3n+1 hands
};

TEST(SyantenTest, HandsOfTheRulebook) {
  const std::vector<int> yaochu(kYaochu.begin(), kYaochu.end());
  const HandCase cases[] = {
      {"two pairs of honors wait", {0, 1, 2, 12, 13, 14, 24, 25, 26, 27, 27, 28, 28}, 0, {27, 28}},
      {"thirteen orphans, thirteen waits", {0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33}, 0, yaochu},
      {"thirteen orphans with a pair", {0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 32}, 0, {33}},
      {"seven pairs", {0, 0, 3, 3, 10, 10, 12, 12, 20, 20, 27, 27, 33}, 0, {33}},
      {"nine gates", {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"quad rule: the lone tile is a fourth copy", {0, 0, 0, 0, 12, 13, 14, 15, 16, 17, 24, 25, 26}, 1, {}},
      {"no wait on a kind held four times", {0, 0, 0, 0, 1, 2, 3}, 0, {3}},
      {"honor-quad floor", {27, 27, 27, 27, 12, 13, 14, 15, 16, 17, 24, 25, 26}, 1, {}},
      {"honor quad with 14 tiles", {27, 27, 27, 27, 12, 13, 14, 15, 16, 17, 24, 25, 26, 22}, 0, {}},
      {"two honor quads", {27, 27, 27, 27, 28, 28, 28, 28, 12, 13, 14, 15, 16, 17}, 1, {}},
      {"one tile, four melds fixed", {5}, 0, {5}},
      {"complete pair, four melds fixed", {5, 5}, -1, {}},
      {"side partial, four melds fixed", {0, 1}, 0, {}},
      {"complete normal form", {0, 1, 2, 12, 13, 14, 24, 25, 26, 27, 27, 27, 28, 28}, -1, {}},
      {"complete seven pairs", {0, 0, 3, 3, 10, 10, 12, 12, 20, 20, 27, 27, 33, 33}, -1, {}},
      {"a quad is one pair for seven pairs", {0, 0, 0, 0, 3, 3, 10, 10, 12, 12, 20, 20, 27}, 2, {}},
      {"a lone tile of another kind spares the quad rule", {0, 0, 0, 0, 12, 13, 14, 15, 16, 17, 24, 25, 26, 27}, 0, {}},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CountVector counts = FromKinds(c.kinds);
    EXPECT_EQ(CalcSyanten(counts), c.syanten);
    EXPECT_EQ(CalcSyanten(SlotsFromKinds(c.kinds)), c.syanten);
    if (c.kinds.size() % 3 == 1) {
      EXPECT_EQ(Waits(counts), c.waits);
    }
  }
}

TEST(SyantenTest, CompleteTestIsTheNormalFormOnly) {
  EXPECT_TRUE(IsAgari(FromKinds({0, 1, 2, 12, 13, 14, 24, 25, 26, 27, 27, 27, 28, 28})));
  EXPECT_FALSE(IsAgari(FromKinds({0, 0, 3, 3, 10, 10, 12, 12, 20, 20, 27, 27, 33, 33})));
  EXPECT_FALSE(IsAgari(FromKinds({0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33, 33})));
}

TEST(SyantenTest, WaitsAndCompletenessNeedTheirHandSize) {
  EXPECT_TRUE(CalcMachi(FromKinds({0, 1, 2, 12, 13, 14, 24, 25, 26, 27, 27, 27, 28, 28})).empty());
  EXPECT_TRUE(CalcMachi(FromKinds({0, 1})).empty());
  EXPECT_FALSE(IsAgari(FromKinds({0, 1, 2})));
  EXPECT_FALSE(IsAgari(FromKinds({5})));
}

TEST(SyantenTest, EmptyHandDependsOnTheForm) {
  Slots empty;
  empty.fill(kNoTile);
  EXPECT_EQ(CalcSyanten(empty), -1);
  EXPECT_EQ(CalcSyanten(CountVector{}), 0);
  // Bytes 136..254 are no tiles either.
  Slots junk;
  junk.fill(200);
  EXPECT_EQ(CalcSyanten(junk), -1);
}

TEST(SyantenTest, HandsNoGameCanHoldAnswerEight) {
  Slots sameId;
  sameId.fill(0);
  CountVector five = FromKinds({0, 0, 0, 0, 0, 1, 2});
  CountVector wrapped = FromKinds({3, 4, 5});
  wrapped[27] = 255;  // a count of -1 in its low 8 bits
  CountVector fifteen = FromKinds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  CountVector full{};
  full.fill(4);
  EXPECT_EQ(CalcSyanten(sameId), 8);
  for (const CountVector& c : {five, wrapped, fifteen, full}) {
    SCOPED_TRACE(::testing::PrintToString(KindsOf(c).size()));
    EXPECT_EQ(CalcSyanten(c), 8);
    EXPECT_TRUE(CalcMachi(c).empty());
    EXPECT_FALSE(IsAgari(c));
  }
  // Even a pair added to five copies of a kind is not complete.
  EXPECT_FALSE(IsAgari(FromKinds({0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 4, 4, 4, 9})));
}

// Both forms against the plain search, over random and crowded hands of
// every size; the crowded ones bring quads and long runs.
TEST(SyantenTest, SameNumbersAsThePlainSearch) {
  std::mt19937 rng(20240601);
  for (int round = 0; round < 12000; ++round) {
    for (int n = 1; n <= 14; ++n) {
      const CountVector hand = round % 2 ? testing::RandomHand(rng, n) : testing::CrowdedHand(rng, n);
      const int expected = testing::ReferenceSyanten::Calc(hand, false);
      ASSERT_EQ(CalcSyanten(hand), expected) << ::testing::PrintToString(KindsOf(hand));
      ASSERT_EQ(CalcSyanten(SlotsFromKinds(KindsOf(hand))), expected);
    }
  }
}

// Hands built around kinds held four times, numbers and honors, most of them
// without a pair: the quad rule, the honor-quad floor and what spares them.
TEST(SyantenTest, QuadAndHonorRulesAsThePlainSearch) {
  std::mt19937 rng(41);
  std::uniform_int_distribution<int> kind(0, kKinds - 1), honor(kNumberKinds, kKinds - 1);
  for (int round = 0; round < 60000; ++round) {
    const int n = 4 + round % 11;
    CountVector hand{};
    int placed = 0;
    for (int quads = 1 + round % 3; quads > 0 && placed + 4 <= n; --quads) {
      const int k = round % 4 == 0 ? honor(rng) : kind(rng);
      if (hand[k] == 0) hand[k] = 4, placed += 4;
    }
    // Singles of kinds not yet held keep most hands free of pairs; every
    // third hand takes any tile.
    for (int tries = 0; placed < n && tries < 100; ++tries) {
      const int k = kind(rng);
      if (round % 3 == 0 ? hand[k] < 4 : hand[k] == 0) ++hand[k], ++placed;
    }
    ASSERT_EQ(CalcSyanten(hand), testing::ReferenceSyanten::Calc(hand, false))
        << ::testing::PrintToString(KindsOf(hand));
  }
}

// Every suit of at most 14 tiles, alone or among random tiles of the other
// kinds: the suit tables hold the search's values for every suit and budget.
TEST(SyantenTest, EverySuitAsThePlainSearch) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> kind(0, kKinds - 1);
  int suits = 0, irregular = 0;
  ForEverySuit([&](const std::array<int, 9>& suit) {
    const int tiles = std::accumulate(suit.begin(), suit.end(), 0);
    const int first = 9 * (suits % 3);
    CountVector hand{};
    std::copy(suit.begin(), suit.end(), hand.begin() + first);
    const int target = std::max(tiles, suits % 3 == 0 ? tiles : 12 + suits % 3);
    for (int placed = tiles; placed < target;) {
      const int k = kind(rng);
      if ((k < first || k >= first + 9) && hand[k] < 4) ++hand[k], ++placed;
    }
    ASSERT_EQ(CalcSyanten(hand), testing::ReferenceSyanten::Calc(hand, false))
        << ::testing::PrintToString(KindsOf(hand));
    ++suits;
    unsigned state = 0;
    for (int c : suit) state = SuitStep(state, static_cast<std::uint8_t>(c));
    irregular += !kSuitValues[state].concave;
  });
  EXPECT_EQ(suits, 405350);
  EXPECT_GT(irregular, 1000);  // suits whose scores are combined row by row
}

// Any bytes at all, in both forms, answer as the former search did: 8 for a
// hand no game can hold, -1 for slots without a tile.
TEST(SyantenTest, ArbitraryInputAsTheFormerSearch) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> byte(0, 255), small(0, 6), slots(0, 14);
  for (int round = 0; round < 100000; ++round) {
    CountVector counts{};
    for (int placed = slots(rng); placed > 0; --placed) counts[byte(rng) % kKinds] = static_cast<std::uint8_t>(small(rng));
    if (round % 10 == 0) counts[byte(rng) % kKinds] = static_cast<std::uint8_t>(byte(rng));
    ASSERT_EQ(CalcSyanten(counts), testing::SearchSyanten(counts, false)) << ::testing::PrintToString(counts);

    Slots bytes;
    CountVector held{};
    bool noTile = true;
    for (std::uint8_t& b : bytes) {
      b = static_cast<std::uint8_t>(round % 2 ? byte(rng) : byte(rng) % 140);
      if (b < kTileIds) ++held[b / 4], noTile = false;
    }
    ASSERT_EQ(CalcSyanten(bytes), testing::SearchSyanten(held, noTile)) << ::testing::PrintToString(bytes);
  }
}

TEST(SyantenTest, CompleteTestAgreesWithExhaustiveCutting) {
  std::mt19937 rng(7);
  int complete = 0;
  for (int round = 0; round < 20000; ++round) {
    const int sets = round % 5;
    CountVector hand = round % 2 ? testing::RandomCompleteHand(rng, sets) : testing::CrowdedHand(rng, sets * 3 + 2);
    if (round % 4 == 0) {
      // Swap one tile for another kind: near misses.
      const auto kinds = KindsOf(hand);
      const int k = std::uniform_int_distribution<int>(0, kKinds - 1)(rng);
      if (hand[k] < 4) --hand[kinds[rng() % kinds.size()]], ++hand[k];
    }
    const bool expected = testing::IsNormalComplete(hand);
    complete += expected;
    ASSERT_EQ(IsAgari(hand), expected) << ::testing::PrintToString(KindsOf(hand));
  }
  EXPECT_GT(complete, 5000);  // the sample really holds complete hands
}

// A wait is a kind not held four times whose tile completes the hand (the
// seven pairs and thirteen orphans forms only for 13 tiles).
std::vector<int> CompletingKinds(const CountVector& hand) {
  const int total = std::accumulate(hand.begin(), hand.end(), 0);
  std::vector<int> kinds;
  for (int k = 0; k < kKinds; ++k) {
    if (hand[k] == 4) continue;
    CountVector more = hand;
    ++more[k];
    if (testing::IsNormalComplete(more) ||
        (total == 13 && (testing::IsSevenPairs(more) || testing::IsThirteenOrphans(more))))
      kinds.push_back(k);
  }
  return kinds;
}

TEST(SyantenTest, WaitsAreTheKindsThatComplete) {
  std::mt19937 rng(99);
  int withWaits = 0;
  for (int round = 0; round < 20000; ++round) {
    const int sets = 1 + round % 4;
    CountVector hand = testing::RandomCompleteHand(rng, sets);
    const auto kinds = KindsOf(hand);
    --hand[kinds[rng() % kinds.size()]];
    if (round % 3 == 0) {
      const int k = std::uniform_int_distribution<int>(0, kKinds - 1)(rng);
      if (hand[k] < 4) --hand[KindsOf(hand)[0]], ++hand[k];
    }
    const std::vector<int> expected = CompletingKinds(hand);
    withWaits += !expected.empty();
    ASSERT_EQ(Waits(hand), expected) << ::testing::PrintToString(KindsOf(hand));
  }
  EXPECT_GT(withWaits, 10000);
}

// Every suit alone (with an honor pair when its tiles leave no pair) against
// exhaustive cutting: complete or not, and its waits.
TEST(SyantenTest, EverySuitCompletesAsExhaustiveCutting) {
  int complete = 0, ready = 0;
  ForEverySuit([&](const std::array<int, 9>& suit) {
    CountVector hand{};
    std::copy(suit.begin(), suit.end(), hand.begin() + 9);
    const int tiles = std::accumulate(suit.begin(), suit.end(), 0);
    if (tiles % 3 == 0) hand[27] = 2;
    if (tiles % 3 != 1) {
      const bool expected = testing::IsNormalComplete(hand);
      complete += expected;
      ASSERT_EQ(IsAgari(hand), expected) << ::testing::PrintToString(KindsOf(hand));
    } else {
      const std::vector<int> expected = CompletingKinds(hand);
      ready += !expected.empty();
      ASSERT_EQ(Waits(hand), expected) << ::testing::PrintToString(KindsOf(hand));
    }
  });
  EXPECT_GT(complete, 10000);
  EXPECT_GT(ready, 10000);
}

// Thirteen tiles near seven pairs (six pairs and a single, sometimes a pair
// made a triplet) and near thirteen orphans (every yaochu kind once, or one
// twice and another missing, sometimes one tile of another kind).
TEST(SyantenTest, SevenPairsAndOrphanWaitsOfThirteenTiles) {
  std::mt19937 rng(3);
  for (int round = 0; round < 4000; ++round) {
    std::array<int, kKinds> order;
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    CountVector hand{};
    if (round % 2 == 0) {
      for (int i = 0; i < 6; ++i) hand[order[i]] = 2;
      hand[order[6]] = 1;
      if (round % 8 == 0)
        ++hand[order[0]], --hand[order[6]];
      else
        EXPECT_EQ(CalcSyanten(hand), 0);
    } else {
      std::array<std::uint8_t, 13> yaochu = kYaochu;
      std::shuffle(yaochu.begin(), yaochu.end(), rng);
      for (std::uint8_t k : yaochu) hand[k] = 1;
      if (round % 4 == 1) ++hand[yaochu[0]], --hand[yaochu[1]];
      if (round % 8 == 3) --hand[yaochu[2]], ++hand[order[0] == yaochu[2] ? order[1] : order[0]];
    }
    ASSERT_EQ(Waits(hand), CompletingKinds(hand)) << ::testing::PrintToString(KindsOf(hand));
  }
}

}  // namespace
}  // namespace balvek::hand
