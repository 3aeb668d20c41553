// The shanten number from tables. The cut search tries the number tiles of
// each suit on their own (no block crosses a suit) with the honors and the
// melds fixed, and a path's value depends only on its totals of sets,
// partial sets and pairs and on its lone tiles. So each suit is looked up
// once (SuitTable.h) and the suits' best scores are combined within the
// hand's budget of blocks; the result is the search's, rule for rule.
#include "hand/Syanten.h"

#include <algorithm>
#include <array>
#include <utility>

#include "hand/CountMasks.h"
#include "hand/SuitTable.h"

namespace balvek::hand {
namespace {

// The answer for a hand no game can hold (a kind more than four times, more
// than 14 tiles): such a hand has no shanten number, so it reads like one
// never evaluated.
constexpr int kNoSyanten = 8;

using Suits = std::array<const SuitValue*, 3>;

// A 1 in the low bit of each byte of the count word at `at` that is a yaochu
// kind.
constexpr std::uint64_t YaochuBytes(int at) {
  std::uint64_t bytes = 0;
  for (int i = 0; i < 8 && at + i < kKinds; ++i)
    if (kYaochuMask >> (at + i) & 1) bytes |= std::uint64_t{1} << (8 * i);
  return bytes;
}
constexpr std::uint64_t kYaochuBytes[] = {YaochuBytes(0), YaochuBytes(8), YaochuBytes(16), YaochuBytes(24),
                                          YaochuBytes(32)};

// What the seven pairs and thirteen orphans forms and the quad rule read of
// the whole hand.
struct Totals {
  int tiles, kinds, pairs, yaochuKinds;
  bool yaochuPair, anyQuad;
};

// Reads the totals, summed per byte and added at the end; false, with
// `totals` meaning nothing, for a hand outside the domain (a count above 4,
// more than 14 tiles). The sums are locals: the counts are bytes, which may
// alias anything the sums were kept in, and would have them stored after
// every word.
bool ReadTotals(std::span<const std::uint8_t, kKinds> counts, Totals& totals) {
  // The flags are gathered unmasked and masked once: bit 7 of a byte of
  // `over` says its count is above 4, bit 2 of `quads` that it is 4 (or more).
  std::uint64_t over = 0, tiles = 0, present = 0, pairs = 0, yaochu = 0, yaochuPairs = 0, quads = 0;
  ForEachCountWord(counts, [&](const CountWord& w, int at) {
    over |= (w.tiles + 0x7B7B7B7B7B7B7B7B) | w.tiles;
    tiles += w.tiles;
    present += w.present;
    pairs += w.pair;
    yaochu += w.present & kYaochuBytes[at / 8];
    yaochuPairs |= w.pair & kYaochuBytes[at / 8];
    quads |= w.tiles;
  });
  totals = {SumBytes(tiles), SumBytes(present), SumBytes(pairs), SumBytes(yaochu), yaochuPairs != 0,
            (quads & 0x0404040404040404) != 0};
  return (over & 0x8080808080808080) == 0 && totals.tiles <= 14;
}

// The honors are fixed: a pair is a pair, three or four a set, a lone tile
// or a fourth copy joins nothing.
// By count 0..4, one byte each: sets, pairs, kinds held four times, lone
// tiles that are no fourth copy. The honors' sum of these is all they give.
constexpr std::uint32_t kHonorByCount[] = {0, 0x01000000, 0x00000100, 0x00000001, 0x00010001};

// A fifth copy (no game's hand) gives nothing; such a hand is never scored.
std::uint32_t HonorOfCount(int count) { return count <= 4 ? kHonorByCount[count] : 0; }

// The honors' sum of a hand whose counts are all 0..4.
std::uint32_t HonorSum(const std::uint8_t* counts) {
  std::uint32_t sum = 0;
#pragma GCC unroll 7
  for (int i = 0; i < kHonorKinds; ++i) sum += kHonorByCount[counts[i]];
  return sum;
}

struct Honors {
  explicit Honors(std::uint32_t sum) {
    sets = sum & 0xFF;
    pairs = sum >> 8 & 0xFF;
    quads = sum >> 16 & 0xFF;
    otherLone = sum >> 24;
  }
  LoneClass Lone() const { return otherLone > 0 ? kOtherLone : quads > 0 ? kQuadLone : kNoLone; }

  int sets, pairs, quads, otherLone;
};

// The best scores of one group (a suit, the honor pairs, or several side by
// side) for budgets 0..4.
using Row = std::array<int, kBlockBudget + 1>;
struct Scores {
  Row noHead;
  Row head;
};

Row RowOf(const std::int8_t (&row)[kBlockBudget + 1]) {
  Row out;
  std::copy(std::begin(row), std::end(row), out.begin());
  return out;
}

Scores HonorScores(int pairs) {
  Scores s;
  for (int k = 0; k <= kBlockBudget; ++k) {
    s.noHead[k] = std::min(pairs, k);
    s.head[k] = pairs > 0 ? std::min(pairs - 1, k) : kNoCut;
  }
  return s;
}

// Two groups side by side: each budget split every way, at most one group
// giving the head.
Scores Combine(const Scores& a, const Scores& b) {
  Scores out;
  for (int k = 0; k <= kBlockBudget; ++k) {
    out.noHead[k] = out.head[k] = kNoCut;
    for (int i = 0; i <= k; ++i) {
      out.noHead[k] = std::max(out.noHead[k], a.noHead[i] + b.noHead[k - i]);
      out.head[k] = std::max({out.head[k], a.head[i] + b.noHead[k - i], a.noHead[i] + b.head[k - i]});
    }
  }
  return out;
}

// The whole hand's best no-head and head scores within `budget`.
std::pair<int, int> CombineRows(const std::array<Scores, 3>& suits, int honorPairs, int budget) {
  const Scores all = Combine(Combine(Combine(suits[0], suits[1]), suits[2]), HonorScores(honorPairs));
  return {all.noHead[budget], all.head[budget]};
}

// The same for suits whose rows rise by 2s, then 1s (nearly all): side by
// side their rises merge, and a budget of k takes the k largest. Inlined and
// unrolled, as is the path to it: this is most of an evaluation's own work.
[[gnu::always_inline]] inline std::pair<int, int> AddRises(const Suits& suits, int honorPairs, int budget) {
  const auto top = [budget](int twos, int ones) {
    const int sets = std::min(twos, budget);
    return 2 * sets + std::min(ones, budget - sets);
  };
  int twos = 0, ones = honorPairs;
#pragma GCC unroll 3
  for (const SuitValue* s : suits) twos += s->twos, ones += s->ones;
  int head = honorPairs > 0 ? top(twos, ones - 1) : kNoCut;
#pragma GCC unroll 3
  for (const SuitValue* s : suits)
    if (s->hasHead) head = std::max(head, top(twos - s->twos + s->headTwos, ones - s->ones + s->headOnes));
  return {top(twos, ones), head};
}

[[gnu::always_inline]] inline std::pair<int, int> BestScores(const Suits& suits, int honorPairs, int budget) {
  if (suits[0]->concave && suits[1]->concave && suits[2]->concave) return AddRises(suits, honorPairs, budget);
  std::array<Scores, 3> rows;
  for (int s = 0; s < 3; ++s) rows[s] = {RowOf(suits[s]->noHead), RowOf(suits[s]->head)};
  return CombineRows(rows, honorPairs, budget);
}

// The quad rule makes a path with no pair whose lone tiles are all fourth
// copies (and some of them) score one worse. The best no-head score of the
// paths it spares: no such lone tile anywhere, or some other lone tile.
int SparedNoHead(const Suits& suits, int honorPairs, LoneClass honorLone, int budget) {
  const auto best = [&](auto rowOf) {
    std::array<Scores, 3> rows;
    for (int s = 0; s < 3; ++s) rows[s] = {rowOf(s), Row{kNoCut, kNoCut, kNoCut, kNoCut, kNoCut}};
    return CombineRows(rows, honorPairs, budget).first;
  };
  const auto lone = [&](int s, LoneClass c) { return RowOf(suits[s]->byLone[c]); };
  const auto any = [&](int s) { return RowOf(suits[s]->noHead); };
  if (honorLone == kOtherLone) return best(any);
  int spared = kNoCut;
  if (honorLone == kNoLone) {
    spared = best([&](int s) {
      Row row = lone(s, kNoLone);
      const Row other = lone(s, kOtherLone);
      for (int k = 0; k <= kBlockBudget; ++k) row[k] = std::max(row[k], other[k]);
      return row;
    });
  }
  for (int other = 0; other < 3; ++other)
    spared = std::max(spared, best([&](int s) { return s == other ? lone(s, kOtherLone) : any(s); }));
  return spared;
}

// The shanten number of a hand in the domain from its parts. Inlined in
// both callers: a call costs the single evaluation a tenth of its time.
[[gnu::always_inline]] inline int Score(const Totals& totals, const Honors& honors, const Suits& suits) {
  const int total = totals.tiles;
  int best = kNoSyanten;
  if (total >= 13) {
    const int kinds = totals.kinds;
    const int s7 = 6 - totals.pairs + (kinds < 7 ? 7 - kinds : 0);
    const int s13 = 13 - totals.yaochuKinds - (totals.yaochuPair ? 1 : 0);
    best = std::min(s7, s13);
  }

  // Tiles not given are melds; they and the honor sets leave the number
  // tiles a budget of blocks.
  // (Unsigned: total is at most 14, and the division is then two instructions.)
  const int sets = static_cast<int>(static_cast<unsigned>(14 - total) / 3) + honors.sets;
  const int budget = kBlockBudget - sets;
  const auto [noHead, head] = BestScores(suits, honors.pairs, budget);
  const int withHead = head >= 0 ? 7 - 2 * sets - head : kNoSyanten;
  int withoutHead = 8 - 2 * sets - noHead;
  if (totals.anyQuad && withoutHead < withHead &&
      SparedNoHead(suits, honors.pairs, honors.Lone(), budget) < noHead)
    ++withoutHead;
  int cut = std::min(withHead, withoutHead);

  // The honor-quad floor: each honor kind held four times keeps the number
  // up by one (one fewer in a hand of 3n+2 tiles), unless the hand is complete.
  if (honors.quads > 0) {
    const int floor = honors.quads - (total % 3 == 2);
    if (cut != -1 && cut < floor) cut = floor;
  }
  return std::min(best, cut);
}

[[gnu::always_inline]] inline int Evaluate(std::span<const std::uint8_t, kKinds> counts, bool noTile) {
  Totals totals;
  if (!ReadTotals(counts, totals)) return kNoSyanten;
  // Four melds and a pair made of no tiles.
  if (noTile) return -1;
  const Suits suits = {&SuitOf(&counts[0]), &SuitOf(&counts[kSuitKinds]), &SuitOf(&counts[2 * kSuitKinds])};
  return Score(totals, Honors(HonorSum(&counts[kNumberKinds])), suits);
}

}  // namespace

int CalcSyanten(std::span<const std::uint8_t, kSlots> slots) {
  CountVector counts{};
  bool noTile = true;
  for (std::uint8_t slot : slots) {
    if (!IsTile(slot)) continue;
    ++counts[slot / 4];
    noTile = false;
  }
  return Evaluate(counts, noTile);
}

int CalcSyanten(std::span<const std::uint8_t, kKinds> counts) { return Evaluate(counts, false); }

SyantenSwap::SyantenSwap(const CountVector& counts) : counts_(counts) {
  Totals totals;
  ReadTotals(counts_, totals);
  sums_ = {totals.tiles, totals.kinds, totals.pairs, totals.yaochuKinds, 0, 0};
  over_ = 0;
  honorSum_ = 0;
  for (int k = 0; k < kKinds; ++k) {
    if (k >= kNumberKinds) honorSum_ += HonorOfCount(counts_[k]);
    sums_.yaochuPairs += (kYaochuMask >> k & 1) && counts_[k] >= 2;
    sums_.quads += counts_[k] == 4;
    over_ += counts_[k] > 4;
  }
  // The automaton reads counts 0..4 only; past a larger count a suit's
  // states are never read (such a hand has no shanten number).
  for (int suit = 0; suit < 3; ++suit) {
    unsigned state = 0;
    states_[suit].fill(0);
    for (int i = 0; i < kSuitKinds && counts_[suit * kSuitKinds + i] <= 4; ++i) {
      state = SuitStep(state, counts_[suit * kSuitKinds + i]);
      states_[suit][i + 1] = static_cast<std::uint16_t>(state);
    }
  }
  for (int k = 0; k < kNumberKinds; ++k) {
    less_[k] = static_cast<std::uint16_t>(SuitState(k / kSuitKinds, k, -1, -1, 0));
    plus_[k] = static_cast<std::uint16_t>(SuitState(k / kSuitKinds, k, 1, -1, 0));
  }
}

unsigned SyantenSwap::SuitState(int suit, int kind, int by, int other, int otherBy) const {
  const int first = suit * kSuitKinds;
  int from = kind - first;
  if (other >= 0 && other - first < from) from = other - first;
  unsigned state = states_[suit][from];
  for (int i = from; i < kSuitKinds; ++i) {
    int count = counts_[first + i];
    if (first + i == kind) count += by;
    if (first + i == other) count += otherBy;
    if (count < 0 || count > 4) return 0;
    state = SuitStep(state, static_cast<std::uint8_t>(count));
  }
  return state;
}

bool SyantenSwap::InDomain(int k, int t) const {
  int over = over_ - (counts_[k] == 5);
  if (t >= 0) over += counts_[t] + (t == k ? -1 : 0) == 4;
  return over == 0 && sums_.tiles - 1 + (t >= 0 ? 1 : 0) <= 14;
}

inline SyantenSwap::Sums SyantenSwap::Changed(int kind, int by, Sums sums) const {
  const int before = counts_[kind], after = before + by;
  const int yaochu = static_cast<int>(kYaochuMask >> kind & 1);
  const int kinds = (after >= 1) - (before >= 1), pairs = (after >= 2) - (before >= 2);
  sums.tiles += by;
  sums.kinds += kinds;
  sums.pairs += pairs;
  sums.yaochuKinds += yaochu * kinds;
  sums.yaochuPairs += yaochu * pairs;
  sums.quads += (after == 4) - (before == 4);
  return sums;
}

std::uint32_t SyantenSwap::HonorsChanged(int kind, int by, std::uint32_t sum) const {
  if (kind < kNumberKinds) return sum;
  return sum - HonorOfCount(counts_[kind]) + HonorOfCount(counts_[kind] + by);
}

int SyantenSwap::Evaluate(const Sums& sums, std::uint32_t honorSum, int suitA, unsigned stateA, int suitB,
                          unsigned stateB) const {
  Suits suits = {&kSuitValues[states_[0][kSuitKinds]], &kSuitValues[states_[1][kSuitKinds]],
                 &kSuitValues[states_[2][kSuitKinds]]};
  if (suitA >= 0) suits[suitA] = &kSuitValues[stateA];
  if (suitB >= 0) suits[suitB] = &kSuitValues[stateB];
  const Totals totals{sums.tiles, sums.kinds, sums.pairs, sums.yaochuKinds, sums.yaochuPairs > 0, sums.quads > 0};
  return Score(totals, Honors(honorSum), suits);
}

int SyantenSwap::Less(int k) const {
  if (!InDomain(k, -1)) return kNoSyanten;
  const bool number = k < kNumberKinds;
  return Evaluate(Changed(k, -1, sums_), HonorsChanged(k, -1, honorSum_), number ? k / kSuitKinds : -1, number ? less_[k] : 0, -1,
                  0);
}

std::uint32_t SyantenSwap::Key(int k, int t) const {
  const std::uint32_t rest = static_cast<std::uint32_t>(counts_[t] << 1 | (kYaochuMask >> t & 1));
  if (t >= kNumberKinds) return 3u << 20 | rest;
  const int suit = t / kSuitKinds;
  const unsigned state = k / kSuitKinds == suit ? SuitState(suit, k, -1, t, 1) : plus_[t];
  return static_cast<std::uint32_t>(suit) << 20 | state << 4 | rest;
}

std::uint32_t SyantenSwap::LessKey(int k) const {
  const std::uint32_t rest = static_cast<std::uint32_t>(counts_[k] << 1 | (kYaochuMask >> k & 1));
  if (k >= kNumberKinds) return 3u << 20 | rest;
  return static_cast<std::uint32_t>(k / kSuitKinds) << 20 | static_cast<std::uint32_t>(less_[k]) << 4 | rest;
}

int SyantenSwap::Swap(int k, int t) const { return Swap(k, t, Key(k, t)); }

int SyantenSwap::Swap(int k, int t, std::uint32_t key) const {
  if (!InDomain(k, t)) return kNoSyanten;
  if (k == t) return Evaluate(sums_, honorSum_, -1, 0, -1, 0);
  const Sums sums = Changed(t, 1, Changed(k, -1, sums_));
  const std::uint32_t honors = HonorsChanged(t, 1, HonorsChanged(k, -1, honorSum_));
  const int suitK = k < kNumberKinds ? k / kSuitKinds : -1, suitT = t < kNumberKinds ? t / kSuitKinds : -1;
  // The key holds the state of the suit of t after the swap.
  if (suitK >= 0 && suitK == suitT) return Evaluate(sums, honors, suitK, key >> 4 & 0xFFFF, -1, 0);
  return Evaluate(sums, honors, suitK, suitK >= 0 ? less_[k] : 0, suitT, suitT >= 0 ? plus_[t] : 0);
}

}  // namespace balvek::hand
