// CalcUkeire against the definition evaluated plainly: every kind discarded,
// every kind added, one shanten calculation each.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "hand/HandTestUtil.h"
#include "hand/Syanten.h"
#include "hand/Ukeire.h"

namespace balvek {
namespace {

using hand::CountVector;
using hand::kKinds;
using hand::UkeireEntry;

std::vector<UkeireEntry> Plain(const CountVector& hand, const CountVector& seen) {
  std::vector<UkeireEntry> out;
  for (int k = 0; k < kKinds; ++k) {
    if (hand[k] == 0) continue;
    CountVector rest = hand;
    --rest[k];
    const int s = hand::CalcSyanten(std::span<const std::uint8_t, kKinds>(rest));
    int a = 0;
    for (int t = 0; t < kKinds; ++t) {
      CountVector more = rest;
      ++more[t];
      if (hand::CalcSyanten(std::span<const std::uint8_t, kKinds>(more)) < s) a += std::max(0, 4 - seen[t]);
    }
    out.push_back({static_cast<std::uint8_t>(k), s, a});
  }
  return out;
}

void ExpectSame(const CountVector& hand, const CountVector& seen) {
  std::array<UkeireEntry, kKinds> got;
  const std::size_t n = hand::CalcUkeire(hand, seen, got);
  const std::vector<UkeireEntry> want = Plain(hand, seen);
  ASSERT_EQ(n, want.size()) << ::testing::PrintToString(hand);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].syanten, want[i].syanten) << "kind " << int(want[i].kind) << " of " << ::testing::PrintToString(hand);
    EXPECT_EQ(got[i].acceptance, want[i].acceptance)
        << "kind " << int(want[i].kind) << " of " << ::testing::PrintToString(hand);
  }
  // The best candidates and the one discarded, for each kind discarded (and
  // one not held): the same entries as the whole answer gives them.
  int lowest = 99;
  for (const UkeireEntry& e : want) lowest = std::min(lowest, e.syanten);
  for (int chosen = 0; chosen < kKinds; ++chosen) {
    if (hand[chosen] == 0 && chosen != 33 - (hand[33] != 0)) continue;
    std::vector<UkeireEntry> best;
    for (const UkeireEntry& e : want)
      if (e.syanten == lowest || e.kind == chosen) best.push_back(e);
    const std::size_t m = hand::CalcUkeireBest(hand, seen, chosen, got);
    ASSERT_EQ(m, best.size()) << "discarding " << chosen << " of " << ::testing::PrintToString(hand);
    for (std::size_t i = 0; i < m; ++i) {
      EXPECT_EQ(got[i].kind, best[i].kind);
      EXPECT_EQ(got[i].syanten, best[i].syanten);
      EXPECT_EQ(got[i].acceptance, best[i].acceptance)
          << "kind " << int(best[i].kind) << ", discarding " << chosen << " of " << ::testing::PrintToString(hand);
    }
  }
}

// The hand's own tiles are seen; a few more of random kinds besides, and in
// some hands the kinds 2m to 8m are all seen, as in a three-player game.
CountVector SeenWith(std::mt19937& rng, const CountVector& hand, bool three) {
  CountVector seen = hand;
  std::uniform_int_distribution<int> kind(0, kKinds - 1);
  for (int i = 0; i < 20; ++i) {
    const int k = kind(rng);
    if (seen[k] < 4) ++seen[k];
  }
  if (three)
    for (int k = 1; k <= 7; ++k) seen[k] = 4;
  return seen;
}

TEST(UkeireTest, EqualsTheDefinitionOverRandomAndCrowdedHands) {
  std::mt19937 rng(1717);
  for (int round = 0; round < 3000; ++round) {
    const int n = 14 - 3 * (round % 5);  // 14, 11, 8, 5, 2 tiles: after 0 to 4 calls
    const CountVector hand = round % 3 ? testing::RandomHand(rng, n) : testing::CrowdedHand(rng, n);
    ExpectSame(hand, SeenWith(rng, hand, round % 7 == 0));
    if (HasFailure()) return;
  }
}

// SyantenSwap::Less and Swap against CalcSyanten of the hand with one tile
// taken and one added, every pair of kinds, hands of every size up to 14
// tiles (a fifth copy leaves the domain) and hands no game holds; and kinds
// of one Key give one result.
TEST(UkeireTest, SwapEqualsTheCalculatorWithTheTilesChanged) {
  std::mt19937 rng(2024);
  const auto plain = [](CountVector counts) { return hand::CalcSyanten(std::span<const std::uint8_t, kKinds>(counts)); };
  for (int round = 0; round < 3000; ++round) {
    const int n = 1 + round % 14;
    CountVector hand = round % 2 ? testing::RandomHand(rng, n) : testing::CrowdedHand(rng, n);
    if (round % 97 == 0) hand[round % kKinds] = 5;
    const hand::SyantenSwap swap(hand);
    for (int k = 0; k < kKinds; ++k) {
      if (hand[k] == 0) continue;
      CountVector less = hand;
      --less[k];
      ASSERT_EQ(swap.Less(k), plain(less)) << "kind " << k << " taken from " << ::testing::PrintToString(hand);
      for (int t = 0; t < kKinds; ++t) {
        CountVector changed = less;
        ++changed[t];
        ASSERT_EQ(swap.Swap(k, t), plain(changed))
            << "kind " << k << " taken, " << t << " added to " << ::testing::PrintToString(hand);
        // Kinds of one key swap alike.
        for (int u = 0; u < t; ++u) {
          if (u == k || t == k || swap.Key(k, u) != swap.Key(k, t)) continue;
          ASSERT_EQ(swap.Swap(k, u), swap.Swap(k, t))
              << "kinds " << u << " and " << t << " of one key, " << k << " taken from " << ::testing::PrintToString(hand);
        }
      }
      // Kinds taken of one LessKey swap alike with any kinds added of one Key.
      for (int j = 0; j < k; ++j) {
        if (hand[j] == 0 || swap.LessKey(j) != swap.LessKey(k)) continue;
        ASSERT_EQ(swap.Less(j), swap.Less(k)) << "kinds " << j << " and " << k << " of " << ::testing::PrintToString(hand);
        for (int t = 0; t < kKinds; ++t)
          for (int u = 0; u < kKinds; ++u) {
            if (t == k || u == j || swap.Key(k, t) != swap.Key(j, u)) continue;
            ASSERT_EQ(swap.Swap(k, t), swap.Swap(j, u)) << "kinds " << k << " less, " << t << " more and " << j
                                                         << " less, " << u << " more of " << ::testing::PrintToString(hand);
          }
      }
    }
  }
}

TEST(UkeireTest, SevenPairsLoneHonorsAndQuads) {
  // Kind lists: seven pairs one away, lone honors and terminals everywhere,
  // and a quad with lone tiles (the quad rule), with nothing else seen.
  const std::vector<std::vector<int>> hands = {
      {0, 0, 3, 3, 10, 10, 12, 12, 20, 20, 27, 27, 33, 31},
      {0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33, 4},
      {0, 0, 0, 0, 12, 13, 14, 15, 16, 17, 24, 25, 26, 30},
      {27, 27, 27, 27, 12, 13, 14, 15, 16, 17, 24, 25, 26, 2},
      {4, 4, 4, 4, 31},
  };
  for (const auto& kinds : hands) {
    CountVector hand{};
    for (int k : kinds) ++hand[k];
    ExpectSame(hand, hand);
  }
}

}  // namespace
}  // namespace balvek
