#pragma once
// One evaluation per benchmark iteration, cycling through a list of inputs.
#include <benchmark/benchmark.h>

#include <vector>

namespace balvek::bench {

template <class Input, class Evaluate>
void Cycle(benchmark::State& state, const std::vector<Input>& inputs, Evaluate evaluate) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate(inputs[i]));
    if (++i == inputs.size()) i = 0;
  }
}

}  // namespace balvek::bench
