#pragma once
// What one suit can give the shanten number, and the automaton that finds it
// from the suit's nine counts. The tables are made while the client is built
// (gen/SuitTableGen.cpp runs the cut search on every suit of at most 14
// tiles) and compiled in; nothing is read at run time. Internal to the
// calculator.
#include <cstdint>

namespace balvek::hand {

// Blocks (sets and partial sets) a hand counts at most besides its head.
inline constexpr int kBlockBudget = 4;
// A budget no cut can meet: far below any sum of real values.
inline constexpr std::int8_t kNoCut = -32;

// How a path of the search leaves its lone tiles: none, only fourth copies
// of a kind held four times, or some other tile. The quad rule looks at it.
enum LoneClass : std::uint8_t { kNoLone, kQuadLone, kOtherLone, kLoneClasses };

// For a budget of k blocks (k = 0..4), the most a suit's cuts score, a set
// counting 2 and a partial set or a pair 1, with at most k of them counted.
struct SuitValue {
  std::int8_t noHead[kBlockBudget + 1];  // every pair is a partial set
  std::int8_t head[kBlockBudget + 1];    // one pair is the head (kNoCut: no pair)
  // noHead split by the path's lone tiles; noHead is their maximum.
  std::int8_t byLone[kLoneClasses][kBlockBudget + 1];
  // Nearly every suit's rows rise by 2 some times, then by 1, then stay
  // (each step no larger than the one before). Such rows are told by how
  // often they rise by 2 and by 1, and suits side by side then simply add
  // these up. `concave` is false for the few suits whose rows do not.
  std::uint8_t twos, ones;
  std::uint8_t headTwos, headOnes;
  bool concave;
  bool hasHead;
};

// The suit automaton reads a suit's counts from its first kind to its ninth:
// state = kSuitNext[state * 8 + count], from state 0 (a row of five counts
// padded to eight, so that one address computation scales the state and
// adds the count: a step is three instructions). After nine counts the
// state is an index into kSuitValues. Suits of more than 14 tiles end on some
// value that means nothing: the calculator never reads one.
inline constexpr int kSuitCounts = 5;
inline constexpr int kSuitRow = 8;
inline constexpr int kSuitKinds = 9;
extern const std::uint16_t kSuitNext[];
extern const SuitValue kSuitValues[];

inline unsigned SuitStep(unsigned state, std::uint8_t count) { return kSuitNext[state * kSuitRow + count]; }

// The value of the suit whose nine counts start at `counts`.
inline const SuitValue& SuitOf(const std::uint8_t* counts) {
  unsigned state = 0;
#pragma GCC unroll 9
  for (int i = 0; i < kSuitKinds; ++i) state = SuitStep(state, counts[i]);
  return kSuitValues[state];
}

// Whether a suit of `tiles` tiles (its value `v`) can be cut into sets only,
// or into sets and one pair: the search then has a path of tiles / 3 sets
// (and a pair).
enum class SuitShape { kOpen, kSets, kSetsAndPair };
inline SuitShape ShapeOf(const SuitValue& v, int tiles) {
  const int sets = tiles / 3;
  if (tiles % 3 == 0 && v.noHead[sets] == 2 * sets) return SuitShape::kSets;
  if (tiles % 3 == 2 && v.head[sets] == 2 * sets) return SuitShape::kSetsAndPair;
  return SuitShape::kOpen;
}

}  // namespace balvek::hand
