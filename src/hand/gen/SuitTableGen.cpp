// balvek-suit-tablegen OUTPUT.cpp
// Writes the suit tables of the shanten calculator. For every suit of at most
// 14 tiles it runs the cut search of one suit (number tiles cut one kind at a
// time from the lowest, as the whole-hand search does) and keeps, for every
// budget of blocks, the best score of its paths; then it folds the suits into
// the smallest automaton over the nine counts that gives the same values.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hand/SuitTable.h"
#include "platform/CommandLine.h"

namespace balvek::hand {
namespace {

constexpr int kMaxSuitTiles = 14;
using Counts = std::array<int, kSuitKinds>;

struct ByBytes {
  bool operator()(const SuitValue& a, const SuitValue& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// The search over one suit. Every cut is tried the way the calculator's
// search tries it, and every leaf adds its sets, partial sets, pairs and lone
// tiles to the suit's value.
class SuitSearch {
 public:
  explicit SuitSearch(const Counts& counts) : c_(counts), held_(counts) {
    for (auto& row : value_.byLone) std::fill(std::begin(row), std::end(row), kNoCut);
    std::fill(std::begin(value_.head), std::end(value_.head), kNoCut);
    Search(0);
    for (int k = 0; k <= kBlockBudget; ++k)
      value_.noHead[k] = std::max({value_.byLone[kNoLone][k], value_.byLone[kQuadLone][k], value_.byLone[kOtherLone][k]});
    value_.hasHead = value_.head[0] == 0;
    value_.concave = Steps(value_.noHead, value_.twos, value_.ones);
    if (value_.hasHead) value_.concave &= Steps(value_.head, value_.headTwos, value_.headOnes);
  }
  const SuitValue& value() const { return value_; }

 private:
  // Counts a row's rises by 2 and by 1; false unless they never grow.
  static bool Steps(const std::int8_t (&row)[kBlockBudget + 1], std::uint8_t& twos, std::uint8_t& ones) {
    twos = ones = 0;
    int last = 2;
    for (int k = 1; k <= kBlockBudget; ++k) {
      const int step = row[k] - row[k - 1];
      if (step > last) return false;
      last = step;
      if (step == 2) ++twos;
      if (step == 1) ++ones;
    }
    return true;
  }

  void Leaf() {
    const int lone = otherLone_ > 0 ? kOtherLone : quadLone_ > 0 ? kQuadLone : kNoLone;
    for (int k = 0; k <= kBlockBudget; ++k) {
      const int sets = std::min(mentsu_, k);
      const int scored = 2 * sets + std::min(taatsu_ + toitsu_, k - sets);
      auto& best = value_.byLone[lone][k];
      best = static_cast<std::int8_t>(std::max<int>(best, scored));
      if (toitsu_ > 0) {
        const int withHead = 2 * sets + std::min(taatsu_ + toitsu_ - 1, k - sets);
        value_.head[k] = static_cast<std::int8_t>(std::max<int>(value_.head[k], withHead));
      }
    }
  }

  void Take(int a, int n, int& counter) {
    c_[a] -= n;
    ++counter;
  }
  void Put(int a, int n, int& counter) {
    c_[a] += n;
    --counter;
  }
  template <class Next>
  void Sequence(int a, Next next) {
    --c_[a + 1], --c_[a + 2];
    Take(a, 1, mentsu_);
    next();
    Put(a, 1, mentsu_);
    ++c_[a + 1], ++c_[a + 2];
  }
  template <class Next>
  void Partial(int a, int d, Next next) {
    --c_[a + d];
    Take(a, 1, taatsu_);
    next();
    Put(a, 1, taatsu_);
    ++c_[a + d];
  }
  template <class Next>
  void Pair(int a, Next next) {
    Take(a, 2, toitsu_);
    next();
    Put(a, 2, toitsu_);
  }
  template <class Next>
  void Triplet(int a, Next next) {
    Take(a, 3, mentsu_);
    next();
    Put(a, 3, mentsu_);
  }
  template <class Next>
  void Lone(int a, Next next) {
    int& lone = held_[a] == 4 ? quadLone_ : otherLone_;
    Take(a, 1, lone);
    next();
    Put(a, 1, lone);
  }

  void Search(int a) {
    while (a < kSuitKinds && c_[a] == 0) ++a;
    if (a == kSuitKinds) return Leaf();
    const int c0 = c_[a];
    const int c1 = a < 8 ? c_[a + 1] : 0;
    const int c2 = a < 7 ? c_[a + 2] : 0;
    const int c3 = a < 6 ? c_[a + 3] : 0;
    auto at = [this](int b) { return [this, b] { Search(b); }; };
    switch (c0) {
      case 1:
        if (a < 6 && c1 == 1 && c2 >= 1 && c3 != 4) return Sequence(a, at(a + 2));
        Lone(a, at(a + 1));
        if (a < 7 && c2 >= 1) {
          if (c1 >= 1) Sequence(a, at(a + 1));
          Partial(a, 2, at(a + 1));
        }
        if (a < 8 && c1 >= 1) Partial(a, 1, at(a + 1));
        return;
      case 2:
        Pair(a, at(a + 1));
        if (a < 7 && c1 >= 1 && c2 >= 1) Sequence(a, at(a));
        return;
      case 3:
        Triplet(a, at(a + 1));
        Pair(a, [&] {
          if (a < 7 && c1 >= 1 && c2 >= 1)
            Sequence(a, at(a + 1));
          else if (a < 7 && c1 == 0 && c2 >= 1)
            Partial(a, 2, at(a + 1));
          else if (a < 8 && c1 >= 1)
            Partial(a, 1, at(a + 1));
        });
        if (a < 7 && c1 >= 2 && c2 >= 2) Sequence(a, [&] { Sequence(a, at(a)); });
        return;
      case 4:
        Triplet(a, [&] {
          if (a < 7 && c2 >= 1) {
            if (c1 >= 1) Sequence(a, at(a + 1));
            Partial(a, 2, at(a + 1));
          }
          if (a < 8 && c1 >= 1) Partial(a, 1, at(a + 1));
          Lone(a, at(a + 1));
        });
        Pair(a, [&] {
          if (a < 7 && c2 >= 1) {
            if (c1 >= 1) Sequence(a, at(a));
            Partial(a, 2, at(a + 1));
          }
          if (a < 8 && c1 >= 1) Partial(a, 1, at(a + 1));
        });
        return;
    }
  }

  Counts c_;
  const Counts held_;
  int mentsu_ = 0, taatsu_ = 0, toitsu_ = 0, quadLone_ = 0, otherLone_ = 0;
  SuitValue value_{};
};

// The smallest automaton reading the counts first kind first: two prefixes
// share a state when every way of finishing them gives the same value. Built
// from the last kind up by giving equal rows of successors one id.
class Automaton {
 public:
  static constexpr std::uint16_t kDead = 0xFFFF;

  Automaton() { Node(0, 0); }

  std::vector<std::uint16_t> Next() const {
    std::vector<int> base(kSuitKinds, 0);
    for (int d = 1; d < kSuitKinds; ++d) base[d] = base[d - 1] + static_cast<int>(rows_[d - 1].size());
    std::vector<std::uint16_t> next(static_cast<std::size_t>(base.back() + rows_.back().size()) * kSuitRow);
    for (int d = 0; d < kSuitKinds; ++d) {
      for (const auto& [row, id] : rows_[d]) {
        for (int c = 0; c < kSuitCounts; ++c) {
          // A suit over 14 tiles never reaches the automaton; its counts go
          // on from the next level's first state, so any counts end on a value.
          const int nextBase = d + 1 < kSuitKinds ? base[d + 1] : 0;
          const int target = nextBase + (row[c] == kDead ? 0 : row[c]);
          next[static_cast<std::size_t>(base[d] + id) * kSuitRow + c] = static_cast<std::uint16_t>(target);
        }
      }
    }
    return next;
  }
  std::vector<SuitValue> Values() const {
    std::vector<SuitValue> values(values_.size());
    for (const auto& [value, id] : values_) values[id] = value;
    return values;
  }

 private:
  using Row = std::array<std::uint16_t, kSuitCounts>;

  std::uint16_t Node(int depth, int tiles) {
    if (depth == kSuitKinds) return Intern(values_, SuitSearch(counts_).value());
    Row row;
    for (int c = 0; c < kSuitCounts; ++c) {
      counts_[depth] = c;
      row[c] = tiles + c <= kMaxSuitTiles ? Node(depth + 1, tiles + c) : kDead;
    }
    counts_[depth] = 0;
    return Intern(rows_[depth], row);
  }
  template <class Ids, class Key>
  static std::uint16_t Intern(Ids& ids, const Key& key) {
    return ids.emplace(key, static_cast<std::uint16_t>(ids.size())).first->second;
  }

  Counts counts_{};
  std::array<std::map<Row, std::uint16_t>, kSuitKinds> rows_;
  std::map<SuitValue, std::uint16_t, ByBytes> values_;
};

void WriteRow(std::FILE* out, const std::int8_t (&row)[kBlockBudget + 1]) {
  std::fputc('{', out);
  for (int k = 0; k <= kBlockBudget; ++k) std::fprintf(out, k ? ",%d" : "%d", row[k]);
  std::fputc('}', out);
}

}  // namespace
}  // namespace balvek::hand

int main(int argc, char** argv) {
  using namespace balvek::hand;
  const balvek::platform::CommandLine commandLine(
      "balvek-suit-tablegen",
      "usage: balvek-suit-tablegen OUTPUT.cpp\n"
      "  Writes the shanten calculator's suit tables as C++ (run by the build).\n"
      "  --help, --version\n");
  if (argc > 1)
    if (const std::optional<int> status = commandLine.Standard(argv[1])) return *status;
  if (argc != 2) return commandLine.Wrong(argc < 2 ? "no output file" : "one output file only");
  if (argv[1][0] == '-') return commandLine.Wrong(std::string("unknown option ") + argv[1]);
  const Automaton automaton;
  const std::vector<std::uint16_t> next = automaton.Next();
  const std::vector<SuitValue> values = automaton.Values();

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by balvek-suit-tablegen while building; not kept in the sources.\n");
  std::fprintf(out, "#include \"hand/SuitTable.h\"\n\nnamespace balvek::hand {\n\n");
  std::fprintf(out, "const std::uint16_t kSuitNext[%zu] = {", next.size());
  for (std::size_t i = 0; i < next.size(); ++i) std::fprintf(out, "%s%u", i == 0 ? "\n" : i % 20 ? "," : ",\n", next[i]);
  std::fprintf(out, "};\n\nconst SuitValue kSuitValues[%zu] = {\n", values.size());
  for (const SuitValue& v : values) {
    std::fputc('{', out);
    WriteRow(out, v.noHead);
    std::fputc(',', out);
    WriteRow(out, v.head);
    std::fputs(",{", out);
    for (int l = 0; l < kLoneClasses; ++l) {
      if (l) std::fputc(',', out);
      WriteRow(out, v.byLone[l]);
    }
    std::fprintf(out, "},%d,%d,%d,%d,%s,%s},\n", v.twos, v.ones, v.headTwos, v.headOnes, v.concave ? "true" : "false",
                 v.hasHead ? "true" : "false");
  }
  std::fprintf(out, "};\n\n}  // namespace balvek::hand\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
