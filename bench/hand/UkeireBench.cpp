// The acceptance helper over 10,000 random 14-tile hands from a shuffled
// wall (fixed seed), the hand's own tiles and twenty more seen: every
// candidate (CalcUkeire) and the best ones with a random discard
// (CalcUkeireBest), one hand per iteration. The baseline, run in the same
// process, is the former search's shanten number of the same hands, which
// shares no code with the calculator. A fixed number of iterations lets
// callgrind count the instructions of one call.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "Cycle.h"
#include "hand/HandTestUtil.h"
#include "hand/SearchSyanten.h"
#include "hand/Ukeire.h"

namespace {

using balvek::hand::CountVector;
using balvek::hand::kKinds;
using balvek::hand::UkeireEntry;

struct Decision {
  CountVector hand, seen;
  int chosen;
};

const std::vector<Decision>& Decisions() {
  static const std::vector<Decision> decisions = [] {
    std::mt19937 rng(20240611);
    std::vector<Decision> list;
    for (int i = 0; i < 10000; ++i) {
      Decision d{balvek::testing::RandomHand(rng, 14), {}, 0};
      d.seen = d.hand;
      for (int j = 0; j < 20; ++j) {
        const int k = static_cast<int>(rng() % kKinds);
        if (d.seen[k] < 4) ++d.seen[k];
      }
      const auto kinds = balvek::testing::KindsOf(d.hand);
      d.chosen = kinds[rng() % kinds.size()];
      list.push_back(d);
    }
    return list;
  }();
  return decisions;
}


void CalcUkeire(benchmark::State& state) {
  std::array<UkeireEntry, kKinds> out;
  balvek::bench::Cycle(state, Decisions(), [&](const Decision& d) { return balvek::hand::CalcUkeire(d.hand, d.seen, out); });
}

void CalcUkeireBest(benchmark::State& state) {
  std::array<UkeireEntry, kKinds> out;
  balvek::bench::Cycle(state, Decisions(), [&](const Decision& d) { return balvek::hand::CalcUkeireBest(d.hand, d.seen, d.chosen, out); });
}

void FormerSearch(benchmark::State& state) {
  balvek::bench::Cycle(state, Decisions(), [](const Decision& d) { return balvek::testing::SearchSyanten(d.hand, false); });
}

BENCHMARK(CalcUkeire)->Iterations(20000);
BENCHMARK(CalcUkeireBest)->Iterations(20000);
BENCHMARK(FormerSearch)->Iterations(200000);

}  // namespace

BENCHMARK_MAIN();
