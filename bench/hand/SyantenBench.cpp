// Shanten numbers of 100,000 random hands drawn from a shuffled wall (fixed
// seed); one evaluation per iteration. The search the calculator replaced and
// the plain search of the tests, run in the same process, are the baselines.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Cycle.h"
#include "hand/HandTestUtil.h"
#include "hand/ReferenceSyanten.h"
#include "hand/SearchSyanten.h"
#include "hand/Syanten.h"

namespace {

using balvek::hand::CountVector;
using balvek::hand::Slots;

constexpr int kHands = 100000;

// Builds each tile count's list on its first call, which comes before the benchmark's timed loop,
// and then returns the same list. The array has 15 slots, so `tiles` must be 0 to 14. The seed
// differs per count, so the 13- and 14-tile lists are drawn independently.
const std::vector<CountVector>& Hands(int tiles) {
  static std::vector<CountVector> hands[15];
  std::vector<CountVector>& list = hands[tiles];
  if (list.empty()) {
    std::mt19937 rng(20240601 + tiles);
    for (int i = 0; i < kHands; ++i) list.push_back(balvek::testing::RandomHand(rng, tiles));
  }
  return list;
}

// Uses the same seed per tile count as Hands, but each hand is the first `tiles` tiles of a
// freshly shuffled wall, kept in slot form.
const std::vector<Slots>& SlotHands(int tiles) {
  static std::vector<Slots> hands[15];
  std::vector<Slots>& list = hands[tiles];
  if (list.empty()) {
    std::mt19937 rng(20240601 + tiles);
    for (int i = 0; i < kHands; ++i) {
      const auto wall = balvek::testing::ShuffledWall(rng);
      Slots slots;
      // Slots past the drawn tiles hold kNoTile, so a 13-tile hand leaves its last slot empty.
      slots.fill(balvek::hand::kNoTile);
      std::copy_n(wall.begin(), tiles, slots.begin());
      list.push_back(slots);
    }
  }
  return list;
}


void CountForm(benchmark::State& state) {
  // state.range(0) is the Arg given at registration (14 or 13), which picks the list.
  balvek::bench::Cycle(state, Hands(static_cast<int>(state.range(0))),
        [](const CountVector& hand) { return balvek::hand::CalcSyanten(hand); });
}

void SlotForm(benchmark::State& state) {
  balvek::bench::Cycle(state, SlotHands(static_cast<int>(state.range(0))),
        [](const Slots& hand) { return balvek::hand::CalcSyanten(hand); });
}

// The same count-form hands as CountForm, so the times of the two searches compare directly with
// the calculator's.
void FormerSearch(benchmark::State& state) {
  balvek::bench::Cycle(state, Hands(static_cast<int>(state.range(0))),
        [](const CountVector& hand) { return balvek::testing::SearchSyanten(hand, false); });
}

void PlainSearch(benchmark::State& state) {
  balvek::bench::Cycle(state, Hands(static_cast<int>(state.range(0))),
        [](const CountVector& hand) { return balvek::testing::ReferenceSyanten::Calc(hand, false); });
}

// Waits of ready 13-tile hands: a complete hand less one tile.
void Machi(benchmark::State& state) {
  // Built on the first run of Machi, outside its timing, with its own fixed seed.
  static std::vector<CountVector> ready = [] {
    std::mt19937 rng(5);
    std::vector<CountVector> list;
    while (list.size() < 10000) {
      CountVector hand = balvek::testing::RandomCompleteHand(rng, 4);
      const auto kinds = balvek::testing::KindsOf(hand);
      // The tile removed is of a kind the hand holds, so no count drops below zero.
      --hand[kinds[rng() % kinds.size()]];
      list.push_back(hand);
    }
    return list;
  }();
  balvek::bench::Cycle(state, ready, [](const CountVector& hand) { return balvek::hand::CalcMachi(hand); });
}

// Each Arg registers a separate run, so every form is timed on both the 14- and the 13-tile lists.
BENCHMARK(CountForm)->Arg(14)->Arg(13);
BENCHMARK(SlotForm)->Arg(14)->Arg(13);
BENCHMARK(FormerSearch)->Arg(14)->Arg(13);
BENCHMARK(PlainSearch)->Arg(14)->Arg(13);
BENCHMARK(Machi);

}  // namespace

BENCHMARK_MAIN();
