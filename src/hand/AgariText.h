#pragma once
// The scorer's text form for page script: a hand as "name=value" fields in,
// the answer as JSON out (docs/architecture.md describes both).
#include <optional>
#include <string>
#include <string_view>

#include "hand/AgariScore.h"

namespace balvek::hand {

struct AgariQuery {
  AgariHand hand;
  bool win;  // machi given: score this win; otherwise the value of each wait
};

// Nothing for text that is no hand: an unknown or repeated field, a bad
// value, a tile outside 0..135 or given twice, a seat the game has not,
// too many tiles, a meld code that does not decode.
std::optional<AgariQuery> ParseAgariQuery(std::string_view text);

std::string AgariResultJson(const AgariResult& result);
// The answer to a query: the win's result, or the shanten number and waits.
std::string AnswerAgariQuery(const AgariQuery& query);

}  // namespace balvek::hand
