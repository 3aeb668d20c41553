/*
 * Supplies the names, ranks, rates and sex marks of generated players. It also percent-encodes
 * names for records and extends the fixed name pool with numbered copies.
 */
#include "balvek-recgen/Profiles.h"

#include <array>

namespace balvek::recgen {
namespace {

constexpr std::array<std::string_view, 24> kNames = {
    "ななし",   "雀士",       "山田太郎",   "リーチ好き", "東南西北",   "ぽんちゃん",
    "一発ツモ", "白發中",     "満貫さん",   "あかり",     "ミサキ",     "碁盤",
    "Guest",    "tsumo_kiri", "Player-7",   "Kazu",       "NoName",     "ron ron",
    "dora3",    "麻雀初心者", "黒い雀",     "海底摸月",   "café",       "50%off",
};

}  // namespace

std::string PercentEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // Example: "ron ron" becomes "ron%20ron" and "café" becomes "caf%C3%A9", one escape per UTF-8
    // byte.
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

PlayerProfile RandomProfile(Rng& rng) {
  PlayerProfile p;
  p.name = kNames[rng.Below(kNames.size())];
  // dan is 0 to 20; the rate is 1400 to 2299.99 in steps of hundredths.
  p.dan = static_cast<int>(rng.Below(21));
  p.rate = 1400 + rng.Below(90000) / 100.0;
  constexpr char kMarks[] = {'M', 'M', 'M', 'F', 'C'};
  // 'M' fills three of the five slots, so it comes up three times as often as 'F' or 'C'.
  p.sx = kMarks[rng.Below(sizeof kMarks)];
  return p;
}

std::string NumberedName(std::uint32_t i) {
  const std::string name(kNames[i % kNames.size()]);
  // Example: i 30 gives kNames[6] followed by "1"; below 24 the plain pool name is used.
  return i < kNames.size() ? name : name + std::to_string(i / kNames.size());
}

}  // namespace balvek::recgen
