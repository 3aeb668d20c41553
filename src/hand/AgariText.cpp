/*
 * Turns a scorer query written as text into an AgariQuery, and turns the scorer's results back
 * into JSON. ParseAgariQuery splits the text on spaces into name=value fields and reads each one
 * through ReadNumbers or ReadFlags. It then checks seats, meld codes and tile counts before it
 * fills the AgariHand; any failure gives no query at all. AnswerAgariQuery scores a given win with
 * CalcAgari. For a hand without a winning tile it asks CalcMachiValues for the shanten number and
 * each wait's claimed and drawn values, and AgariResultJson renders every result.
 */
#include "hand/AgariText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "hand/Naki.h"

namespace balvek::hand {
namespace {

// Field names in the same order as the Field enum below: a name's index here is its Field value,
// so the two must change together.
constexpr std::array<std::string_view, 14> kFields = {"hai",  "m",    "machi", "who",   "from",    "oya",   "bakaze",
                                                       "dora", "ura", "type",  "honba", "kyotaku", "flags", "pao"};
enum Field { kHai, kM, kMachi, kWho, kFrom, kOya, kBakaze, kDora, kUra, kType, kHonba, kKyotaku, kFlags, kPao };

// Comma-separated decimal numbers, each at most `most`; an empty text is an
// empty list.
bool ReadNumbers(std::string_view text, long most, std::vector<long>& out) {
  if (text.empty()) return true;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view digits = text.substr(at, comma - at);
    // Six digits keep a value below a million, so the long cannot overflow before the check
    // against `most`; an empty piece, as in "1,,2" or after a trailing comma, fails.
    if (digits.empty() || digits.size() > 6) return false;
    long value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > most) return false;
    out.push_back(value);
    if (comma == text.size()) return true;
    at = comma + 1;
  }
}

// Sets the situation flags named in a comma-separated list, and an empty text sets none. An
// unknown name fails, and so does an empty one from a trailing comma, but flags read before it
// stay set. "double" also sets riichi.
bool ReadFlags(std::string_view text, AgariSituation& s) {
  std::size_t at = 0;
  while (at <= text.size() && !text.empty()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view name = text.substr(at, comma - at);
    if (name == "riichi") s.riichi = true;
    else if (name == "double") s.riichi = s.doubleRiichi = true;
    else if (name == "ippatsu") s.ippatsu = true;
    else if (name == "haitei") s.haitei = true;
    else if (name == "houtei") s.houtei = true;
    else if (name == "rinshan") s.rinshan = true;
    else if (name == "chankan") s.chankan = true;
    else if (name == "first") s.firstDraw = true;
    else return false;
    at = comma + 1;
  }
  return true;
}

// A code can name tiles past the last id, or extract another tile than a
// North: no game has such a meld.
bool IsGameMeld(const Naki& naki) {
  // How many entries of t the meld uses: one for an extraction, three for a chi or pon, four for
  // any other type.
  const int tiles = naki.type == NakiType::Nuki ? 1 : naki.type == NakiType::Chi || naki.type == NakiType::Pon ? 3 : 4;
  for (int i = 0; i < tiles; ++i)
    if (naki.t[i] >= kTileIds) return false;
  return naki.type != NakiType::Nuki || naki.t[0] / 4 == 30;
}

template <std::size_t N>
bool FillTiles(const std::vector<long>& ids, FixedList<std::uint8_t, N>& out) {
  if (ids.size() > N) return false;
  for (long id : ids) out.push_back(static_cast<std::uint8_t>(id));
  return true;
}

// Writes a JSON array: `write` appends each element to the same `json` string it captures, and
// commas go only between elements, so an empty range gives "[]".
void AppendList(std::string& json, auto begin, auto end, auto write) {
  json += '[';
  for (auto it = begin; it != end; ++it) {
    if (it != begin) json += ',';
    write(*it);
  }
  json += ']';
}

}  // namespace

std::optional<AgariQuery> ParseAgariQuery(std::string_view text) {
  std::array<bool, kFields.size()> given{};
  std::array<std::vector<long>, kFields.size()> values;
  AgariQuery query{};
  AgariHand& hand = query.hand;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string_view field = text.substr(at, space - at);
    // Fields are split on single spaces: two spaces in a row give an empty field, which has no '='
    // and fails, while one trailing space just ends the loop.
    at = space + 1;
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto known = std::find(kFields.begin(), kFields.end(), field.substr(0, equals));
    if (known == kFields.end()) return std::nullopt;
    const auto f = static_cast<std::size_t>(known - kFields.begin());
    // A repeated name fails, flags included.
    if (given[f]) return std::nullopt;
    given[f] = true;
    const std::string_view value = field.substr(equals + 1);
    // Flags skip the number lists, so values[kFlags] stays empty.
    if (f == kFlags) {
      if (!ReadFlags(value, hand.situation)) return std::nullopt;
      continue;
    }
    const bool list = f == kHai || f == kM || f == kDora || f == kUra;
    // Upper bounds per field: meld codes and type fit 16 bits, honba and kyotaku go up to 999, and
    // every other number (tiles and seats included) up to 135. Seats and bakaze get tighter checks
    // below.
    const long most = f == kM ? 0xFFFF : f == kType ? 0xFFFF : f == kHonba || f == kKyotaku ? 999 : 135;
    if (!ReadNumbers(value, most, values[f])) return std::nullopt;
    // A scalar field needs exactly one number, so "who=" is rejected while "dora=" is an empty
    // list.
    if (!list && values[f].size() != 1) return std::nullopt;
  }
  // hai, who and oya are required, and machi and from must be both present or both absent.
  if (!given[kHai] || !given[kWho] || !given[kOya] || given[kMachi] != given[kFrom]) return std::nullopt;
  // The single value of a scalar field, or `fallback` when the field is absent.
  const auto one = [&](Field f, long fallback) { return given[f] ? values[f][0] : fallback; };
  hand.type = static_cast<int>(one(kType, 0));
  const long seats = hand.type & kTypeSanma ? 3 : 4;
  for (Field f : {kWho, kFrom, kOya, kPao})
    if (given[f] && values[f][0] >= seats) return std::nullopt;
  if (one(kBakaze, 0) > 3) return std::nullopt;
  hand.who = static_cast<int>(one(kWho, 0));
  // Without a from field the winner is also the source, which Pay scores as a drawn win.
  hand.from = static_cast<int>(one(kFrom, hand.who));
  hand.oya = static_cast<int>(one(kOya, 0));
  // -1 means no responsible seat; a pao equal to who is rejected on the next line.
  hand.pao = static_cast<int>(one(kPao, -1));
  if (hand.pao == hand.who) return std::nullopt;
  hand.bakaze = static_cast<int>(one(kBakaze, 0));
  hand.honba = static_cast<int>(one(kHonba, 0));
  hand.kyotaku = static_cast<int>(one(kKyotaku, 0));
  query.win = given[kMachi];

  // Every tile of the hand once; at most 14 counting three for each set.
  std::vector<long> ids = values[kHai];
  // Fails before any push when there are more meld codes than the naki list can hold.
  if (values[kM].size() > hand.naki.capacity()) return std::nullopt;
  std::size_t sets = 0;
  for (long code : values[kM]) {
    const std::optional<Naki> naki = DecodeNaki(static_cast<std::uint16_t>(code));
    if (!naki || !IsGameMeld(*naki)) return std::nullopt;
    // An extraction adds its tile to the duplicate check but does not count as a set.
    sets += naki->type != NakiType::Nuki;
    for (std::uint8_t id : naki->t)
      if (id != kNoTile) ids.push_back(id);
    hand.naki.push_back(static_cast<std::uint16_t>(code));
  }
  // Hand and meld tiles together must not repeat an id; dora and ura are outside this check and
  // may repeat hand tiles.
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return std::nullopt;
  // Each call counts as three tiles, a quad too. A win needs hai % 3 == 2 and at most 14 tiles:
  // with one chi, hai holds 11, 11 % 3 = 2 and 11 + 3 = 14. A waiting hand needs hai % 3 == 1 and
  // at most 13.
  const std::size_t tiles = values[kHai].size() + 3 * sets;
  if (tiles > (query.win ? 14u : 13u) || values[kHai].size() % 3 != (query.win ? 2u : 1u)) return std::nullopt;
  if (!FillTiles(values[kHai], hand.hai) || !FillTiles(values[kDora], hand.dora) ||
      !FillTiles(values[kUra], hand.ura))
    return std::nullopt;
  if (query.win) {
    hand.machi = static_cast<std::uint8_t>(values[kMachi][0]);
    // The winning tile must be one of the hai ids, so hai holds the complete hand.
    if (std::find(hand.hai.begin(), hand.hai.end(), hand.machi) == hand.hai.end()) return std::nullopt;
  }
  return query;
}

std::string AgariResultJson(const AgariResult& r) {
  if (!r.agari) return "{\"agari\":false}";
  std::string json = "{\"agari\":true,\"yaku\":";
  // Yaku with zero han are left out of the list.
  std::vector<YakuHan> counted;
  for (const YakuHan& y : r.yaku)
    if (y.han > 0) counted.push_back(y);
  AppendList(json, counted.begin(), counted.end(), [&](const YakuHan& y) {
    json += '[' + std::to_string(y.id) + ',' + std::to_string(y.han) + ']';
  });
  json += ",\"yakuman\":";
  AppendList(json, r.yakuman.begin(), r.yakuman.end(), [&](std::uint8_t id) { json += std::to_string(id); });
  json += ",\"fu\":" + std::to_string(r.fu) + ",\"han\":" + std::to_string(r.han) +
          ",\"points\":" + std::to_string(r.points) + ",\"limit\":" + std::to_string(static_cast<int>(r.limit)) +
          ",\"sc\":";
  AppendList(json, r.sc.begin(), r.sc.end(), [&](int d) { json += std::to_string(d); });
  json += ",\"fuParts\":";
  AppendList(json, r.fuParts.begin(), r.fuParts.end(), [&](const FuPart& p) {
    // Each fu part is [name, fu], with the kind added only when the part has one (kind >= 0).
    json += "[\"" + std::string(FuNameText(p.name)) + "\"," + std::to_string(p.fu);
    if (p.kind >= 0) json += ',' + std::to_string(p.kind);
    json += ']';
  });
  return json + '}';
}

std::string AnswerAgariQuery(const AgariQuery& query) {
  // CalcMachiValues fills waits only for a ready hand (shanten 0), so any other hand answers with
  // its shanten number and an empty waits list.
  if (query.win) return AgariResultJson(CalcAgari(query.hand));
  MachiValues waits;
  const int syanten = CalcMachiValues(query.hand, waits);
  std::string json = "{\"syanten\":" + std::to_string(syanten) + ",\"waits\":";
  AppendList(json, waits.begin(), waits.end(), [&](const MachiValue& w) {
    json += "{\"kind\":" + std::to_string(w.kind) + ",\"ron\":" + AgariResultJson(w.ron) +
            ",\"tsumo\":" + AgariResultJson(w.tsumo) + '}';
  });
  return json + '}';
}

}  // namespace balvek::hand
