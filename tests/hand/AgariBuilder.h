#pragma once
// Wins written the way players write hands, for tests and benchmarks:
// closed tiles "234m067p345678s22s" (0 a red five) and calls "pon 5z",
// "chi 123m", "minkan 2m", "chakan 3s", "ankan 1z", "nuki".
#include <array>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hand/AgariScore.h"
#include "hand/NakiCodes.h"

namespace balvek::testing {

class TilePool {
 public:
  // A copy of `kind` not handed out yet, the red five (copy 0 of a five) last.
  std::uint8_t Take(int kind) {
    for (int copy : {1, 2, 3, 0})
      if (!used_[kind * 4 + copy]) return Mark(kind * 4 + copy);
    throw std::invalid_argument("a fifth copy of kind " + std::to_string(kind));
  }
  std::uint8_t TakeRed(int kind) {
    if (used_[kind * 4]) throw std::invalid_argument("the red five twice");
    return Mark(kind * 4);
  }
  void TakeAll(int kind) {
    for (int copy = 0; copy < 4; ++copy) Mark(kind * 4 + copy);
  }

 private:
  std::uint8_t Mark(int id) {
    used_[id] = true;
    return static_cast<std::uint8_t>(id);
  }
  std::array<bool, hand::kTileIds> used_{};
};

// The kinds of "123m406p" in order, red fives as -1 - kind.
inline std::vector<int> KindsOfText(std::string_view text) {
  std::vector<int> kinds;
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
      continue;
    }
    const int first = c == 'm' ? 0 : c == 'p' ? 9 : c == 's' ? 18 : c == 'z' ? 27 : -1;
    if (first < 0) continue;
    for (char d : digits) kinds.push_back(d == '0' ? -1 - (first + 4) : first + d - '1');
    digits.clear();
  }
  return kinds;
}

inline int KindOfText(std::string_view text) {
  const int k = KindsOfText(text).at(0);
  return k < 0 ? -1 - k : k;
}

// A win: the calls take their tiles first, then the closed tiles; the
// winning tile is the last closed copy of `machi`'s kind.
inline hand::AgariHand MakeAgari(std::string_view closed, std::vector<std::string> calls, std::string_view machi) {
  hand::AgariHand h;
  TilePool pool;
  for (const std::string& call : calls) {
    std::istringstream in(call);
    std::string what, tiles;
    in >> what >> tiles;
    const int kind = what == "nuki" ? 30 : KindOfText(tiles);
    const int from = 3;
    if (what == "pon") {
      for (int i = 0; i < 3; ++i) pool.Take(kind);
      h.naki.push_back(PonCode(kind, 0, 0, from));
    } else if (what == "chi") {
      std::array<int, 3> copies;
      for (int i = 0; i < 3; ++i) copies[i] = pool.Take(kind + i) % 4;
      h.naki.push_back(ChiCode(kind, copies[0], copies[1], copies[2], 0, from));
    } else if (what == "nuki") {
      h.naki.push_back(NukiCode(pool.Take(kind)));
    } else {
      pool.TakeAll(kind);
      h.naki.push_back(what == "ankan"    ? AnkanCode(kind * 4)
                       : what == "minkan" ? MinkanCode(kind * 4, from)
                                          : ChakanCode(PonCode(kind, 0, 0, from)));
    }
  }
  const int winning = KindOfText(machi);
  for (int k : KindsOfText(closed)) {
    h.hai.push_back(k < 0 ? pool.TakeRed(-1 - k) : pool.Take(k));
    if ((k < 0 ? -1 - k : k) == winning) h.machi = h.hai.back();
  }
  return h;
}

// Dora indicators "1m3z" as ids no hand uses: the fourth copy of each.
template <std::size_t N>
void SetIndicators(hand::FixedList<std::uint8_t, N>& out, std::string_view text) {
  for (int k : KindsOfText(text)) out.push_back(static_cast<std::uint8_t>(k * 4 + 3));
}

}  // namespace balvek::testing
