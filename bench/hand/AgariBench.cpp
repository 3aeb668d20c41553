// Scoring wins of real shape: four sets and a pair drawn from the wall, about
// a third of the sets called, the winning tile any closed tile, claimed or
// drawn, riichi on half of the closed hands. One win per iteration. The
// baseline, run in the same process, is the shanten number of the same
// closed hands.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "Cycle.h"
#include "hand/AgariBuilder.h"
#include "hand/AgariScore.h"
#include "hand/Syanten.h"

namespace {

using balvek::hand::AgariHand;
using balvek::hand::CountVector;
using balvek::testing::TilePool;

AgariHand RandomWin(std::mt19937& rng) {
  for (;;) {
    AgariHand h;
    TilePool pool;
    std::array<int, balvek::hand::kKinds> count{};
    bool ok = true;
    const auto take = [&](int kind) {
      ok = ok && ++count[kind] <= 4;
      return ok ? pool.Take(kind) : std::uint8_t{0};
    };
    for (int s = 0; s < 4 && ok; ++s) {
      const int k = static_cast<int>(rng() % balvek::hand::kKinds);
      const bool sequence = k < balvek::hand::kNumberKinds && k % 9 <= 6 && rng() % 2;
      const bool called = rng() % 3 == 0;
      std::array<std::uint8_t, 3> ids;
      for (int i = 0; i < 3; ++i) ids[i] = take(sequence ? k + i : k);
      if (!ok) break;
      if (called && sequence)
        h.naki.push_back(balvek::testing::ChiCode(k, ids[0] % 4, ids[1] % 4, ids[2] % 4, 0, 3));
      else if (called)
        h.naki.push_back(balvek::testing::PonCode(k, 6 - ids[0] % 4 - ids[1] % 4 - ids[2] % 4, 0, 1));  // the copy left out
      else
        for (std::uint8_t id : ids) h.hai.push_back(id);
    }
    const int pair = static_cast<int>(rng() % balvek::hand::kKinds);
    h.hai.push_back(take(pair));
    h.hai.push_back(take(pair));
    if (!ok) continue;
    h.machi = h.hai[rng() % h.hai.size()];
    h.who = static_cast<int>(rng() % 4);
    h.oya = static_cast<int>(rng() % 4);
    h.bakaze = static_cast<int>(rng() % 2);
    h.from = rng() % 5 < 2 ? h.who : (h.who + 1 + static_cast<int>(rng() % 3)) % 4;
    h.dora.push_back(static_cast<std::uint8_t>(rng() % balvek::hand::kTileIds));
    h.situation.riichi = h.naki.empty() && rng() % 2;
    if (h.situation.riichi) h.ura.push_back(static_cast<std::uint8_t>(rng() % balvek::hand::kTileIds));
    return h;
  }
}

const std::vector<AgariHand>& Wins() {
  static const std::vector<AgariHand> wins = [] {
    std::mt19937 rng(23);
    std::vector<AgariHand> list;
    for (int i = 0; i < 10000; ++i) list.push_back(RandomWin(rng));
    return list;
  }();
  return wins;
}


void CalcAgari(benchmark::State& state) {
  balvek::bench::Cycle(state, Wins(), [](const AgariHand& h) { return balvek::hand::CalcAgari(h).points; });
}

void SyantenOfTheSameHands(benchmark::State& state) {
  balvek::bench::Cycle(state, Wins(), [](const AgariHand& h) {
    CountVector counts{};
    for (std::uint8_t id : h.hai) ++counts[id / 4];
    return balvek::hand::CalcSyanten(counts);
  });
}

BENCHMARK(CalcAgari);
BENCHMARK(SyantenOfTheSameHands);

}  // namespace

BENCHMARK_MAIN();
